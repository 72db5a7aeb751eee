// Reading, writing and deleting keys of the store through registry handles directly, for the readers
// and writers that touch many keys at once (the listing, the connection key writer, the variable saver,
// the remover). Internal to Portico.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"

namespace portico::detail {

// A value's data as text: its bytes up to the first NUL, all of them when there is none.
inline std::string_view ValueText(const char *data, size_t size) { return {data, strnlen(data, size)}; }
inline std::string_view ValueText(const std::string &data) { return ValueText(data.data(), data.size()); }

// The names of key's subkeys, in their order; stops at the first that cannot be read, whose result goes
// to *result when given (ERROR_SUCCESS when every name was read).
std::vector<CString> SubkeyNames(HKEY key, LONG *result = nullptr);

// Text (null counts as empty) as a REG_SZ value with its terminating NUL, for a tree written whole with
// OmraRegWriteTree.
OmraRegistryTree::Value TextValue(LPCTSTR name, LPCTSTR text);

// Deletes hive\path with everything below it, deepest keys first. ERROR_SUCCESS when it is gone.
LONG DeleteKeyTree(HKEY hive, const CString &path);

}  // namespace portico::detail

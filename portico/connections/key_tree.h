// Writing and deleting keys of the store through registry handles directly, for the writers that touch
// many keys at once (the connection key writer, the variable saver, the remover). Internal to Portico.
#pragma once

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"

namespace portico::detail {

// Writes text (null counts as empty) as a REG_SZ value with its terminating NUL.
LONG SetTextValue(HKEY key, LPCTSTR name, LPCTSTR text);

// Deletes hive\path with everything below it, deepest keys first. ERROR_SUCCESS when it is gone.
LONG DeleteKeyTree(HKEY hive, const CString &path);

}  // namespace portico::detail

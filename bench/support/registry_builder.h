// Builders of the registry stores the benchmarks read: a temporary folder for the stores, and keys and
// text values written as Portico and the machine's tools write them. A failure to create a key ends the
// program, since a benchmark over a half-built store measures nothing.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "omraplatform/registry.h"

namespace omra_bench {

// Creates a temporary folder from pattern (ending in XXXXXX) and points the registry stores into it: the
// user store at user_file in it, the machine store at machine.db; the ODBC installer is left out. Returns
// the folder, which the caller removes at the end.
inline std::string use_temporary_stores(const char *pattern, const char *user_file) {
  std::string folder = pattern;
  if (!mkdtemp(folder.data())) std::exit(1);
  setenv("OMRA_USER_REGISTRY", (folder + "/" + user_file).c_str(), 1);
  setenv("OMRA_MACHINE_REGISTRY", (folder + "/machine.db").c_str(), 1);
  setenv("OMRA_ODBCINST_LIBRARY", "none", 1);
  return folder;
}

inline HKEY create(HKEY parent, const std::string &path) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "creating %s failed\n", path.c_str());
    std::exit(1);
  }
  return key;
}

inline void set_text(HKEY key, const char *name, const std::string &text) {
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()), static_cast<DWORD>(text.size() + 1));
}

}  // namespace omra_bench

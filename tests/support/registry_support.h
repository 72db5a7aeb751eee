// Writers and readers of registry content for the tests that set a scene in the stores before the code
// under test reads it, or check what that code left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "omraplatform/registry.h"

namespace omra::test {

// Deletes a key with everything below it; a missing key is fine.
inline void delete_tree(HKEY hive, const std::string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::vector<std::string> children;
  char name[1024];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name);
  }
  RegCloseKey(key);
  for (const std::string &child : children) delete_tree(hive, path + "\\" + child);
  RegDeleteKey(hive, path.c_str());
}

// Writes a string value, creating the key and its parents.
inline void put_sz(HKEY hive, const std::string &path, const char *name, const std::string &data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Creates a key (and its parents) with no values.
inline void put_key(HKEY hive, const std::string &path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

inline bool key_exists(HKEY hive, const std::string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace omra::test

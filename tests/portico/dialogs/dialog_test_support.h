// Shared by the dialog tests: a scripted-presenter fixture with Portico's module state current and the
// machine's variable lists emptied, and writers of registry content for the dialogs to read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "omraplatform/registry.h"
#include "portico.h"
#include "resources/resource.h"
#include "scripted_ui.h"

namespace portico_test {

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

inline void put_sz(HKEY hive, const std::string &path, const char *name, const std::string &data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void put_key(HKEY hive, const std::string &path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void put_default(const std::string &name, const std::string &description, const std::string &value) {
  put_sz(HKEY_LOCAL_MACHINE, std::string(PORTICO_DEFAULT_VARIABLES) + "\\" + name, "Description", description);
  put_sz(HKEY_LOCAL_MACHINE, std::string(PORTICO_DEFAULT_VARIABLES) + "\\" + name, "Value", value);
}
inline void put_initialization(const std::string &name) {
  put_key(HKEY_LOCAL_MACHINE, std::string(PORTICO_CONNECTION_VARIABLES) + "\\" + name);
}
// A blocked name; an empty equivalent writes none.
inline void put_blocked(const std::string &name, const std::string &equivalent) {
  std::string path = std::string(PORTICO_BLOCKED_NAMES) + "\\" + name;
  if (equivalent.empty()) {
    put_key(HKEY_LOCAL_MACHINE, path);
  } else {
    put_sz(HKEY_LOCAL_MACHINE, path, "Equivalent Var", equivalent);
  }
}

// The record's variables as "name=value|description".
inline std::vector<std::string> variables_of(const OmraConnection &record) {
  std::vector<std::string> out;
  for (int i = 0; i < record.m_nEnvVarCount; ++i) {
    out.push_back(std::string(record.m_szEnvVars[i]) + "|" + record.m_szEnvVarDescs[i]);
  }
  return out;
}

inline std::string text(const char *p) { return p ? p : ""; }

// Runs the dialogs with the scripted presenter and Portico's resources; the machine's variable lists and
// the connection store start empty.
class DialogTest : public omra::test::ScriptedUi {
 protected:
  DialogTest() : m_state(PorticoGetModuleState()) {
    for (const char *path : {PORTICO_DEFAULT_VARIABLES, PORTICO_CONNECTION_VARIABLES, PORTICO_BLOCKED_NAMES,
                             PORTICO_CONNECTION_STORE}) {
      delete_tree(HKEY_LOCAL_MACHINE, path);
      delete_tree(HKEY_CURRENT_USER, path);
    }
  }
  // The texts of the message boxes shown so far, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const omra::MessageBoxCall &box : ui.MessageBoxes()) out.push_back(box.text);
    return out;
  }

 private:
  AFX_MAINTAIN_STATE m_state;
};

}  // namespace portico_test

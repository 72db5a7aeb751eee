// Small helpers over the registry API for the registry tests.
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "omraplatform/registry.h"

namespace omra::test {

// Starts argv[0] (a full path) with its standard output on a pipe; returns its pid (-1 when it did not
// start) and the pipe's read end in *output.
inline pid_t spawn_with_output(char *const argv[], FILE **output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  *output = fdopen(fds[0], "r");
  return pid;
}

// A key handle closed at the end of the scope.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (m_key) RegCloseKey(m_key);
  }
  KeyHandle(const KeyHandle &) = delete;
  KeyHandle &operator=(const KeyHandle &) = delete;
  HKEY *out() { return &m_key; }
  HKEY get() const { return m_key; }
  operator HKEY() const { return m_key; }  // NOLINT

 private:
  HKEY m_key = nullptr;
};

inline LONG set_string(HKEY key, const char *name, const std::string &text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

inline std::vector<std::string> subkeys(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

inline std::vector<std::string> value_names(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD length = sizeof name;
    if (RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// The value's data, or "<error N>".
inline std::string query(HKEY key, const char *name, DWORD *type = nullptr) {
  char data[4096];
  DWORD size = sizeof data;
  LONG status = RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE *>(data), &size);
  if (status != ERROR_SUCCESS) return "<error " + std::to_string(status) + ">";
  return std::string(data, size);
}

}  // namespace omra::test

// Connection stores as Portico and the machine's tools write them, for the benchmarks that read them:
// connections with their twelve values (the password scrambled) and their user variables, and the
// machine's default variables, which every listed connection merges with its own.
#pragma once

#include <cstdio>
#include <string>

#include "omrautils/encrypt.h"
#include "omraplatform/registry.h"
#include "registry_builder.h"

namespace omra_bench {

inline void add_variable(HKEY parent, const std::string &name, const std::string &description,
                         const std::string &value) {
  HKEY variable = create(parent, name);
  set_text(variable, "Description", description);
  set_text(variable, "Value", value);
  RegCloseKey(variable);
}

// count default variables of the machine, DEFAULT_0, DEFAULT_1, ...
inline void write_default_variables(int count) {
  HKEY defaults = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\OMRA\\Default Variables");
  for (int d = 0; d < count; ++d) {
    add_variable(defaults, "DEFAULT_" + std::to_string(d), "default variable " + std::to_string(d), std::to_string(d));
  }
  RegCloseKey(defaults);
}

// count connections under store_path of hive, named "Connection " and a number of digits wide digits,
// each with user_variables user variables: the even ones override a default of the same name, the
// odd ones are the connection's own.
inline void write_connections(HKEY hive, const std::string &store_path, int count, int digits, int user_variables) {
  CString scrambled;
  CEncrypt::Encrypt("password", &scrambled);
  for (int c = 0; c < count; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Connection %0*d", digits, c);
    HKEY key = create(hive, store_path + "\\" + name);
    set_text(key, "server", "server" + std::to_string(c) + ".example.net");
    set_text(key, "user", "user" + std::to_string(c));
    set_text(key, "protocol", "SOCKETS");
    set_text(key, "port number", "#23341");
    set_text(key, "service", "ntrxsrv");
    set_text(key, "path", "/data/dictionary" + std::to_string(c));
    RegSetValueEx(key, "user password", 0, REG_BINARY, reinterpret_cast<const BYTE *>(static_cast<LPCTSTR>(scrambled)),
                  static_cast<DWORD>(scrambled.GetLength()));
    set_text(key, "servertype", "");
    for (const char *level : {"debug_lvl", "sel_test_lvl", "dsp_debug_lvl", "ipc_client_debug_lvl"}) {
      set_text(key, level, "0");
    }
    HKEY variables = create(key, "User Variables");
    for (int v = 0; v < user_variables; ++v) {
      std::string variable = v % 2 == 0 ? "DEFAULT_" + std::to_string(v) : "OWN_" + std::to_string(v);
      add_variable(variables, variable, "variable " + std::to_string(v), "value " + std::to_string(v));
    }
    RegCloseKey(variables);
    RegCloseKey(key);
  }
}

}  // namespace omra_bench

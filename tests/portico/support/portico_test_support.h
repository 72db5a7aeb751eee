// Shared by Portico's tests: writers of the content the machine's tools and earlier sessions leave in the
// stores (variables, blocked names, connection keys) and what unixODBC's own tool lists.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "portico.h"
#include "registry_support.h"
#include "test_support.h"

namespace portico_test {

using omra::test::delete_tree;
using omra::test::key_exists;
using omra::test::put_key;
using omra::test::put_sz;
using omra::test::ScopedEnv;

// A variable as a key of its own below key, with its description and value.
inline void put_variable(HKEY hive, const std::string &key, const std::string &name, const std::string &description,
                         const std::string &value) {
  put_sz(hive, key + "\\" + name, "Description", description);
  put_sz(hive, key + "\\" + name, "Value", value);
}
// One of the machine's default variables.
inline void put_default(const std::string &name, const std::string &description, const std::string &value) {
  put_variable(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES, name, description, value);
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

// Whether the hive's connection store holds a key for the connection.
inline bool connection_exists(HKEY hive, const std::string &name) {
  return key_exists(hive, std::string(PORTICO_CONNECTION_STORE) + "\\" + name);
}

// What unixODBC's own tool lists: the data-source sections of the system or the user file.
inline std::string odbcinst_sources(bool system) {
  std::string command = std::string("odbcinst -q -s ") + (system ? "-l" : "-h") + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 256> chunk{};
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  return out;
}

// A connection of alice's on server, reached over SOCKETS at port #23341 of the ntrxsrv service, with
// the dictionary /data/dict.
inline void fill_sample_record(OmraConnection &r, const char *name, const char *server, const char *password) {
  r.SetConnectName(name);
  r.SetNodeName(server);
  r.SetUserName("alice");
  r.SetPassword(password);
  r.SetPortNumber("#23341");
  r.SetService("ntrxsrv");
  r.SetDictPath("/data/dict");
  r.SetProtocol("SOCKETS");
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

}  // namespace portico_test

// The connection management exports: the connection list, removal, the loaders for the ODBC driver and
// the interface version.
#include "portico/management.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "connections/connect_fallback.h"
#include "omrautils/encrypt.h"
#include "portico/connect.h"
#include "portico/connection_listing.h"
#include "portico/data_source_connection.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"

namespace {

// The connection list has 100 slots as it always had; a store with more connections gets a longer table,
// so that every connection is listed and the terminating null always fits.
constexpr size_t kListSlots = 100;

// Returns plain in the form CEncrypt::Encrypt gives it; the connection list hands out passwords
// only in this form.
CString scrambled(const char *plain) {
  CString form;
  CEncrypt::Encrypt(plain, &form);
  return form;
}

// The inverse of scrambled, for passwords that arrive in encrypted form.
CString unscrambled(const char *form) {
  CString plain;
  CEncrypt::Decrypt(form, &plain);
  return plain;
}

void append_variables(const CConnectInfo &info, OmraConnection &record) {
  // Copies info's variables onto the record in their order, each with its name, description and
  // value.
  for (const PorticoVariable &v : info.Variables()) record.AddEnvVar(v.name, v.description, v.value);
}

}  // namespace

// Builds a null-terminated table from the machine's connections first and then the user's, read
// under one read transaction. The caller receives the array and the records in it.
OmraConnection **OmraGetConnectionList(void) {
  std::vector<OmraConnection *> table;
  PorticoListOptions options;
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // both stores as of one moment
  ListConnections(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, options, table);
  ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, options, table);
  // One slot beyond the connections is kept for the terminating null, with at least kListSlots in
  // all. For example, 30 connections give 100 slots, and slots 30 to 99 start null because of the
  // value-initializing "()"; 120 connections give 121 slots.
  size_t slots = table.size() + 1 > kListSlots ? table.size() + 1 : kListSlots;
  auto **list = new OmraConnection *[slots]();
  for (size_t i = 0; i < table.size(); ++i) {
    OmraConnection *record = table[i];
    // A record without a password keeps none, and one with a password gets its encrypted form
    // instead.
    if (record->m_pszPassword) record->SetPassword(scrambled(record->m_pszPassword));
    list[i] = record;
  }
  return list;
}

char OmraRemoveConnectRegistry(OmraConnection *record) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  // Returns 1 whatever the removal does, and also when there is nothing to remove.
  if (!record || !record->m_pszConnectName) return 1;
  RemoveConnectionKey(record->m_hHive, PORTICO_CONNECTION_STORE, record->m_pszConnectName);
  return 1;
}

// Fills record from the connection name stored under hive and returns 0 when record or name is
// null or nothing is stored under that name. Levels missing from the store become 0. The record
// also gets the merged machine-default and user variables that LoadConnectionVariables gives.
int LoadNamedConnection(HKEY hive, const char *name, OmraConnection *record) {
  if (!record || !name) return 0;
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // the values and variables of one moment
  StoredConnection stored;
  if (!ReadStoredConnection(hive, PORTICO_CONNECTION_STORE, name, &stored)) return 0;
  // A field missing from the store is passed to the setter as null, not as an empty text.
  auto text = [&](int field) -> const char * { return stored.found[field] ? (LPCTSTR)stored.text[field] : nullptr; };
  record->SetUserName(text(PORTICO_FIELD_USER));
  record->SetPassword(text(PORTICO_FIELD_PASSWORD));
  record->SetNodeName(text(PORTICO_FIELD_SERVER));
  record->SetProtocol(text(PORTICO_FIELD_PROTOCOL));
  record->SetPortNumber(text(PORTICO_FIELD_PORT_NUMBER));
  record->SetService(text(PORTICO_FIELD_SERVICE));
  record->SetDictPath(text(PORTICO_FIELD_PATH));
  record->m_nDebugLevel = stored.Level(PORTICO_FIELD_DEBUG_LEVEL, 0);
  record->m_nSelTestLevel = stored.Level(PORTICO_FIELD_SEL_TEST_LEVEL, 0);
  record->m_nDspDebug = stored.Level(PORTICO_FIELD_DSP_DEBUG, 0);
  record->m_nIpcClientDebug = stored.Level(PORTICO_FIELD_IPC_CLIENT_DEBUG, 0);
  record->m_nIpcServerDebug = stored.Level(PORTICO_FIELD_IPC_SERVER_DEBUG, 0);
  record->m_nIgnoreVars = 0;
  CConnectInfo variables;
  LoadConnectionVariables(hive, name, variables, PORTICO_CONNECTION_STORE);
  append_variables(variables, *record);
  return 1;
}

// Matches key without regard to case. It returns 1 for an attribute it applied or recognized and 0
// for "DSN", an unknown key or null input. DSN, user and password are set only when the record has
// none yet, so earlier values win; the other text fields are overwritten each time.
int ApplyConnectAttribute(const char *key, const char *value, OmraConnection *record, int unscramble) {
  if (!key || !*key || !record) return 0;
  if (strcasecmp(key, "DSN") == 0) {
    if (!record->m_pszConnectName) record->SetConnectName(value);
    return 0;
  }
  if (strcasecmp(key, "user") == 0) {
    if (!record->m_pszUserName) record->SetUserName(value);
    return 1;
  }
  struct Setter {
    const char *key;
    void (OmraConnection::*set)(const char *);
  } const setters[] = {
      {"service", &OmraConnection::SetService},       {"server", &OmraConnection::SetNodeName},
      {"protocol", &OmraConnection::SetProtocol},     {"port number", &OmraConnection::SetPortNumber},
      {"path", &OmraConnection::SetDictPath},
  };
  for (const Setter &s : setters) {
    if (strcasecmp(key, s.key) == 0) {
      (record->*s.set)(value);
      return 1;
    }
  }
  // With unscramble set, the value is decrypted before it becomes the password.
  if (strcasecmp(key, "user password") == 0) {
    if (!record->m_pszPassword) record->SetPassword(unscramble ? (LPCTSTR)unscrambled(value) : value);
    return 1;
  }
  struct Level {
    const char *key;
    int OmraConnection::*field;
  } const levels[] = {
      {"debug_lvl", &OmraConnection::m_nDebugLevel},
      {"sel_test_lvl", &OmraConnection::m_nSelTestLevel},
      {"dsp_debug_lvl", &OmraConnection::m_nDspDebug},
      {"ipc_client_debug_lvl", &OmraConnection::m_nIpcClientDebug},
      {"ipc_server_debug_lvl", &OmraConnection::m_nIpcServerDebug},
  };
  for (const Level &l : levels) {
    if (strcasecmp(key, l.key) == 0) {
      // atoi gives 0 for a null or non-numeric value, so "debug_lvl=x" sets the level to 0, while
      // "debug_lvl=3" sets it to 3.
      record->*l.field = std::atoi(value ? value : "");
      return 1;
    }
  }
  return 0;
}

// Splits text at ';' and each segment at its first '=', so "path=a=b" gives key "path" and value
// "a=b". Segments without '=' are skipped, as are unknown keys (which ApplyConnectAttribute
// ignores).
void ParseConnectString(const char *text, OmraConnection *record) {
  if (!text || !record) return;
  // The caller's text may be a literal: the segments are cut out of a copy.
  std::string copy = text;
  size_t start = 0;
  // The "<=" lets a segment that ends the text be read too. For "a=1;", segment "a=1" is read,
  // then the empty segment at 4, and start becomes 5, which ends the loop.
  while (start <= copy.size()) {
    size_t end = copy.find(';', start);
    if (end == std::string::npos) end = copy.size();
    std::string segment = copy.substr(start, end - start);
    size_t equals = segment.find('=');
    if (equals != std::string::npos) {
      std::string key = segment.substr(0, equals);
      std::string value = segment.substr(equals + 1);
      ApplyConnectAttribute(key.c_str(), value.c_str(), record, 0);
    }
    start = end + 1;
  }
}

// A non-empty connect string takes precedence: once it is parsed, name is not looked up at all.
// Otherwise a name is tried in the user's store, then the machine's. Without a result from either,
// ChooseConnection decides, and 0 means nothing was chosen.
int Portico_TrlLoadConnectInfo(const char *name, const char *connect_string, OmraConnection *record) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  if (!record) return 0;
  bool parsed = false;
  if (connect_string && *connect_string) {
    ParseConnectString(connect_string, record);
    parsed = true;
  }
  if (name && *name) {
    if (parsed) return 1;
    // The name is set before the lookup, so it stays on the record even when the lookup falls
    // through to ChooseConnection.
    record->SetConnectName(name);
    if (LoadNamedConnection(HKEY_CURRENT_USER, name, record)) return 1;
    if (LoadNamedConnection(HKEY_LOCAL_MACHINE, name, record)) return 1;
  } else if (parsed) {
    return 1;
  }

  CConnectInfo info;
  if (!portico::detail::ChooseConnection(info)) return 0;
  record->SetUserName(info.m_strUser);
  // The chosen connection's password is decrypted before the record gets it.
  record->SetPassword(unscrambled(info.m_strPassword));
  record->SetNodeName(info.m_strServer);
  record->SetProtocol(info.m_strProtocol);
  record->SetPortNumber(info.m_strPortNumber);
  record->SetService(info.m_strService);
  record->SetDictPath(info.m_strPath);
  record->m_nDebugLevel = info.m_nDebugLevel;
  record->m_nSelTestLevel = info.m_nSelTestLevel;
  record->m_nDspDebug = info.m_nDspDebug;
  record->m_nIpcClientDebug = info.m_nIpcClientDebug;
  record->m_nIpcServerDebug = info.m_nIpcServerDebug;
  record->m_nIgnoreVars = 0;
  append_variables(info, *record);
  return 1;
}

// Fills the gaps of an existing request from the stored connection and returns 0 when name is null
// or is in neither store. Values already in the request are kept.
int TrlODBC_LoadConnectInfo(const char *name, rpi_connect_info *request) {
  if (!name || !request) return 0;
  CConnectInfo merged;
  ConnectRequestToInfo(request, merged);
  HKEY hive = FindConnectionHive(name);
  if (!hive) return 0;
  CConnectInfo stored;
  LoadConnectInfo(hive, name, stored, PORTICO_CONNECTION_STORE);
  struct {
    CString *target;
    const CString *source;
  } const texts[] = {
      {&merged.m_strServer, &stored.m_strServer},   {&merged.m_strUser, &stored.m_strUser},
      {&merged.m_strPortNumber, &stored.m_strPortNumber}, {&merged.m_strService, &stored.m_strService},
      {&merged.m_strPassword, &stored.m_strPassword}, {&merged.m_strPath, &stored.m_strPath},
  };
  for (const auto &t : texts) {
    // Only an empty text in the request takes the stored one.
    if (t.target->IsEmpty()) *t.target = *t.source;
  }
  struct {
    int *target;
    int source;
  } const levels[] = {
      {&merged.m_nDebugLevel, stored.m_nDebugLevel},         {&merged.m_nSelTestLevel, stored.m_nSelTestLevel},
      {&merged.m_nDspDebug, stored.m_nDspDebug},             {&merged.m_nIpcClientDebug, stored.m_nIpcClientDebug},
      {&merged.m_nIpcServerDebug, stored.m_nIpcServerDebug},
  };
  for (const auto &l : levels) {
    // -1 marks a level the request leaves open. A request level of -1 with a stored 2 becomes 2,
    // and a request level of 0 stays 0.
    if (*l.target == -1) *l.target = l.source;
  }
  for (const PorticoVariable &v : stored.Variables()) {
    // A stored variable is added only when the request has no variable of that name.
    if (merged.FindVariable(v.name) < 0) merged.AddVariable(v.name, v.description, v.value);
  }
  InfoToConnectRequest(merged, request);
  return 1;
}

int GetDllVersion(void) { return 1; }

// CConnectInfo: the working form of one connection configuration, with its server variables, and the
// loading of a connection and its variables from the registry store and the saving of its user
// variables.
//
// Server variables are (name, description, value) triples, compared by name exactly, with case.
// Default variables (machine "SOFTWARE\OMRA\Default Variables") apply to every connection; a connection's
// user variables (its "User Variables" subtree) override defaults of the same name. A CConnectInfo
// holds any number of variables; a connection record (OmraConnection) holds at most ten.
#pragma once

#include <vector>

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico/export.h"

// One server variable.
struct PorticoVariable {
  CString name;
  CString description;
  CString value;
};

// A progress report of TestConnectionInformation, called on the caller's thread about every
// `interval_ms` while the test waits for the server (the runtime may sleep 3 seconds before each of up
// to 47 reconnect attempts). phase: PORTICO_TEST_CONNECTING (login, and the reconnect to the port the
// server names), PORTICO_TEST_STARTING_ENGINE, PORTICO_TEST_STOPPING. elapsed_ms counts from the start of
// the test. The callback must not call Portico or TRLIPC.
enum PorticoTestPhase { PORTICO_TEST_CONNECTING = 1, PORTICO_TEST_STARTING_ENGINE = 2, PORTICO_TEST_STOPPING = 3 };
typedef void (*PorticoTestProgress)(int phase, long elapsed_ms, void *context);

class PORTICO_API CConnectInfo {
  // The server variables, in order: the first field of the class (the fields' order is fixed).
  std::vector<PorticoVariable> m_Variables;

 public:
  CConnectInfo();
  CConnectInfo(const CConnectInfo &other);
  virtual ~CConnectInfo();

  // Copies the nine strings and the seven ints, then replaces the variables by copies of the other's.
  CConnectInfo &operator=(const CConnectInfo &other);
  // 1 when CompareConnectionCritical gives 1 and the connection names, the seven ints and every
  // variable (name, description, value) are equal.
  int operator==(const CConnectInfo &other) const;
  int operator!=(const CConnectInfo &other) const;
  // 1 when both reach the same server in the same way: server, user, port number, service, password (a
  // 50-character one is unscrambled first), path, protocol, server type, and the variables' names and
  // values in order. Names, levels, flags, hive and descriptions take no part.
  int CompareConnectionCritical(const CConnectInfo &other) const;

  // Appends copies (null texts count as empty); no check for an existing name.
  void AddVariable(LPCTSTR name, LPCTSTR description, LPCTSTR value);
  // Index of the first variable with exactly this name, -1 if none.
  int FindVariable(CString name) const;
  // 1 and the triple's texts; 0 (outs unchanged) for an index outside the list.
  int GetVariable(int index, CString &name, CString &description, CString &value) const;
  void DeleteAllVariables();
  const std::vector<PorticoVariable> &Variables() const { return m_Variables; }

  // The Variables dialog on the first ten variables (each cut to a record's slot), without help file or
  // save choice: after OK the variables are the ones the dialog returned; after Cancel nothing changes.
  void ShowEnvironmentalVarDialog();
  // The Trouble Shooting dialog on the five levels, without help file; OK copies them back.
  void ShowTroubleShootingDialog();

  // Logs in to the server this info names through TRLIPC and starts and stops its engine. 1 when the
  // server accepted the connection and started its engine, else 0 with the server's or the library's
  // message in *text (when text is given; it is emptied first). The protocol is upper-cased in the info.
  // Blocks for as long as the runtime waits (reconnect waits included).
  int TestConnectionInformation(CString *text);
  // The same, reporting progress to `progress` on the calling thread every interval_ms (100 when 0 or
  // less) while it waits. The TRLIPC calls then run on a worker thread of their own for the duration of
  // the call; the caller must not use TRLIPC from other threads meanwhile. A null progress behaves as
  // the form above.
  int TestConnectionInformation(CString *text, PorticoTestProgress progress, void *context, int interval_ms = 100);

  // Fields, in their fixed order, after the variables.
  CString m_strConnectName;
  CString m_strServer;
  CString m_strUser;
  CString m_strPortNumber;
  CString m_strService;
  CString m_strPassword;  // plain after loading; scrambled when OmraConnect was asked to scramble
  CString m_strPath;
  CString m_strProtocol;
  CString m_strServerType;
  int m_nDebugLevel;
  int m_nSelTestLevel;
  int m_nDspDebug;
  int m_nIpcClientDebug;
  int m_nIpcServerDebug;
  int m_nIgnoreVars;
  HKEY m_hHive;
  int m_nVarCount;  // always the number of variables
};

// Loads hive\base_path\name into info (fields whose values are missing under both names keep their
// content; server type and ignore flag are not read), then its variables (LoadConnectionVariables), also
// when the key does not exist.
PORTICO_API void LoadConnectInfo(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path);
// LoadConnectInfo with the connection store path.
PORTICO_API void LoadConnectInfoDefault(HKEY hive, LPCTSTR name, CConnectInfo &info);

// Replaces list by the variables under key_path (read in HKEY_LOCAL_MACHINE when default_flag is
// set, else in hive), in the registry's order; variables with an empty name are left out.
PORTICO_API void ReadVariableKey(HKEY hive, std::vector<PorticoVariable> &list, LPCTSTR key_path,
                                 int default_flag);
// Sets info's hive and name and replaces its variables by the merge of the default variables and the
// connection's user variables: defaults first (a user variable of the same name in its place), then the
// connection's own; values lose their trailing white space; empty values are left out (an empty user
// value hides the default).
PORTICO_API void LoadConnectionVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path);
// Replaces the connection's "User Variables" subtree by info's variables. Shows "Error writing to
// registry!" (Portico's message box) when the subtree cannot be created (nothing changes) or written,
// or an old variable key cannot be deleted.
PORTICO_API void SaveUserVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path);
// The same without any message: ERROR_SUCCESS, or the registry's reason for the first step that failed.
// Nothing is deleted when the subtree cannot be created or written to; a variable key the store refuses
// to delete is that reason, and no new variable is written after it.
PORTICO_API LONG SaveUserVariablesResult(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path);

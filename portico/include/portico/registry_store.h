// The registry store of connection configurations: CRegistry (a key wrapper with a cached list of the
// key's subkeys and values), the mapping from stored values to a connection record, the one reader of a
// connection key by value name, the one writer of a whole connection key, and the one remover.
//
// Layout (paths relative to the hive):
//   SOFTWARE\OMRA\Connection Names\<name>                 one key per connection (both hives)
//   SOFTWARE\OMRA\Connection Names\<name>\User Variables  one subkey per user variable
//   SOFTWARE\OMRA\Default Variables                       machine only, read only: default variables
//   SOFTWARE\OMRA\Connection Variables                    machine only, read only: initialization names
//   SOFTWARE\OMRA\Block NTRX                              machine only, read only: blocked names
// A variable key holds the REG_SZ values "Description" and "Value" (names matched with case).
// A connection key holds, in the order every writer sets them: "server", "user", "protocol",
// "port number", "service", "path" (REG_SZ), "user password" (REG_BINARY: the 50-byte scrambled form,
// or length 0 for no password), "servertype", "debug_lvl", "sel_test_lvl" ("%d"), "dsp_debug_lvl",
// "ipc_client_debug_lvl", "ipc_server_debug_lvl" ("1" or "0"). REG_SZ values are written with their
// terminating NUL. The older names "node", "uid", "dispatcher", "path_name" and "pwd" are read when the
// current name is missing, and never written.
//
// Results. CRegistry's operations return 1 for success and 0 for failure, and show nothing. The writer
// and remover return a registry result code (ERROR_SUCCESS or the reason); PorticoRegistryErrorText
// turns a code into one line for a user.
#pragma once

#include <vector>

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico/export.h"

struct OmraConnection;

// Key paths of the store.
#define PORTICO_CONNECTION_STORE "SOFTWARE\\OMRA\\Connection Names"
#define PORTICO_USER_VARIABLES "User Variables"
#define PORTICO_DEFAULT_VARIABLES "SOFTWARE\\OMRA\\Default Variables"
#define PORTICO_CONNECTION_VARIABLES "SOFTWARE\\OMRA\\Connection Variables"
#define PORTICO_BLOCKED_NAMES "SOFTWARE\\OMRA\\Block NTRX"
// Presets of a new connection.
#define PORTICO_DEFAULT_PROTOCOL "SOCKETS"
#define PORTICO_DEFAULT_PORT "#23341"
#define PORTICO_DEFAULT_SERVICE "ntrxsrv"
#define PORTICO_SCHEDULER_SERVER_TYPE "DOVEV"

// A key of the registry with a snapshot of its subkeys and values. No registry handle stays open between
// calls: every operation opens the key, works and closes it. The cache lists first the subkeys (name,
// and the data of the value the key enumerates at the same index, or ""), then the values (name, data
// as text up to its first NUL), every value whole whatever its length.
// Every successful change reloads the cache, so indexes taken before a change may name another entry
// afterwards: callers that delete by index walk from the last index to the first.
class PORTICO_API CRegistry {
 public:
  CRegistry();
  ~CRegistry();
  CRegistry(const CRegistry &) = delete;
  CRegistry &operator=(const CRegistry &) = delete;

  // Stores hive and path and loads the cache; 1 (and open) when the key could be read.
  int OpenKey(HKEY hive, LPCTSTR key_path);
  // Frees the cache and clears the open flag (when open).
  int CloseKey();
  // Opens child on this hive at key path\name; its OpenKey result.
  int OpenChildKey(LPCTSTR name, CRegistry &child) const;
  // Creates hive\key_path (and missing parents) or opens it, and closes it; does not change the object.
  int CreateKey(HKEY hive, LPCTSTR key_path);
  // Creates key path\name; reloads the cache.
  int AddKey(LPCTSTR name);
  // 1 when a cached entry has exactly this name (case-sensitive).
  int KeyExists(LPCTSTR name) const;
  int Count() const;
  CString GetCurrentPath() const;
  HKEY GetHive() const { return m_hHive; }
  int IsOpen() const { return m_nOpen; }
  // Name and data of entry index; 0 (out text unchanged) for an index outside the cache.
  int GetKeyName(int index, CString &name) const;
  int GetKeyData(int index, CString &data) const;
  // Data of the first entry whose name equals name without regard to case; 0 (data unchanged) if none.
  int GetKeyData(LPCTSTR name, CString &data) const;
  // Writes a REG_SZ value (text length + 1 bytes) and reloads; 0 when the key did not open or the
  // write failed.
  int ChangeKeyData(LPCTSTR value_name, LPCTSTR data);
  int SetKeyData(LPCTSTR value_name, LPCTSTR data) { return ChangeKeyData(value_name, data); }
  int ChangeKeyData(int index, LPCTSTR data);
  // Deletes subkey old_name, adds subkey new_name and writes a value new_name holding the data the old
  // entry carried; 1 only when all three steps succeeded. The cache is reloaded on every exit.
  int ChangeKeyName(LPCTSTR old_name, LPCTSTR new_name);
  int ChangeKeyName(int index, LPCTSTR new_name);
  // Deletes one subkey (refused while it has subkeys of its own); reloads.
  int DeleteKey(LPCTSTR name);
  // Sets the hive, then as above; the path stays (on a fresh object name is relative to the hive).
  int DeleteKey(HKEY hive, LPCTSTR name);
  int DeleteKey(int index);
  int DeleteValue(LPCTSTR value_name);
  int DeleteValue(HKEY hive, LPCTSTR key_path, LPCTSTR value_name);

  // The registry result of the last operation that failed on this object (ERROR_SUCCESS when none).
  LONG LastError() const { return m_lLastError; }

 private:
  struct Entry {
    CString name;
    CString data;
  };
  int LoadKeys();
  void FreeKeys();

  HKEY m_hHive;
  CString m_strKeyPath;
  int m_nCount;
  std::vector<Entry> m_Entries;
  int m_nOpen;
  LONG m_lLastError;
};

// Applies one value of a connection key to a record, by the value's name without regard to case
// (current and older names). 1 when the name was recognised, 0 otherwise (also for a null or empty
// name). The password value is unscrambled.
PORTICO_API int ApplyConnectionValue(LPCTSTR value_name, LPCTSTR data, OmraConnection &record);

// The fields of a connection key in writing order.
enum PorticoConnectionField {
  PORTICO_FIELD_SERVER,
  PORTICO_FIELD_USER,
  PORTICO_FIELD_PROTOCOL,
  PORTICO_FIELD_PORT_NUMBER,
  PORTICO_FIELD_SERVICE,
  PORTICO_FIELD_PATH,
  PORTICO_FIELD_PASSWORD,
  PORTICO_FIELD_SERVER_TYPE,
  PORTICO_FIELD_DEBUG_LEVEL,
  PORTICO_FIELD_SEL_TEST_LEVEL,
  PORTICO_FIELD_DSP_DEBUG,
  PORTICO_FIELD_IPC_CLIENT_DEBUG,
  PORTICO_FIELD_IPC_SERVER_DEBUG,
  PORTICO_FIELD_COUNT
};

// The value name a field is written under, and its older name (null when it has none).
PORTICO_API LPCTSTR PorticoFieldValueName(int field);
PORTICO_API LPCTSTR PorticoFieldOlderName(int field);

// What the named reader found in one connection key: each field's text (the password unscrambled) and
// whether it was there under either name.
struct PORTICO_API StoredConnection {
  CString text[PORTICO_FIELD_COUNT];
  bool found[PORTICO_FIELD_COUNT] = {};
  // The decimal value of a level field (atoi semantics), or fallback when it was not found.
  int Level(int field, int fallback) const;
};

// The named reader: opens hive\base_path\name and looks each field up by its current value name
// (without regard to case), and by its older name only when the current one is missing. 1 when the key
// opened, else 0 (*values left empty).
PORTICO_API int ReadStoredConnection(HKEY hive, LPCTSTR base_path, LPCTSTR name, StoredConnection *values);

// Options of WriteConnectionKey.
#define PORTICO_WRITE_VALUES_ONLY 0x1u        // leave the "User Variables" subtree alone
#define PORTICO_WRITE_REMOVE_OLDER_NAMES 0x2u // delete "node", "pwd", "uid", "path_name", "dispatcher" first
#define PORTICO_WRITE_REPORT 0x4u             // show "Error writing to registry!" when the variables
                                              // key cannot be written (the dialogs' behaviour)

// The one writer of a whole connection key: creates or opens hive\base_path\<record's connection name>
// for writing and sets the values above in their order from the record (its password is plain text and
// is written scrambled), then, unless PORTICO_WRITE_VALUES_ONLY, replaces the "User Variables" subtree
// by the record's environment entries. The record's m_hHive is not used: the hive is the argument.
// ERROR_SUCCESS, or the registry's reason for the first step that failed (ERROR_INVALID_PARAMETER for a
// record without a connection name). A key that cannot be created or written is left as it was.
PORTICO_API LONG WriteConnectionKey(HKEY hive, LPCTSTR base_path, const OmraConnection &record,
                                    unsigned options = 0);

// The one remover of a connection: deletes every variable key under its "User Variables" (and their
// subkeys, deepest first), then "User Variables", every other subkey of the connection key, then the key.
// ERROR_SUCCESS when the connection key is gone afterwards (ERROR_FILE_NOT_FOUND when there was none),
// else the registry's reason.
PORTICO_API LONG RemoveConnectionKey(HKEY hive, LPCTSTR base_path, LPCTSTR name);

// One line describing a registry result code for a user, e.g. "access denied (no permission to write
// the registry store)". The text is a constant of the library.
PORTICO_API LPCTSTR PorticoRegistryErrorText(LONG code);

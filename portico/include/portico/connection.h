// OmraConnection: the plain record of one connection configuration that Portico hands across its
// interface, and the connection list (a null-terminated table of such records).
//
// Texts. The nine texts are each null or a heap copy that the record owns. Every text stored into the
// record (constructor and setters) loses its trailing blanks (code 32 only; tabs stay, leading blanks
// stay); what is left empty is stored as null, so an empty text is always null.
//
// Environment entries. Variable i (0 <= i < m_nEnvVarCount) is "name=value" in m_szEnvVars[i], cut to
// 49 characters, and its description in m_szEnvVarDescs[i], cut to 99 characters. The name ends at the
// first "="; the value may hold further "=". A record holds at most ten.
//
// Ownership. Records are created by whoever needs one (on the stack or with new) and destroyed with
// delete or OmraFreeConnection. Records that Portico creates (Duplicate, the connection list) belong to
// the caller. Records are not copyable by value (the texts are owned): use Duplicate or Set.
#pragma once

#include "omraplatform/registry.h"
#include "portico/export.h"

// Sizes of the two environment tables of a record.
#define OMRA_MAX_ENV_VARS 10
#define OMRA_ENV_VAR_SIZE 50    // "name=value" with its NUL: at most 49 characters
#define OMRA_ENV_DESC_SIZE 100  // description with its NUL: at most 99 characters

struct PORTICO_API OmraConnection {
  // Fields, in their fixed order.
  char *m_pszConnectName;  // name of the connection (the name of its registry key)
  char *m_pszNodeName;     // server host name or address (registry value "server")
  char *m_pszUserName;     // login user
  char *m_pszPortNumber;   // "#23341" or a service name
  char *m_pszService;      // server-side service name, e.g. "ntrxsrv"
  char *m_pszPassword;     // plain inside Portico; scrambled (50 characters) in the connection list
  char *m_pszDictPath;     // dictionary path on the server side
  char *m_pszProtocol;     // e.g. "SOCKETS"
  char *m_pszServerType;   // "DOVEV" for a scheduler server, else null
  char m_szEnvVars[OMRA_MAX_ENV_VARS][OMRA_ENV_VAR_SIZE];
  char m_szEnvVarDescs[OMRA_MAX_ENV_VARS][OMRA_ENV_DESC_SIZE];
  int m_nEnvVarCount;      // 0..10
  int m_nDebugLevel;       // 0..255
  int m_nSelTestLevel;     // 0..255
  int m_nDspDebug;         // 0 or 1
  int m_nIpcClientDebug;   // 0 or 1
  int m_nIpcServerDebug;   // 0 or 1
  int m_nIgnoreVars;       // nonzero: the connection is used without its variables and dictionary path
  int m_nModified;         // set by the setup dialogs when they change a field; nothing else reads it
  int m_nReserved;         // always 0; not copied
  HKEY m_hHive;            // HKEY_LOCAL_MACHINE (system) or HKEY_CURRENT_USER (user); 0 in a fresh record

  // Stores the four texts by the copy rule; everything else empty or 0.
  explicit OmraConnection(const char *node_name = nullptr, const char *user_name = nullptr,
                          const char *password = nullptr, const char *dict_path = nullptr);
  ~OmraConnection();
  OmraConnection(const OmraConnection &) = delete;
  OmraConnection &operator=(const OmraConnection &) = delete;

  // Each frees the field's text and stores the argument (may be null) by the copy rule.
  void SetConnectName(const char *text);
  void SetNodeName(const char *text);
  void SetUserName(const char *text);
  void SetPortNumber(const char *text);
  void SetService(const char *text);
  void SetPassword(const char *text);
  void SetDictPath(const char *text);
  void SetProtocol(const char *text);
  void SetServerType(const char *text);

  // A new heap record, owned by the caller: a copy of every field but the reserved one.
  OmraConnection *Duplicate() const;
  // Makes this record a copy of source, all but the server type (which keeps its own value) and the
  // reserved field. source may be this record.
  void Set(const OmraConnection *source);

  // Appends a variable: 0 (nothing changes) when ten are held, else 1.
  int AddEnvVar(const char *name, const char *description, const char *value);
  // Rewrites slot index (0..9; others are ignored) as "name=value" cut to 49 characters and the
  // description cut to 99. The count does not change. Null texts count as empty.
  void SetEnvVar(int index, const char *name, const char *description, const char *value);
  // Splits slot index at its first "=" into three new texts (name, description, value) that the caller
  // frees with OmraFreeText. 0 (the out pointers untouched) when the slot holds no "=" or the index is
  // outside 0..9.
  int GetEnvVar(int index, char **name, char **description, char **value) const;
  // Removes entry index (0 <= index < count; others are ignored); later entries move up one place.
  void DeleteEnvVar(int index);
};

extern "C" {

// Frees a text that Portico handed out (GetEnvVar's texts). Null is a harmless no-op.
PORTICO_API void OmraFreeText(char *text);
// Destroys a record (its texts included). Null is a harmless no-op.
PORTICO_API void OmraFreeConnection(OmraConnection *record);
// Destroys a connection list from OmraGetConnectionList: every record up to the first null pointer,
// then the table. Null is a harmless no-op.
PORTICO_API void OmraFreeConnectionList(OmraConnection **list);

}  // extern "C"

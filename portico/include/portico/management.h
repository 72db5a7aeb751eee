// The connection management exports: the connection list, removing a connection, filling a record or a
// connect request for the ODBC driver from a stored connection or a connect string, and the interface
// version.
#pragma once

#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/export.h"
#include "trlipc.h"

extern "C" {

// Every stored connection: the system connections (HKEY_LOCAL_MACHINE) then the user connections
// (HKEY_CURRENT_USER), each in the registry's order, as a heap table of records ended by a null
// pointer. Passwords are in their scrambled form. The table has at least 100 slots and always as many
// as needed: every connection is listed, however many there are, and the first null pointer ends the
// list. Never null. The caller releases table and records with OmraFreeConnectionList.
PORTICO_API OmraConnection **OmraGetConnectionList(void);

// Removes the record's connection (its user variables, then its key) from the record's hive. Always 1,
// also for a null record or a connection that could not be removed; programs that must know use
// RemoveConnectionKey (registry_store.h).
PORTICO_API char OmraRemoveConnectRegistry(OmraConnection *record);

// Fills record for the ODBC driver, with a plain password:
//  - a non-empty connect_string ("key=value;key=value...", keys DSN, user, service, server, protocol,
//    port number, path, user password and the five level names, without regard to case) is applied and
//    the name is then not used; the caller's text is never written to;
//  - else a non-empty name becomes the record's name and the stored connection of that name is loaded,
//    the user's (HKEY_CURRENT_USER) before the machine's;
//  - else (or when no connection of that name exists) the user picks one in the connection list.
// 1 when the record was filled, 0 when the user cancelled.
PORTICO_API int Portico_TrlLoadConnectInfo(const char *name, const char *connect_string, OmraConnection *record);

// Fills the empty texts and the levels that are -1 of request from the stored connection of that name
// (machine hive first), and appends its variables that the request does not name, within the request's
// ten slots. 1 when a connection of that name exists; 0 (request untouched) when none does.
PORTICO_API int TrlODBC_LoadConnectInfo(const char *name, rpi_connect_info *request);

// The interface version: 1.
PORTICO_API int GetDllVersion(void);

}  // extern "C"

// Loads hive\connection store\name into record (plain password; values missing under both names give
// null texts and 0 levels; the ignore flag is cleared) and appends its variables (the first ten). The
// record's name, server type and hive are not changed. 1 when the key exists, else 0.
PORTICO_API int LoadNamedConnection(HKEY hive, const char *name, OmraConnection *record);
// Applies the segments "key=value" of text, separated by ";", to record with ApplyConnectAttribute
// (unscramble flag 0). A segment without "=" is passed over. text is read only.
PORTICO_API void ParseConnectString(const char *text, OmraConnection *record);
// Applies one connect-string attribute (key without regard to case) to record. "DSN" and "user" and
// "user password" fill only an empty field (the password unscrambled first when unscramble is set).
// 1 when the key was recognised ("DSN" gives 0), else 0.
PORTICO_API int ApplyConnectAttribute(const char *key, const char *value, OmraConnection *record, int unscramble);

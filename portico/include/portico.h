// Portico: connection configurations for the Zentrix server, their registry store, the connection
// test, the dialogs that edit them, and the ODBC data-source entry points. Link with libportico
// (pkg-config portico, or CMake find_package(portico) and portico::portico).
//
// Conventions that hold for every declaration of the headers below unless its own comment says
// otherwise:
//
//  - Results are int 1 for success and 0 for failure, or a null pointer; nothing is thrown across an
//    export. Functions that touch the registry store and are meant for programs that must tell a user
//    why a write failed (WriteConnectionKey, RemoveConnectionKey, SaveUserVariablesResult, ...) return
//    the registry's result code instead: ERROR_SUCCESS (0) or the reason; PorticoRegistryErrorText gives
//    one line for it.
//  - Ownership:
//      * OmraConnection records are owned by whoever holds them. A record that Portico creates and hands
//        out (OmraConnection::Duplicate, the records of the connection list) belongs to the caller, who
//        destroys it with delete or OmraFreeConnection.
//      * The connection list (OmraGetConnectionList) is a heap table of record pointers ended by the
//        first null pointer; table and records belong to the caller, who releases both with
//        OmraFreeConnectionList.
//      * The three texts OmraConnection::GetEnvVar hands out belong to the caller, who frees each with
//        OmraFreeText.
//      * The variable list of Portico_TrlODBCOpenEnvVars belongs to the caller, who releases it with
//        Portico_TrlODBCCloseEnvVars and in no other way.
//      * The buffers of Portico_TrlODBCPromptOnBlankUsernameOrPassword are the caller's: server at least
//        PORTICO_PROMPT_SERVER_SIZE (101) bytes, user name and password at least PORTICO_PROMPT_USER_SIZE
//        and PORTICO_PROMPT_PASSWORD_SIZE (51) bytes each; the prompt writes no more into them.
//      * Texts that an export returns in a buffer of the library (EncrptConnectPwd, DecrptConnectPwd,
//        PorticoRegistryErrorText) stay valid until the next call of the same export and are never freed.
//      * CConnectInfo, CRegistry and CString values are ordinary C++ objects of the caller.
//      * Every text TRLIPC hands Portico (server messages, error texts) is released by Portico itself.
//    Every release function takes null as a harmless no-op.
//  - Texts may be null wherever a text is taken, and count as empty, unless said otherwise. A text copied
//    into a fixed field (a record's environment slots, the connect request's fields) is cut to the field.
//  - Hives are HKEY_LOCAL_MACHINE (system connections, visible to every user) and HKEY_CURRENT_USER
//    (user connections); a connection carries its hive.
//  - Passwords are stored and handed out of the connection list only in the 50-character scrambled form
//    (OmraUtils' CEncrypt); inside CConnectInfo and the records a loader fills they are plain text.
//  - A connection read, a listing and each write of the store is one registry transaction (see
//    store_transaction.h): readers see one moment, a write is stored whole or not at all.
//  - Nothing is locked: use Portico from one thread at a time. Every export that shows a dialog or
//    loads a string makes Portico's module state current for the call; message boxes carry the caption
//    "Portico".
#pragma once

#include "portico/export.h"
#include "portico/password.h"
#include "portico/connection.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"
#include "portico/connect_info.h"
#include "portico/connect.h"
#include "portico/connection_list.h"
#include "portico/module.h"
#include "portico/connection_listing.h"
#include "portico/management.h"
#include "portico/data_source_connection.h"
#include "portico/data_sources.h"
#include "portico/dialogs.h"
// The dialog classes behind those exports, for programs that build on them.
#include "portico/dialogs/report_list_ctrl.h"
#include "portico/dialogs/connection_list_dlg.h"
#include "portico/dialogs/setup_dlg.h"
#include "portico/dialogs/advanced_setup_dlg.h"
#include "portico/dialogs/trouble_shooting_dlg.h"
#include "portico/dialogs/variables_dlg.h"
#include "portico/dialogs/set_user_variable_dlg.h"
#include "portico/dialogs/login_dlg.h"
#include "portico/dialogs/login_prompt_dlg.h"

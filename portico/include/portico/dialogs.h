// The exports that show Portico's dialogs: the login prompt and the variables of a connection info, the
// pending save of variables, adding or modifying a stored connection through the Setup dialog, and the
// two prompts of the ODBC driver. Each makes Portico's module state current for the call, so that its
// templates and strings are found whoever calls it. Dialogs are modal and owned by the calling program's
// main window; without a display they end as Cancel after one line on standard error.
#pragma once

#include "omraplatform/cstring.h"
#include "portico/connect_info.h"
#include "portico/connection.h"
#include "portico/export.h"
#include "trlipc.h"

// Sizes in bytes (terminating NUL included) of the buffers Portico_TrlODBCPromptOnBlankUsernameOrPassword
// writes back into: the widths of the connect request's fields. The prompt lets no longer text be typed
// and copies back at most size - 1 characters and a NUL, whatever the buffers held before.
#define PORTICO_PROMPT_SERVER_SIZE 101
#define PORTICO_PROMPT_USER_SIZE 51
#define PORTICO_PROMPT_PASSWORD_SIZE 51

// The login dialog on info (its title ends with info's connection name). OK: info holds what the user
// confirmed, with its password scrambled (CEncrypt) when scramble is nonzero; returns 1. Cancel: 0, info
// unchanged. help_file may be null or empty (no Help button).
PORTICO_API int OmraPromptConnect(CConnectInfo &info, LPCTSTR help_file, int scramble);
// OmraPromptConnect(info, "", 1).
PORTICO_API int OmraUserPassword(CConnectInfo &info);
// The Variables dialog on the variables of the current connection: after a successful OmraConnect the
// connected info (copied into info first), else info itself. With save_option the dialog asks "Save
// Values": Yes saves the connection's user variables at once; No keeps them pending for
// SaveUnsavedEnvVars. 1 after OK (info holds the variables as edited), 0 after Cancel.
PORTICO_API int OmraSetEnvVars(CConnectInfo &info, LPCTSTR help_file, int save_option);
// When variables are pending, asks "Save changes to User variables before continuing?" (Yes, No, Cancel),
// saves them on Yes, forgets them in any case and returns the answer (IDYES 6, IDNO 7, IDCANCEL 2);
// IDYES without asking when nothing is pending.
PORTICO_API int SaveUnsavedEnvVars();
// The Setup dialog on record (null: a new user connection with protocol "SOCKETS", port "#23341" and
// service "ntrxsrv"); the record's password is scrambled on the way in and out. OK: writes the connection
// key (and its user variables) under its possibly new name in the record's hive and returns the record
// (a new one belongs to the caller: OmraFreeConnection). Cancel: null (a given record keeps its content).
PORTICO_API OmraConnection *OmraAddOrModifyConnection(LPCTSTR help_file, OmraConnection *record);

extern "C" {

// The login dialog over a connect request of the ODBC driver: its texts, levels and variables go in; on
// OK they come back with the password scrambled, each text cut to its field and NUL-terminated, and the
// first ten variables in the slots. 1 after OK, 0 after Cancel (request unchanged) or a null request.
PORTICO_API int Portico_TrlODBCPromptConnect(rpi_connect_info *request, const char *help_file);
// The small prompt for server, user name and password ("Server Connect - " title_suffix). The three
// buffers hold NUL-terminated texts on the way in; after OK they receive what the user confirmed, each
// cut to its buffer size above (so buffers of PORTICO_PROMPT_*_SIZE bytes are never overrun) and
// terminated. 1 after OK; 0 after Cancel or for a null buffer, the buffers unchanged.
PORTICO_API int Portico_TrlODBCPromptOnBlankUsernameOrPassword(char *user, char *password, const char *title_suffix,
                                                               char *server);

}  // extern "C"

// Choosing a connection: OmraConnect shows the connection list (dialog 504, "Server Connect") with the
// system and user connections, where the user may also add, configure and remove them, and hands the
// chosen connection back as a CConnectInfo.
#pragma once

#include "omraplatform/cstring.h"
#include "portico/connect_info.h"
#include "portico/export.h"

// Connect modes of OmraConnect.
#define PORTICO_CONNECT_PLAIN 0             // Connect, Close, Help
#define PORTICO_CONNECT_SETUP_WIZARD 1      // "< Back", "Next >", "Cancel" as wizard steps
#define PORTICO_CONNECT_DRIVER 2            // wizard labels, plain actions; only connections with a driver
#define PORTICO_CONNECT_NO_LOGIN_PROMPT 666 // as plain, and no login prompt for an empty password
// Wizard results of mode 1.
#define PORTICO_WIZARD_NEXT_RESULT 1
#define PORTICO_WIZARD_BACK_RESULT 2
#define PORTICO_WIZARD_CANCEL_RESULT 3

// Shows the connection list modally, owned by the calling program's main window, and fills info (reset
// first) from the connection the user chose: its texts, levels, ignore flag, hive and server type, and
// its variables (none, and an empty path, when the connection is used without its variables). With
// scramble the password comes back scrambled (CEncrypt). A chosen connection without password brings
// the login prompt, except in mode 666.
//   help_file: the dialogs' help file (null or empty: none); in mode 1 the driver description instead.
//   exclusions: names not to list, ended by a null pointer; may be null.
//   nt_web: nonzero lists only scheduler servers (server type "DOVEV") and gives new connections that type.
// Result: in mode 1 the wizard result (1 "Next >", 2 "< Back", 3 Cancel, -1 when the dialog ended
// otherwise); else 1 when a connection was chosen (and the login prompt, if shown, confirmed), 0 when
// the user closed the list or cancelled the prompt. A chosen connection becomes the process's current
// connection (see OmraSetEnvVars) even when the prompt is cancelled.
PORTICO_API int OmraConnect(CConnectInfo &info, LPCTSTR help_file, int scramble, int mode, char **exclusions,
                            char nt_web);

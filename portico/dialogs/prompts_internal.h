// The variable editing that OmraSetEnvVars and the login dialog share. Internal to Portico.
#pragma once

#include "omraplatform/wnd.h"
#include "portico/connect_info.h"

namespace portico_dialogs {

// Runs the Variables dialog on info's variables (the first ten, each cut to its slot) through a
// temporary connection record. OK: info's variables become the record's as the dialog left them, and
// *save_answer (when given) the answer under "Save Values"; returns 1. Cancel: info is unchanged, 0.
int EditVariables(CConnectInfo &info, LPCTSTR help_file, BOOL save_choice, CWnd *owner, int *save_answer);

}  // namespace portico_dialogs

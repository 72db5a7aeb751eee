// portico edit NAME --dialog and portico vars NAME --dialog: Portico's own Setup and Variables dialogs
// on a stored connection, for people at a desktop.
#pragma once

#include <string>

namespace portico {

// Why no dialog can be shown here (no display, no presenter), or empty when one can.
std::string why_no_dialog();

// Opens the Setup dialog on the connection (one of the user's, or with system a system connection) and
// saves it on OK through OmraAddOrModifyConnection. 0 when saved; 1 when it could not be shown (no
// display), the user cancelled, or the connection cannot be edited this way.
int edit_with_dialog(const std::string &name, bool system);

// Opens the Variables dialog, with its "Save Values" choice, on the connection's own variables (found
// in the user's, then the system connections; only_system / only_user narrow that) through
// OmraSetEnvVars, and offers to save them with SaveUnsavedEnvVars when the user chose not to yet.
// 0 when saved; 1 otherwise.
int vars_with_dialog(const std::string &name, bool only_system, bool only_user);

}  // namespace portico

// Portico's string table: every numbered text the library shows, exactly as the product has always
// shown it (the spelling included, since users and their scripts know these texts).
#include "resources/string_table.h"

#include <iterator>

#include "resources/resource.h"

namespace portico::resources {
namespace {

// Each entry pairs a number from resource.h with its text. The order follows the groups there
// rather than the numbers, so the three 35xxx entries come last. The texts are kept word for word
// as users see them.
const StringResource kStrings[] = {
    {IDS_COL_CONNECTION_NAME, "Connection Name"},
    {IDS_COL_SERVER_NAME, "Server Name"},
    {IDS_COL_USER_NAME, "User Name"},
    {IDS_COL_PORT_NUMBER, "Port Number"},
    {IDS_COL_SERVICE, "Service"},
    {IDS_COL_PATHNAME, "Pathname"},
    {IDS_COL_PROTOCOL, "Protocol"},
    {IDS_COL_VARIABLE_NAME, "Variable Name"},
    {IDS_COL_DESCRIPTION, "Description"},
    {IDS_COL_USER_VALUE, "User Value"},
    {IDS_TAB_USER_CONNECTIONS, "User Connections"},
    {IDS_TAB_SYSTEM_CONNECTIONS, "System Connections"},
    {IDS_MUST_ENTER_VALUE, "You must enter a value!"},
    {IDS_VARIABLE_NAME_MISSING, "Variable name not specified!"},
    {IDS_SAVE_USER_VARIABLES, "Save changes to User variables before continuing?"},
    {IDS_BLOCKED_NAME, "Invalid name!  Overwirte value of equivalent 'TRELIO_' variable?"},
    {IDS_INITIALIZATION_VARIABLE, "Initialization variable; cannot be applied to current connection!"},
    {IDS_USER_NAME_FOR_PASSWORD, "You must enter a user name when password is specified!"},
    {IDS_CONNECTION_NAME_MISSING, "You must enter a connection name!"},
    {IDS_SERVER_NAME_MISSING, "You must enter a server name!"},
    {IDS_SERVER_CONNECT, "Server Connect"},
    {IDS_MUST_ENTER_USER_NAME, "Must enter user name!"},
    {IDS_MUST_ENTER_PASSWORD, "Must enter password!"},
    {IDS_VARIABLE_LIMIT, "Cannot add more user defined variables! Reached supported limit."},
    {IDS_REGISTRY_WRITE_ERROR, "Error writing to registry!"},
    {IDS_VARIABLE_EXISTS, "Variable already exists!  Overwirte with this value?"},
    {IDS_SETUP_NOT_COMPLETE,
     "Setup is not complete. If you quit the setup program now, the components you requested to add/remove "
     "will not be installed/uninstalled.\n\nYou may run setup at a later time to complete the operations.\n\n"
     "Are you sure you want to quit the setup?"},
    {IDS_EXIT_SETUP, "Exit Setup"},
    {IDS_BLANK_ENTRY, "Blank entry not allowed"},
    {IDS_PASSWORD_CONFIRMATION, "Password confirmation required"},
    {IDS_UNIQUE_CONNECTION_NAME, "Unique connection name required"},
};

}  // namespace

// Writes the number of entries (31) through count, which is written without a check and so must
// not be null, and returns the first entry. module.cpp stores both values in the module resources.
const StringResource *Strings(size_t *count) {
  *count = std::size(kStrings);
  // The array is a static const table, so the pointer stays valid for the life of the program, and
  // the caller must neither free nor change it.
  return kStrings;
}

}  // namespace portico::resources

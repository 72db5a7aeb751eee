// Resource numbers of Portico: one header shared by the string table, the dialog templates, the classes
// that use them and the tests.
#pragma once

// ---- String table -------------------------------------------------------------------------------------
// Columns of the connection list.
#define IDS_COL_CONNECTION_NAME 61204
#define IDS_COL_SERVER_NAME 61205
#define IDS_COL_USER_NAME 61206
#define IDS_COL_PORT_NUMBER 61207
#define IDS_COL_SERVICE 61208
#define IDS_COL_PATHNAME 61209
#define IDS_COL_PROTOCOL 61210
// Columns of the variables list.
#define IDS_COL_VARIABLE_NAME 61227
#define IDS_COL_DESCRIPTION 61228
#define IDS_COL_USER_VALUE 61229
// Tabs of the connection list.
#define IDS_TAB_USER_CONNECTIONS 61230
#define IDS_TAB_SYSTEM_CONNECTIONS 61231
// Messages of the variables dialogs.
#define IDS_MUST_ENTER_VALUE 61232
#define IDS_VARIABLE_NAME_MISSING 61233
#define IDS_SAVE_USER_VARIABLES 61235
#define IDS_BLOCKED_NAME 61236
#define IDS_INITIALIZATION_VARIABLE 61237
// Messages of the setup dialog.
#define IDS_USER_NAME_FOR_PASSWORD 61238
#define IDS_CONNECTION_NAME_MISSING 61239
#define IDS_SERVER_NAME_MISSING 61240
// Login prompts.
#define IDS_SERVER_CONNECT 61241
#define IDS_MUST_ENTER_USER_NAME 61242
#define IDS_MUST_ENTER_PASSWORD 61243
// Variables limit, registry write failure, existing variable.
#define IDS_VARIABLE_LIMIT 61244
#define IDS_REGISTRY_WRITE_ERROR 61245
#define IDS_VARIABLE_EXISTS 61246
// Setup wizard.
#define IDS_SETUP_NOT_COMPLETE 61247
#define IDS_EXIT_SETUP 61248
// Login dialog, setup dialog.
#define IDS_BLANK_ENTRY 35497
#define IDS_PASSWORD_CONFIRMATION 35513
#define IDS_UNIQUE_CONNECTION_NAME 35514

// ---- Dialog templates and controls ----------------------------------------------------------------------
#include "resources/dialog_ids.h"

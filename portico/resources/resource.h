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
// Dialogs; a dialog's number is also its help context number.
#define IDD_LOGIN_PROMPT 134           // CLoginPromptDlg, "Server Connect - "
#define IDD_VARIABLES 501              // CVariablesDlg, "Trelio Zentrix Variables"
#define IDD_SET_USER_VARIABLE 502      // CSetUserVariableDlg, "Set User Variable"
#define IDD_ADVANCED_SETUP 505         // CAdvancedSetupDlg, "Trelio Zentrix Advanced Setup"
#define IDD_TROUBLE_SHOOTING 506       // CTroubleShootingDlg, "Trelio Zentrix Trouble Shooting Options"
#define IDD_SETUP 507                  // CSetupDlg, "Trelio Zentrix Setup"
#define IDD_LOGIN 508                  // CLoginDlg, "Server Connect - "

// Controls. Numbers repeat between dialogs, so each name carries its dialog.
// 507 Setup
#define IDC_SETUP_NAME 101
#define IDC_SETUP_SERVER 1000
#define IDC_SETUP_VARIABLES 1001
#define IDC_SETUP_USER 1003
#define IDC_SETUP_PASSWORD 1004
#define IDC_SETUP_CONFIRM 1005
#define IDC_SETUP_TROUBLE_SHOOTING 1024
#define IDC_SETUP_ADVANCED 1025
#define IDC_SETUP_SCHEDULER 1035
#define IDC_SETUP_HELP 9

// 505 Advanced Setup
#define IDC_ADVANCED_PORT 1001
#define IDC_ADVANCED_PATH 1007
#define IDC_ADVANCED_SERVICE 1360
#define IDC_ADVANCED_HELP 9

// 506 Trouble Shooting
#define IDC_TROUBLE_SELTEST 1002
#define IDC_TROUBLE_DEBUG 1010
#define IDC_TROUBLE_IPC_CLIENT_GROUP 1013
#define IDC_TROUBLE_IPC_CLIENT_OFF 1011
#define IDC_TROUBLE_IPC_CLIENT_ON 1012
#define IDC_TROUBLE_IPC_SERVER_GROUP 1014
#define IDC_TROUBLE_IPC_SERVER_OFF 1015
#define IDC_TROUBLE_IPC_SERVER_ON 1016
#define IDC_TROUBLE_DSP_GROUP 1017
#define IDC_TROUBLE_DSP_OFF 1018
#define IDC_TROUBLE_DSP_ON 1019
#define IDC_TROUBLE_HELP 1023

// 501 Variables
#define IDC_VARIABLES_LIST 1003
#define IDC_VARIABLES_ADD 1004
#define IDC_VARIABLES_REMOVE 1005
#define IDC_VARIABLES_EDIT 1006
#define IDC_VARIABLES_SHOW_DEFAULTS 1013
#define IDC_VARIABLES_SAVE_GROUP 1016
#define IDC_VARIABLES_SAVE_NO 1018
#define IDC_VARIABLES_SAVE_YES 1019
#define IDC_VARIABLES_HELP 9

// 502 Set User Variable
#define IDC_SETVAR_NAME 1009
#define IDC_SETVAR_DESCRIPTION 1010
#define IDC_SETVAR_VALUE 1011
#define IDC_SETVAR_HELP 1020

// 508 Login and 134 Login Prompt (the prompt has the first three fields and Help)
#define IDC_LOGIN_VARIABLES 1001
#define IDC_LOGIN_TROUBLE_SHOOTING 1024
#define IDC_LOGIN_HELP 1029
#define IDC_LOGIN_SERVER 1030
#define IDC_LOGIN_USER 1031
#define IDC_LOGIN_PASSWORD 1032
#define IDC_LOGIN_COMMAND_FILE 1033
#define IDC_LOGIN_PORT 1034
#define IDC_LOGIN_SERVICE 1035

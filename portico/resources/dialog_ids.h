// Dialog and control numbers of Portico's dialog templates, shared by the templates, the dialog
// classes and their tests. A dialog's number is also its help context number.
#pragma once

// ---- Dialogs
enum : unsigned {
  IDD_LOGIN_PROMPT = 134,       // CLoginPromptDlg, "Server Connect - "
  IDD_VARIABLES = 501,          // CVariablesDlg, "Trelio Zentrix Variables"
  IDD_SET_USER_VARIABLE = 502,  // CSetUserVariableDlg, "Set User Variable"
  IDD_ADVANCED_SETUP = 505,     // CAdvancedSetupDlg, "Trelio Zentrix Advanced Setup"
  IDD_TROUBLE_SHOOTING = 506,   // CTroubleShootingDlg, "Trelio Zentrix Trouble Shooting Options"
  IDD_SETUP = 507,              // CSetupDlg, "Trelio Zentrix Setup"
  IDD_LOGIN = 508,              // CLoginDlg, "Server Connect - "
};

// ---- Controls. Numbers repeat between dialogs, so each name carries its dialog.
enum : int {
  // 507 Setup
  IDC_SETUP_NAME = 101,
  IDC_SETUP_SERVER = 1000,
  IDC_SETUP_VARIABLES = 1001,
  IDC_SETUP_USER = 1003,
  IDC_SETUP_PASSWORD = 1004,
  IDC_SETUP_CONFIRM = 1005,
  IDC_SETUP_TROUBLE_SHOOTING = 1024,
  IDC_SETUP_ADVANCED = 1025,
  IDC_SETUP_SCHEDULER = 1035,
  IDC_SETUP_HELP = 9,

  // 505 Advanced Setup
  IDC_ADVANCED_PORT = 1001,
  IDC_ADVANCED_PATH = 1007,
  IDC_ADVANCED_SERVICE = 1360,
  IDC_ADVANCED_HELP = 9,

  // 506 Trouble Shooting
  IDC_TROUBLE_SELTEST = 1002,
  IDC_TROUBLE_DEBUG = 1010,
  IDC_TROUBLE_IPC_CLIENT_GROUP = 1013,
  IDC_TROUBLE_IPC_CLIENT_OFF = 1011,
  IDC_TROUBLE_IPC_CLIENT_ON = 1012,
  IDC_TROUBLE_IPC_SERVER_GROUP = 1014,
  IDC_TROUBLE_IPC_SERVER_OFF = 1015,
  IDC_TROUBLE_IPC_SERVER_ON = 1016,
  IDC_TROUBLE_DSP_GROUP = 1017,
  IDC_TROUBLE_DSP_OFF = 1018,
  IDC_TROUBLE_DSP_ON = 1019,
  IDC_TROUBLE_HELP = 1023,

  // 501 Variables
  IDC_VARIABLES_LIST = 1003,
  IDC_VARIABLES_ADD = 1004,
  IDC_VARIABLES_REMOVE = 1005,
  IDC_VARIABLES_EDIT = 1006,
  IDC_VARIABLES_SHOW_DEFAULTS = 1013,
  IDC_VARIABLES_SAVE_GROUP = 1016,
  IDC_VARIABLES_SAVE_NO = 1018,
  IDC_VARIABLES_SAVE_YES = 1019,
  IDC_VARIABLES_HELP = 9,

  // 502 Set User Variable
  IDC_SETVAR_NAME = 1009,
  IDC_SETVAR_DESCRIPTION = 1010,
  IDC_SETVAR_VALUE = 1011,
  IDC_SETVAR_HELP = 1020,

  // 508 Login and 134 Login Prompt (the prompt has the first three fields and Help)
  IDC_LOGIN_VARIABLES = 1001,
  IDC_LOGIN_TROUBLE_SHOOTING = 1024,
  IDC_LOGIN_HELP = 1029,
  IDC_LOGIN_SERVER = 1030,
  IDC_LOGIN_USER = 1031,
  IDC_LOGIN_PASSWORD = 1032,
  IDC_LOGIN_COMMAND_FILE = 1033,
  IDC_LOGIN_PORT = 1034,
  IDC_LOGIN_SERVICE = 1035,
};

// Dialog and control numbers of the connection list (504, "Server Connect") and of the template kept
// for setup programs, IDD_INSTALLSHIELD_CONNECT_DLG. Shared by the templates, the dialog class and its
// tests. The dialog's number is also its help context number.
#pragma once

enum : unsigned {
  IDD_CONNECTION_LIST = 504,  // CConnectionListDlg, "Server Connect"
};

// The name of the template kept for setup programs; Portico itself never opens it.
#define IDD_INSTALLSHIELD_CONNECT_DLG "IDD_INSTALLSHIELD_CONNECT_DLG"

enum : int {
  IDC_LIST_IGNORE_VARIABLES = 1000,  // hidden check box, copied on Connect
  IDC_LIST_TABS = 1007,
  IDC_LIST_USER_DESCRIPTION = 1012,
  IDC_LIST_SYSTEM_DESCRIPTION = 1013,
  IDC_LIST_GUIDANCE_OTHER = 1033,  // guidance in connect modes other than 0; lies on 1034
  IDC_LIST_GUIDANCE_PLAIN = 1034,  // guidance in connect mode 0
  IDC_LIST_CONNECTIONS = 1357,
  IDC_LIST_ADD = 1358,
  IDC_LIST_REMOVE = 1359,
  IDC_LIST_CONFIGURE = 1360,
  IDC_LIST_HELP = 9,
};

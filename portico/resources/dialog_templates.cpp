// The templates of the Setup, Advanced Setup, Trouble Shooting, Variables, Set User Variable and login
// dialogs. Rectangles are in dialog units; controls are listed in tab order.
#include "resources/dialog_templates.h"

#include <iterator>

#include "resources/connection_list_templates.h"
#include "resources/resource.h"

namespace portico_resources {
namespace {

// The same modal-frame style as the connection list templates, repeated here because that constant
// sits in the other file's unnamed namespace.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// ES_AUTOHSCROLL lets typed text run past the box's width. Every edit below starts from this
// style, with ES_PASSWORD or ES_NUMBER added where needed.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// Plain push buttons. Help, Cancel and the side buttons take this style, while each OK is spelled
// out with BS_DEFPUSHBUTTON.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Labels sit 2 units below their edits (9 against 7), so 8-high text lines up in a 12-high box,
// and rows step by 16. The three bottom buttons tile the row: 7+80+6 = 93, 93+80+6 = 179, and
// 179+81 = 260. That is the right edge of OK (210+50), which leaves 7 units to the width of 267.
const DialogControl kSetupControls[] = {
    {IDC_STATIC, ControlKind::Static, "Connection &Name", SS_LEFT, 7, 9, 70, 8},
    {IDC_SETUP_NAME, ControlKind::Edit, "", kEdit, 80, 7, 120, 12},
    {IDC_STATIC, ControlKind::Static, "&Server Name", SS_LEFT, 7, 25, 70, 8},
    {IDC_SETUP_SERVER, ControlKind::Edit, "", kEdit, 80, 23, 120, 12},
    {IDC_STATIC, ControlKind::Static, "&User Name", SS_LEFT, 7, 41, 70, 8},
    {IDC_SETUP_USER, ControlKind::Edit, "", kEdit, 80, 39, 120, 12},
    {IDC_STATIC, ControlKind::Static, "&Password", SS_LEFT, 7, 57, 70, 8},
    {IDC_SETUP_PASSWORD, ControlKind::Edit, "", kEdit | ES_PASSWORD, 80, 55, 120, 12},
    {IDC_STATIC, ControlKind::Static, "&Confirm Password", SS_LEFT, 7, 73, 70, 8},
    {IDC_SETUP_CONFIRM, ControlKind::Edit, "", kEdit | ES_PASSWORD, 80, 71, 120, 12},
    {IDC_SETUP_SCHEDULER, ControlKind::CheckBox, "Sc&heduler Server", BS_AUTOCHECKBOX | WS_TABSTOP, 80, 89, 120, 10},
    {IDC_SETUP_ADVANCED, ControlKind::PushButton, "&Advanced Setup...", kButton, 7, 107, 80, 14},
    {IDC_SETUP_TROUBLE_SHOOTING, ControlKind::PushButton, "&Trouble Shooting...", kButton, 93, 107, 80, 14},
    {IDC_SETUP_VARIABLES, ControlKind::PushButton, "Set &Variables...", kButton, 179, 107, 81, 14},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 210, 24, 50, 14},
    {IDC_SETUP_HELP, ControlKind::PushButton, "&Help", kButton, 210, 41, 50, 14},
};

// Labels are 50 wide and edits start at 60. The buttons end at 188+50 = 238 of a width of 245. The
// Service label has no & key, so only Port Number and Path Name have mnemonics.
const DialogControl kAdvancedSetupControls[] = {
    {IDC_STATIC, ControlKind::Static, "Port &Number", SS_LEFT, 7, 9, 50, 8},
    {IDC_ADVANCED_PORT, ControlKind::Edit, "", kEdit, 60, 7, 120, 12},
    {IDC_STATIC, ControlKind::Static, "Service", SS_LEFT, 7, 25, 50, 8},
    {IDC_ADVANCED_SERVICE, ControlKind::Edit, "", kEdit, 60, 23, 120, 12},
    {IDC_STATIC, ControlKind::Static, "P&ath Name", SS_LEFT, 7, 41, 50, 8},
    {IDC_ADVANCED_PATH, ControlKind::Edit, "", kEdit, 60, 39, 120, 12},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 188, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 188, 24, 50, 14},
    {IDC_ADVANCED_HELP, ControlKind::PushButton, "&Help", kButton, 188, 41, 50, 14},
};

// ES_NUMBER limits the two level boxes to digits. Each Disable/Enable pair is an auto radio group:
// WS_GROUP on Disable opens it, and WS_GROUP on the next group box, or on OK for the last pair,
// closes it. Clicking one button therefore clears only its partner. Only Disable has WS_TABSTOP,
// so Tab enters each pair once and the arrow keys move within it. Group boxes step 30 (42, 72,
// 102), and the last one ends at 128 of a height of 135.
const DialogControl kTroubleShootingControls[] = {
    {IDC_STATIC, ControlKind::Static, "Sel&Test Level", SS_LEFT, 7, 9, 60, 8},
    {IDC_TROUBLE_SELTEST, ControlKind::Edit, "", kEdit | ES_NUMBER, 70, 7, 40, 12},
    {IDC_STATIC, ControlKind::Static, "De&bug Level", SS_LEFT, 7, 25, 60, 8},
    {IDC_TROUBLE_DEBUG, ControlKind::Edit, "", kEdit | ES_NUMBER, 70, 23, 40, 12},
    {IDC_TROUBLE_IPC_CLIENT_GROUP, ControlKind::GroupBox, "IPC Client Debug", BS_GROUPBOX, 7, 42, 150, 26},
    {IDC_TROUBLE_IPC_CLIENT_OFF, ControlKind::RadioButton, "Disable", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     14, 53, 60, 10},
    {IDC_TROUBLE_IPC_CLIENT_ON, ControlKind::RadioButton, "Enable", BS_AUTORADIOBUTTON, 84, 53, 60, 10},
    {IDC_TROUBLE_IPC_SERVER_GROUP, ControlKind::GroupBox, "IPC Server Debug", BS_GROUPBOX | WS_GROUP, 7, 72, 150,
     26},
    {IDC_TROUBLE_IPC_SERVER_OFF, ControlKind::RadioButton, "Disable", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     14, 83, 60, 10},
    {IDC_TROUBLE_IPC_SERVER_ON, ControlKind::RadioButton, "Enable", BS_AUTORADIOBUTTON, 84, 83, 60, 10},
    {IDC_TROUBLE_DSP_GROUP, ControlKind::GroupBox, "DSP Debug", BS_GROUPBOX | WS_GROUP, 7, 102, 150, 26},
    {IDC_TROUBLE_DSP_OFF, ControlKind::RadioButton, "Disable", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 113,
     60, 10},
    {IDC_TROUBLE_DSP_ON, ControlKind::RadioButton, "Enable", BS_AUTORADIOBUTTON, 84, 113, 60, 10},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 166, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 166, 24, 50, 14},
    {IDC_TROUBLE_HELP, ControlKind::PushButton, "&Help", kButton, 166, 41, 50, 14},
};

// The Save Values box and its No/Yes buttons start with TS_HIDDEN. WS_GROUP on No opens the radio
// group, and WS_GROUP on the Show Default Variable Names check box ends it, so Yes and No clear
// only each other. The Description group ends at 156+62 = 218 of a height of 225.
const DialogControl kVariablesControls[] = {
    {IDC_STATIC, ControlKind::Static, "&User Variables:", SS_LEFT, 7, 7, 100, 8},
    {IDC_VARIABLES_LIST, ControlKind::ListView, "",
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 17, 226, 98},
    {IDC_VARIABLES_ADD, ControlKind::PushButton, "&Add", kButton, 7, 120, 50, 14},
    {IDC_VARIABLES_REMOVE, ControlKind::PushButton, "&Remove", kButton, 62, 120, 50, 14},
    {IDC_VARIABLES_EDIT, ControlKind::PushButton, "&Edit", kButton, 117, 120, 50, 14},
    {IDC_VARIABLES_SAVE_GROUP, ControlKind::GroupBox, "Save Values", BS_GROUPBOX | TS_HIDDEN, 172, 116, 61, 32},
    {IDC_VARIABLES_SAVE_NO, ControlKind::RadioButton, "&No", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | TS_HIDDEN,
     177, 130, 26, 10},
    {IDC_VARIABLES_SAVE_YES, ControlKind::RadioButton, "&Yes", BS_AUTORADIOBUTTON | TS_HIDDEN, 205, 130, 26, 10},
    {IDC_VARIABLES_SHOW_DEFAULTS, ControlKind::CheckBox, "&Show Default Variable Names",
     BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 7, 140, 150, 10},
    {IDC_STATIC, ControlKind::GroupBox, "Description", BS_GROUPBOX, 7, 156, 286, 62},
    {IDC_STATIC, ControlKind::Static,
     "Upon connecting to the Trelio Zentrix, the current server variables are automatically applied. You have "
     "the option of overriding any variable or adding new variables for this server connection.",
     SS_LEFT, 14, 168, 272, 26},
    {IDC_STATIC, ControlKind::Static,
     "For a list of the default variable names, enable the 'Show Default Variable Name' option.", SS_LEFT, 14, 197,
     272, 16},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 240, 17, 53, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 240, 34, 53, 14},
    {IDC_VARIABLES_HELP, ControlKind::PushButton, "&Help", kButton, 240, 51, 53, 14},
};

// Three label-and-edit rows at 16-unit steps. The buttons end at 203+50 = 253 of a width of 260.
const DialogControl kSetUserVariableControls[] = {
    {IDC_STATIC, ControlKind::Static, "&Variable Name", SS_LEFT, 7, 9, 55, 8},
    {IDC_SETVAR_NAME, ControlKind::Edit, "", kEdit, 65, 7, 130, 12},
    {IDC_STATIC, ControlKind::Static, "&Description", SS_LEFT, 7, 25, 55, 8},
    {IDC_SETVAR_DESCRIPTION, ControlKind::Edit, "", kEdit, 65, 23, 130, 12},
    {IDC_STATIC, ControlKind::Static, "Va&lue", SS_LEFT, 7, 41, 55, 8},
    {IDC_SETVAR_VALUE, ControlKind::Edit, "", kEdit, 65, 39, 130, 12},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 203, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 203, 24, 50, 14},
    {IDC_SETVAR_HELP, ControlKind::PushButton, "&Help", kButton, 203, 41, 50, 14},
};

// Two group boxes frame the fields, so labels start at x 14 inside them. The last login field ends
// at 66+12 = 78, inside the first box, which ends at 7+78 = 85. The service box runs from 90 to
// 136, just above the row of buttons at 142. Help carries TS_HIDDEN, and OK ends at 264 of a width
// of 271.
const DialogControl kLoginControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, "Login Information", BS_GROUPBOX, 7, 7, 200, 78},
    {IDC_STATIC, ControlKind::Static, "&Server Name", SS_LEFT, 14, 20, 74, 8},
    {IDC_LOGIN_SERVER, ControlKind::Edit, "", kEdit, 90, 18, 110, 12},
    {IDC_STATIC, ControlKind::Static, "&User Name", SS_LEFT, 14, 36, 74, 8},
    {IDC_LOGIN_USER, ControlKind::Edit, "", kEdit, 90, 34, 110, 12},
    {IDC_STATIC, ControlKind::Static, "&Password", SS_LEFT, 14, 52, 74, 8},
    {IDC_LOGIN_PASSWORD, ControlKind::Edit, "", kEdit | ES_PASSWORD, 90, 50, 110, 12},
    {IDC_STATIC, ControlKind::Static, "&Command File Name", SS_LEFT, 14, 68, 74, 8},
    {IDC_LOGIN_COMMAND_FILE, ControlKind::Edit, "", kEdit, 90, 66, 110, 12},
    {IDC_STATIC, ControlKind::GroupBox, "Service Parameters", BS_GROUPBOX, 7, 90, 200, 46},
    {IDC_STATIC, ControlKind::Static, "Port &Number", SS_LEFT, 14, 103, 74, 8},
    {IDC_LOGIN_PORT, ControlKind::Edit, "", kEdit, 90, 101, 110, 12},
    {IDC_STATIC, ControlKind::Static, "Trelio &Zentrix", SS_LEFT, 14, 119, 74, 8},
    {IDC_LOGIN_SERVICE, ControlKind::Edit, "", kEdit, 90, 117, 110, 12},
    {IDC_LOGIN_VARIABLES, ControlKind::PushButton, "Set &Variables...", kButton, 7, 142, 80, 14},
    {IDC_LOGIN_TROUBLE_SHOOTING, ControlKind::PushButton, "&Trouble Shooting...", kButton, 93, 142, 80, 14},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 214, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 214, 24, 50, 14},
    {IDC_LOGIN_HELP, ControlKind::PushButton, "&Help", kButton | TS_HIDDEN, 214, 41, 50, 14},
};

// Uses the same IDC_LOGIN_* numbers as the login template for its three fields and Help, in a
// smaller box. OK ends at 173+50 = 223 of a width of 230, and Help ends at 41+14 = 55 of a height
// of 60.
const DialogControl kLoginPromptControls[] = {
    {IDC_STATIC, ControlKind::Static, "&Server Name", SS_LEFT, 7, 9, 55, 8},
    {IDC_LOGIN_SERVER, ControlKind::Edit, "", kEdit, 65, 7, 100, 12},
    {IDC_STATIC, ControlKind::Static, "&User Name", SS_LEFT, 7, 25, 55, 8},
    {IDC_LOGIN_USER, ControlKind::Edit, "", kEdit, 65, 23, 100, 12},
    {IDC_STATIC, ControlKind::Static, "&Password", SS_LEFT, 7, 41, 55, 8},
    {IDC_LOGIN_PASSWORD, ControlKind::Edit, "", kEdit | ES_PASSWORD, 65, 39, 100, 12},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 173, 7, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "&Cancel", kButton, 173, 24, 50, 14},
    {IDC_LOGIN_HELP, ControlKind::PushButton, "&Help", kButton | TS_HIDDEN, 173, 41, 50, 14},
};

}  // namespace

// All nine templates sit in one table: the seven above, then copies of the connection list and
// setup program templates. module.cpp hands this table to the module state.
const DialogTemplate kDialogTemplates[] = {
    {IDD_LOGIN_PROMPT, nullptr, "Server Connect - ", 230, 60, kDialogStyle, kLoginPromptControls,
     std::size(kLoginPromptControls)},
    {IDD_VARIABLES, nullptr, "Trelio Zentrix Variables", 300, 225, kDialogStyle, kVariablesControls,
     std::size(kVariablesControls)},
    {IDD_SET_USER_VARIABLE, nullptr, "Set User Variable", 260, 60, kDialogStyle, kSetUserVariableControls,
     std::size(kSetUserVariableControls)},
    {IDD_ADVANCED_SETUP, nullptr, "Trelio Zentrix Advanced Setup", 245, 60, kDialogStyle, kAdvancedSetupControls,
     std::size(kAdvancedSetupControls)},
    {IDD_TROUBLE_SHOOTING, nullptr, "Trelio Zentrix Trouble Shooting Options", 223, 135, kDialogStyle,
     kTroubleShootingControls, std::size(kTroubleShootingControls)},
    {IDD_SETUP, nullptr, "Trelio Zentrix Setup", 267, 128, kDialogStyle, kSetupControls, std::size(kSetupControls)},
    {IDD_LOGIN, nullptr, "Server Connect - ", 271, 163, kDialogStyle, kLoginControls, std::size(kLoginControls)},
    kConnectionListTemplate,
    kInstallShieldConnectTemplate,
};
// The count is taken here, where the array's size is known. The header declares the array without
// a bound, so other files cannot apply std::size to it.
const size_t kDialogTemplateCount = std::size(kDialogTemplates);

}  // namespace portico_resources

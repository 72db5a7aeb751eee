// The templates of the connection list (504) and of IDD_INSTALLSHIELD_CONNECT_DLG. Rectangles are in
// dialog units; controls are listed in tab order.
#include "resources/connection_list_templates.h"

#include <iterator>

#include "resources/connection_list_ids.h"

namespace portico_resources {
namespace {

// Standard Win32 window styles for a modal dialog frame with a title bar and a system menu. Both
// templates in this file use it, so they look alike.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Every plain push button in both templates takes this style. Only the default button, IDOK, is
// written out separately with BS_DEFPUSHBUTTON, so that Enter presses it.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// A report-view list that allows one selected row at a time and keeps the selection drawn when
// focus moves to the buttons. The main template adds LVS_SORTASCENDING and the setup program
// template does not.
constexpr DWORD kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;

// The User and System texts share one rectangle (14, 139, 272 by 24) inside the Description group.
// The System one starts with TS_HIDDEN, so one text occupies that place at a time.
const char kUserText[] =
    "A connection configuration stores information on how to connect to the specified server.  A User "
    "connection is visible only to you.";
const char kSystemText[] =
    "A connection configuration stores information on how to connect to the specified server.  A System "
    "connection is visible to all users on this machine.";

// Worked layout: the list ends at x 14+210 = 224 and the side buttons start at 230. Those buttons
// step 18 down (37, 55, 73), 14 high plus a 4 unit gap. The tab control ends at 7+286 = 293, which
// leaves 7 units to the dialog's width of 300. Connect, Close and Help step 17 (170, 187, 204),
// and Help ends at 218 of a height of 222.
const DialogControl kConnectionListControls[] = {
    {IDC_LIST_TABS, ControlKind::Tab, "", WS_TABSTOP, 7, 7, 286, 117},
    {IDC_STATIC, ControlKind::Static, "&Trelio Zentrix Connection Configurations:", SS_LEFT, 14, 26, 210, 8},
    {IDC_LIST_CONNECTIONS, ControlKind::ListView, "", kList | LVS_SORTASCENDING, 14, 37, 210, 80},
    {IDC_LIST_ADD, ControlKind::PushButton, "&Add", kButton, 230, 37, 56, 14},
    {IDC_LIST_REMOVE, ControlKind::PushButton, "&Remove", kButton, 230, 55, 56, 14},
    {IDC_LIST_CONFIGURE, ControlKind::PushButton, "Con&figure...", kButton, 230, 73, 56, 14},
    {IDC_STATIC, ControlKind::GroupBox, "Description", BS_GROUPBOX, 7, 128, 286, 39},
    {IDC_LIST_USER_DESCRIPTION, ControlKind::Static, kUserText, SS_LEFT, 14, 139, 272, 24},
    {IDC_LIST_SYSTEM_DESCRIPTION, ControlKind::Static, kSystemText, SS_LEFT | TS_HIDDEN, 14, 139, 272, 24},
    {IDC_LIST_GUIDANCE_PLAIN, ControlKind::Static,
     "Choose an existing Connection Name and 'Connect' or 'Configure' if necessary.  You may also 'Add' new "
     "configurations.",
     SS_LEFT, 7, 172, 222, 26},
    {IDC_LIST_GUIDANCE_OTHER, ControlKind::Static,
     "Choose an existing Connection Name and 'Configure' as necessary.  Choose 'Add' to enter a new "
     "configuration.",
     SS_LEFT | TS_HIDDEN, 7, 172, 222, 26},
    {IDC_LIST_IGNORE_VARIABLES, ControlKind::CheckBox, "&Ignore User-defined Variables",
     BS_AUTOCHECKBOX | WS_TABSTOP | TS_HIDDEN, 7, 203, 130, 10},
    {IDOK, ControlKind::PushButton, "&Connect", BS_DEFPUSHBUTTON | WS_TABSTOP, 237, 170, 56, 14},
    {IDCANCEL, ControlKind::PushButton, "Cl&ose", kButton, 237, 187, 56, 14},
    {IDC_LIST_HELP, ControlKind::PushButton, "&Help", kButton, 237, 204, 56, 14},
};

// For setup programs: the same list (not sorted), tabs and buttons, with a single OK button.
const DialogControl kInstallShieldConnectControls[] = {
    {IDC_LIST_TABS, ControlKind::Tab, "", WS_TABSTOP, 7, 7, 286, 117},
    {IDC_STATIC, ControlKind::Static, "&Trelio Zentrix Connection Configurations:", SS_LEFT, 14, 26, 210, 8},
    {IDC_LIST_CONNECTIONS, ControlKind::ListView, "", kList, 14, 37, 210, 80},
    {IDC_LIST_ADD, ControlKind::PushButton, "&Add", kButton, 230, 37, 56, 14},
    {IDC_LIST_REMOVE, ControlKind::PushButton, "&Remove", kButton, 230, 55, 56, 14},
    {IDC_LIST_CONFIGURE, ControlKind::PushButton, "Con&figure...", kButton, 230, 73, 56, 14},
    {IDC_STATIC, ControlKind::GroupBox, "Description", BS_GROUPBOX, 7, 128, 286, 39},
    {IDC_LIST_USER_DESCRIPTION, ControlKind::Static, kUserText, SS_LEFT, 14, 139, 272, 24},
    {IDC_LIST_SYSTEM_DESCRIPTION, ControlKind::Static, kSystemText, SS_LEFT | TS_HIDDEN, 14, 139, 272, 24},
    {IDC_LIST_GUIDANCE_OTHER, ControlKind::Static,
     "Choose an existing Connection Name and 'Configure' as necessary.  Choose 'Add' to create a new "
     "Connection Name.",
     SS_LEFT, 7, 172, 222, 26},
    {IDOK, ControlKind::PushButton, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 237, 172, 56, 14},
};

}  // namespace

// The fields run number, name, caption, width, height, style, controls and count. std::size keeps
// the count in step with the array when a control is added or removed.
const DialogTemplate kConnectionListTemplate{IDD_CONNECTION_LIST, nullptr, "Server Connect", 300, 222, kDialogStyle,
                                             kConnectionListControls, std::size(kConnectionListControls)};
// Number 0 with a string name, unlike 504 which has no name, so this template is known by its
// name. OK ends at 172+14 = 186 of a height of 196.
const DialogTemplate kInstallShieldConnectTemplate{
    0, IDD_INSTALLSHIELD_CONNECT_DLG, "Dialog", 300, 196, kDialogStyle, kInstallShieldConnectControls,
    std::size(kInstallShieldConnectControls)};

}  // namespace portico_resources

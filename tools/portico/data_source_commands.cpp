// portico driver, portico dsn and portico connect: the driver registration in unixODBC, the three
// data-source exports, and OmraConnect.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli.h"
#include "commands.h"
#include "dialog_commands.h"
#include "odbc/data_source_setup.h"
#include "portico/connect_info.h"
#include "portico/connection_list.h"
#include "portico/data_sources.h"

namespace portico {

const char kDriverHelp[] =
    "usage: portico driver install [--system]\n"
    "       portico driver remove [--system]\n"
    "\n"
    "install registers the driver description \"TRLODBC (English) Driver 32\" in the odbcinst.ini that\n"
    "unixODBC uses (ODBCSYSINI, ODBCINSTINI), through unixODBC's own installer, with Setup= naming\n"
    "libporticosetup.so in omra/ below libportico.so's folder. SQLConfigDataSource, and unixODBC's tools\n"
    "that call it, then add, configure and remove Portico connections with their data sources. unixODBC\n"
    "keeps its drivers for the whole machine only: --system says so explicitly, for install and remove\n"
    "alike, and changes nothing else.\n"
    "remove takes the registration away; data sources and connections stay.\n";

const char kDsnHelp[] =
    "usage: portico dsn add\n"
    "       portico dsn config NAME\n"
    "       portico dsn remove NAME\n"
    "\n"
    "Runs the data-source entry points as the ODBC installer would: add and config show the Setup dialog\n"
    "(they need a display), in the hive the installer is set to (user data sources unless ODBCSEARCH\n"
    "says otherwise); remove takes the data source and its connection away without asking.\n";

const char kConnectHelp[] =
    "usage: portico connect [--mode 0|1|2|666] [--nt-web]\n"
    "\n"
    "Shows the connection list and prints the connection chosen there (never its\n"
    "password) and the result. Modes: 0 plain, 1 setup wizard (the result is the wizard step: 1 Next,\n"
    "2 Back, 3 Cancel), 2 driver mode (only connections of the driver), 666 without login prompt.\n"
    "--nt-web lists only scheduler servers. The exit status is 0 when a connection was chosen (in\n"
    "mode 1: when the wizard went on with Next). Without a display it says so in one line and exits 1.\n";

// Installs when options.install is set and otherwise removes, so any DriverOptions without install
// takes the registration away. Each branch returns 0 on success, or prints the failure text the
// detail helper filled in and returns 1.
int run_driver(const DriverOptions &options) {
  CString failure;
  if (options.install) {
    if (!portico::detail::InstallPorticoDriver(&failure)) {
      std::fprintf(stderr, "portico: the driver could not be registered: %s\n", static_cast<const char *>(failure));
      return 1;
    }
    // The Setup path shown is computed again through PorticoSetupLibraryPath after the install
    // call returns; it is not a value that call handed back.
    std::printf("Registered \"TRLODBC (English) Driver 32\" with unixODBC: Setup=%s\n",
                static_cast<const char *>(portico::detail::PorticoSetupLibraryPath()));
    return 0;
  }
  if (!portico::detail::RemovePorticoDriver(&failure)) {
    std::fprintf(stderr, "portico: the driver could not be removed: %s\n", static_cast<const char *>(failure));
    return 1;
  }
  std::puts("Removed \"TRLODBC (English) Driver 32\" from unixODBC's drivers.");
  return 0;
}

// Dispatches on the action: Add first, then Config, and any other action falls through to Remove.
// Each entry point is called with nullptr as its first argument, and its false return becomes exit
// status 1.
int run_dsn(const DsnOptions &options) {
  if (options.action == DsnOptions::Action::Add) {
    // Zero-filled so that it holds an empty, terminated string until the add entry point writes
    // the chosen data-source name into it; it is printed only after a successful add.
    char name[PORTICO_DSN_NAME_BUFFER] = {0};
    if (!Portico_TrlODBCAddDSN(nullptr, name)) {
      std::fputs("No data source was added.\n", stderr);
      return 1;
    }
    std::printf("Added data source and connection \"%s\".\n", name);
    return 0;
  }
  // The pointer into options.name stays valid for the rest of the function, because options is a
  // const reference and its name is not changed here.
  const char *name = options.name.c_str();
  if (options.action == DsnOptions::Action::Config) {
    if (!Portico_TrlODBCConfigDSN(nullptr, name)) {
      std::fprintf(stderr, "Data source \"%s\" was not configured (no such connection, or cancelled).\n", name);
      return 1;
    }
    std::printf("Configured data source \"%s\".\n", name);
    return 0;
  }
  if (!Portico_TrlODBCRemoveDSN(nullptr, name)) {
    std::fprintf(stderr, "Data source \"%s\" was not removed.\n", name);
    return 1;
  }
  std::printf("Removed data source and connection \"%s\".\n", name);
  return 0;
}

int run_connect(const ConnectOptions &options) {
  // The display is checked before OmraConnect is called, so a run without a display prints a
  // single failure line and returns 1.
  if (std::string why = why_no_dialog(); !why.empty()) return failure("cannot show the connection list: " + why);
  CConnectInfo info;
  // The last argument is 1 only when --nt-web is given, which the help text ties to listing only
  // scheduler servers.
  int result = OmraConnect(info, "", 0, options.mode, nullptr, options.nt_web ? 1 : 0);
  // A non-empty connection name decides whether the details are printed, not the result, so the
  // fields can appear even when result is not 1.
  if (!info.m_strConnectName.IsEmpty()) {
    std::printf("connection:   %s (%s)\n", static_cast<const char *>(info.m_strConnectName),
                info.m_hHive == HKEY_LOCAL_MACHINE ? "system" : "user");
    std::printf("server:       %s\n", static_cast<const char *>(info.m_strServer));
    std::printf("user:         %s\n", static_cast<const char *>(info.m_strUser));
    // Only whether a password is present is printed, never the password itself.
    std::printf("password:     %s\n", info.m_strPassword.IsEmpty() ? "(none)" : "(set)");
    std::printf("port number:  %s\n", static_cast<const char *>(info.m_strPortNumber));
    std::printf("service:      %s\n", static_cast<const char *>(info.m_strService));
    std::printf("path:         %s\n", static_cast<const char *>(info.m_strPath));
    std::printf("protocol:     %s\n", static_cast<const char *>(info.m_strProtocol));
    if (!info.m_strServerType.IsEmpty()) std::printf("server type:  %s\n", static_cast<const char *>(info.m_strServerType));
    for (const PorticoVariable &v : info.Variables()) {
      std::printf("variable:     %s=%s\n", static_cast<const char *>(v.name), static_cast<const char *>(v.value));
    }
  } else {
    std::puts("No connection was chosen.");
  }
  std::printf("result:       %d\n", result);
  // Only result 1 gives exit status 0. For example, in wizard mode Back returns 2 and Cancel
  // returns 3, and both give exit status 1.
  return result == 1 ? 0 : 1;
}

}  // namespace portico

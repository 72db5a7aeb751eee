// unixODBC's SQLConfigDataSource, called by a C program with no window, reaches Portico through the
// setup library once the driver is registered: connections and their data sources are added,
// configured and removed together, in the hive the request names.
#include <dlfcn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "odbc/data_source_setup.h"
#include "omraplatform/registry.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "resources/resource.h"
#include "scripted_ui.h"
#include "test_support.h"

namespace {

// Driver description passed to the installer. It must match the section that InstallPorticoDriver
// writes into odbcinst.ini.
const char kDriver[] = "TRLODBC (English) Driver 32";
const char kStore[] = PORTICO_CONNECTION_STORE;

struct Outcome {
  int status;
  std::string output;
};

// Runs a shell command with stderr merged into stdout and gathers the output in 256-byte chunks.
// The status is the exit code, or -1 when the process did not exit normally. The pointer is
// released before pclose so the unique_ptr deleter does not close the stream a second time.
Outcome run(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  Outcome result{-1, ""};
  std::array<char, 256> chunk{};
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) result.output += chunk.data();
  int status = pclose(pipe.release());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The driver description and the attribute list are each wrapped in single quotes, so the spaces
// in "TRLODBC (English) Driver 32" and in keys such as "user password" stay within one argument.
Outcome config(const std::string &request, const std::string &attributes) {
  return run(std::string(CONFIG_DATA_SOURCE_PROGRAM) + " " + request + " '" + kDriver + "' '" + attributes + "'");
}

// odbcinst -q -s lists data-source sections: -l lists the system ones and -h the user ones.
std::string sources(bool system) { return run(std::string("odbcinst -q -s ") + (system ? "-l" : "-h")).output; }

std::string field(HKEY hive, const char *name, int which) {
  StoredConnection stored;
  if (!ReadStoredConnection(hive, kStore, name, &stored)) return "<none>";
  return static_cast<const char *>(stored.text[which]);
}

class SetupLibrary : public omra::test::ScriptedUi {
 protected:
  // Opening odbc.ini in append mode creates it empty without truncating it; unixODBC writes system
  // data sources only when that file exists. Registering the driver then gives the installer a
  // Setup library to call.
  void SetUp() override {
    std::fclose(std::fopen((omra::test::temp_dir() + "/odbc.ini").c_str(), "a"));
    CString error;
    ASSERT_EQ(portico::detail::InstallPorticoDriver(&error), 1) << static_cast<const char *>(error);
  }
};

TEST_F(SetupLibrary, TheDriverRegistrationNamesTheSetupLibrary) {
  std::string drivers = omra::test::read_file(omra::test::temp_dir() + "/odbcinst.ini");
  EXPECT_NE(drivers.find("[TRLODBC (English) Driver 32]"), std::string::npos) << drivers;
  EXPECT_NE(drivers.find("Setup=" + std::string(portico::detail::PorticoSetupLibraryPath())), std::string::npos)
      << drivers;
  CString error;
  // After the driver is removed, odbcinst.ini keeps no trace of it, and the config call below must
  // fail.
  EXPECT_EQ(portico::detail::RemovePorticoDriver(&error), 1) << static_cast<const char *>(error);
  drivers = omra::test::read_file(omra::test::temp_dir() + "/odbcinst.ini");
  EXPECT_EQ(drivers.find("TRLODBC"), std::string::npos) << drivers;
  // Without the registration the installer finds no setup library.
  EXPECT_NE(config("add", "DSN=Orders;server=db1").status, 0);
}

TEST_F(SetupLibrary, AddConfigureRemoveFromAttributes) {
  // Keys map to stored fields with their values kept as given, "#4000" included. Service is not
  // supplied, so the check below expects it filled with "ntrxsrv".
  Outcome added = config("add", "DSN=Orders;server=db1;user=bob;user password=pw;port number=#4000;debug_lvl=3");
  ASSERT_EQ(added.status, 0) << added.output;
  EXPECT_NE(sources(false).find("[Orders]"), std::string::npos);
  EXPECT_EQ(sources(true).find("[Orders]"), std::string::npos);
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_SERVER), "db1");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_USER), "bob");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_PASSWORD), "pw");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_PORT_NUMBER), "#4000");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_SERVICE), "ntrxsrv");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_DEBUG_LEVEL), "3");
  EXPECT_EQ(field(HKEY_LOCAL_MACHINE, "Orders", PORTICO_FIELD_SERVER), "<none>");

  // Adding it again is refused, with the reason.
  Outcome again = config("add", "DSN=Orders;server=db9");
  // The second add fails and the first server value is still stored, so a refused add changes
  // nothing.
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_SERVER), "db1");

  // A configure request changes only the attributes it names: server becomes db2 and user stays
  // bob.
  Outcome configured = config("config", "DSN=Orders;server=db2");
  ASSERT_EQ(configured.status, 0) << configured.output;
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_SERVER), "db2");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_USER), "bob");
  EXPECT_NE(sources(false).find("[Orders]"), std::string::npos);

  // An unknown key fails the whole request, and the message reaches stderr through
  // SQLInstallerError.
  Outcome unknown = config("config", "DSN=Orders;colour=blue");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.output.find("Unknown attribute: colour"), std::string::npos) << unknown.output;

  Outcome removed = config("remove", "DSN=Orders");
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(sources(false).find("[Orders]"), std::string::npos);
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Orders", PORTICO_FIELD_SERVER), "<none>");
  // After the remove, the user odbc.ini holds no leftover "@@@" probe entry.
  EXPECT_EQ(omra::test::read_file(std::getenv("ODBCINI")).find("@@@"), std::string::npos);
}

// The sys requests work in the machine hive and the system odbc.ini only, leaving the user side
// empty.
TEST_F(SetupLibrary, SystemRequestsWorkInTheMachineHive) {
  Outcome added = config("addsys", "DSN=Shared;server=db1");
  ASSERT_EQ(added.status, 0) << added.output;
  EXPECT_NE(sources(true).find("[Shared]"), std::string::npos);
  EXPECT_EQ(sources(false).find("[Shared]"), std::string::npos);
  EXPECT_EQ(field(HKEY_LOCAL_MACHINE, "Shared", PORTICO_FIELD_SERVER), "db1");
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Shared", PORTICO_FIELD_SERVER), "<none>");
  ASSERT_EQ(config("configsys", "DSN=Shared;path=/dict").status, 0);
  EXPECT_EQ(field(HKEY_LOCAL_MACHINE, "Shared", PORTICO_FIELD_PATH), "/dict");
  ASSERT_EQ(config("removesys", "DSN=Shared").status, 0);
  EXPECT_EQ(sources(true).find("[Shared]"), std::string::npos);
  EXPECT_EQ(field(HKEY_LOCAL_MACHINE, "Shared", PORTICO_FIELD_SERVER), "<none>");
  std::string files = omra::test::read_file(omra::test::temp_dir() + "/odbc.ini");
  EXPECT_EQ(files.find("@@@"), std::string::npos);
}

TEST_F(SetupLibrary, WithAWindowTheSetupDialogIsShown) {
  // Switches to Portico's module state for this scope so the dialog uses Portico's resources.
  AFX_MANAGE_STATE(PorticoGetModuleState());
  // The setup library is loaded directly so ConfigDSN can be called with a window, without the
  // installer in between.
  void *library = dlopen(portico::detail::PorticoSetupLibraryPath(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using ConfigDsn = int (*)(void *, unsigned short, const char *, const char *);
  auto config_dsn = reinterpret_cast<ConfigDsn>(dlsym(library, "ConfigDSN"));
  ASSERT_NE(config_dsn, nullptr);
  // ConfigDSN only tests the window pointer against null, so the address of a local int is enough.
  int window = 0;  // any window: only whether there is one counts
  ui.Type(IDC_SETUP_NAME, "Windowed").Type(IDC_SETUP_SERVER, "db5").Click(IDOK);
  // Request 1 adds a data source. With a window the name typed in the dialog wins over
  // DSN=ignored. The explicit "\0" plus the literal's own terminator end the list with two null
  // bytes.
  EXPECT_EQ(config_dsn(&window, 1, kDriver, "DSN=ignored\0"), 1);
  EXPECT_NE(sources(false).find("[Windowed]"), std::string::npos);
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Windowed", PORTICO_FIELD_SERVER), "db5");
  ui.Inspect([](const omra::DialogView &v) { EXPECT_EQ(v.Text(IDC_SETUP_NAME), "Windowed"); })
      .Type(IDC_SETUP_SERVER, "db6")
      .Click(IDOK);
  // Request 2 configures: the dialog opens filled in from the stored "Windowed" connection.
  EXPECT_EQ(config_dsn(&window, 2, kDriver, "DSN=Windowed\0"), 1);
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Windowed", PORTICO_FIELD_SERVER), "db6");
  // Request 3 removes without any scripted dialog, and the stored connection disappears.
  EXPECT_EQ(config_dsn(&window, 3, kDriver, "DSN=Windowed\0"), 1);
  EXPECT_EQ(field(HKEY_CURRENT_USER, "Windowed", PORTICO_FIELD_SERVER), "<none>");
  dlclose(library);
}

}  // namespace

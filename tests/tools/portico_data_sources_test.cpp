// portico driver, dsn and connect run as a user runs them, and a C program calling unixODBC's
// SQLConfigDataSource after "portico driver install": portico list and odbcinst agree at each step.
#include <gtest/gtest.h>

#include <string>

#include "shell_run.h"
#include "test_support.h"

using omra::test::Outcome;
using omra::test::shell_run;

namespace {

// Runs portico with the given words, folding standard error into the output and giving it an empty
// standard input so that no prompt can wait for an answer. PORTICO_PATH is joined to the quote
// literals by adjacent string-literal concatenation.
Outcome portico(const std::string &words) { return shell_run("'" PORTICO_PATH "' " + words + " 2>&1 </dev/null"); }

// The request is add, config or remove, and it always targets the driver name that portico
// installs. The attributes pass as one single-quoted shell word, separated by semicolons as in
// DSN=Orders;server=db1.example.
Outcome config(const std::string &request, const std::string &attributes) {
  return shell_run("'" CONFIG_DATA_SOURCE_PATH "' " + request + " 'TRLODBC (English) Driver 32' '" + attributes +
                   "' 2>&1");
}

// Lists the data sources as odbcinst reports them, a check on portico list that does not go
// through portico's own reading.
std::string user_sources() { return shell_run("odbcinst -q -s -h 2>&1").output; }

// A plain substring test: "Orders" would also match "Orders2", so the checks rely on names that do
// not overlap. The odbcinst checks add the brackets of a section header.
bool listed(const std::string &list, const std::string &name) { return list.find(name) != std::string::npos; }

TEST(PorticoDataSources, SqlConfigDataSourceAfterDriverInstallAgreesWithPortico) {
  // Opening in append mode creates odbc.ini empty when it is absent and leaves an existing one
  // untouched, so the file exists in the temporary directory before the install and the first add.
  std::fclose(std::fopen((omra::test::temp_dir() + "/odbc.ini").c_str(), "a"));
  Outcome installed = portico("driver install");
  ASSERT_EQ(installed.status, 0) << installed.output;
  // The install output must name the setup library, and odbcinst must then list the driver's
  // section under its exact bracketed name.
  EXPECT_NE(installed.output.find("libporticosetup.so"), std::string::npos) << installed.output;
  EXPECT_NE(shell_run("odbcinst -q -d 2>&1").output.find("[TRLODBC (English) Driver 32]"), std::string::npos);

  Outcome added = config("add", "DSN=Orders;server=db1.example;user=bob");
  ASSERT_EQ(added.status, 0) << added.output;
  std::string list = portico("list").output;
  EXPECT_TRUE(listed(list, "Orders")) << list;
  EXPECT_TRUE(listed(list, "db1.example")) << list;
  EXPECT_TRUE(listed(user_sources(), "[Orders]"));

  // A config request carrying only the server must change that attribute and keep the others, so
  // bob, given at add, must still be listed.
  Outcome configured = config("config", "DSN=Orders;server=db2.example");
  ASSERT_EQ(configured.status, 0) << configured.output;
  list = portico("list").output;
  EXPECT_TRUE(listed(list, "db2.example")) << list;
  EXPECT_TRUE(listed(list, "bob")) << list;
  EXPECT_TRUE(listed(user_sources(), "[Orders]"));

  Outcome removed = config("remove", "DSN=Orders");
  ASSERT_EQ(removed.status, 0) << removed.output;
  // The exact empty message means no other connection may exist at this point of the test.
  EXPECT_EQ(portico("list").output, "No connections.\n");
  EXPECT_FALSE(listed(user_sources(), "[Orders]"));

  // portico dsn remove takes away what SQLConfigDataSource added.
  ASSERT_EQ(config("add", "DSN=Second;server=db3").status, 0);
  Outcome dsn_removed = portico("dsn remove Second");
  EXPECT_EQ(dsn_removed.status, 0) << dsn_removed.output;
  EXPECT_EQ(portico("list").output, "No connections.\n");
  EXPECT_FALSE(listed(user_sources(), "[Second]"));
  // Removing the now absent name again exits 1, a runtime failure rather than the usage status 2.
  Outcome again = portico("dsn remove Second");
  EXPECT_EQ(again.status, 1) << again.output;

  Outcome driver_removed = portico("driver remove");
  EXPECT_EQ(driver_removed.status, 0) << driver_removed.output;
  EXPECT_EQ(shell_run("odbcinst -q -d 2>&1").output.find("TRLODBC"), std::string::npos);
  // Once the driver is gone from odbcinst, SQLConfigDataSource for that driver name fails, so
  // adding Third must exit non-zero.
  EXPECT_NE(config("add", "DSN=Third;server=db4").status, 0);
}

TEST(PorticoDataSources, DriverInstallAndRemoveTakeSystemAlike) {
  // unixODBC keeps its drivers for the whole machine: --system says so, for both actions.
  for (const char *scope : {"", " --system"}) {
    // scope is appended as written, so the first pass runs the plain commands and the second adds
    // " --system", leading space included.
    Outcome installed = portico(std::string("driver install") + scope);
    ASSERT_EQ(installed.status, 0) << scope << ": " << installed.output;
    EXPECT_NE(shell_run("odbcinst -q -d 2>&1").output.find("[TRLODBC (English) Driver 32]"), std::string::npos);
    Outcome removed = portico(std::string("driver remove") + scope);
    EXPECT_EQ(removed.status, 0) << scope << ": " << removed.output;
    // The message is exact and identical for both scopes.
    EXPECT_EQ(removed.output, "Removed \"TRLODBC (English) Driver 32\" from unixODBC's drivers.\n");
    EXPECT_EQ(shell_run("odbcinst -q -d 2>&1").output.find("TRLODBC"), std::string::npos) << scope;
  }
}

TEST(PorticoDataSources, MistakesAreUsageErrors) {
  for (const char *words : {"driver", "driver frobnicate", "driver remove --user", "dsn", "dsn config",
                            "dsn remove a b", "dsn add Name", "connect --mode 3", "connect --bogus"}) {
    // Each word list is incomplete or malformed. rfind(prefix, 0) returns 0 only when the output
    // begins with "portico: ".
    Outcome run = portico(words);
    EXPECT_EQ(run.status, 2) << words << ": " << run.output;
    EXPECT_EQ(run.output.rfind("portico: ", 0), 0u) << words << ": " << run.output;
  }
}

TEST(PorticoDataSources, WithoutADisplayNothingIsChosenOrAdded) {
  // No presenter can show the dialogs here: each ends as Cancel after one line on standard error.
  std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  // portico connect says so in one line instead of reporting an empty choice.
  for (const char *mode : {"", " --mode 1"}) {
    // env -u clears all three display variables, so the program finds no display whatever the test
    // machine has set.
    Outcome connect = shell_run(env + "'" PORTICO_PATH "' connect" + mode + " 2>&1 </dev/null");
    EXPECT_EQ(connect.status, 1) << connect.output;
    EXPECT_EQ(connect.output,
              "portico: cannot show the connection list: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
  }
  // dsn add with no name also exits 1, and the cancelled dialog leaves the list empty.
  Outcome add = shell_run(env + "'" PORTICO_PATH "' dsn add 2>&1 </dev/null");
  EXPECT_EQ(add.status, 1) << add.output;
  EXPECT_EQ(portico("list").output, "No connections.\n");
}

}  // namespace

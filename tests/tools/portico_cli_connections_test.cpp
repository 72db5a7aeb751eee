// The connection commands of portico (list, show, add, edit, remove, vars, test, export, import), run as
// a user runs them, against the real registry stores of the test's folder and real zentrixd servers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "json_output.h"
#include "transfer.h"
#include "omraplatform/registry.h"
#include "portico/password.h"
#include "registry_support.h"
#include "shell_run.h"
#include "test_support.h"
#include "zentrixd_process.h"

using omra::test::Outcome;
using omra::test::ZentrixdProcess;
using portico::Json;

namespace {

// Runs portico (the build's, or the program given) with the words (already quoted for the shell), input
// on standard input and env (shell assignments or a command such as setpriv) in front; the output holds
// standard output and, unless stdout_only, standard error.
Outcome cli(const std::string &words, const std::string &input = "", const std::string &env = "",
            bool stdout_only = false, const std::string &program = PORTICO_PATH) {
  return omra::test::shell_run("printf '%s' '" + input + "' | " + env + " '" + program + "' " + words +
                               (stdout_only ? " 2>/dev/null" : " 2>&1"));
}

// The build installed into the test's folder, readable by everyone, for commands run as another user:
// the build tree may lie below a folder that only its owner can enter (a clone in a private home),
// while the installed programs find their libraries through their $ORIGIN run paths. The path of the
// installed portico, or "" when the install failed.
std::string install_for_everyone() {
  std::string prefix = omra::test::temp_dir() + "/installed";
  Outcome install = omra::test::shell_run("'" CMAKE_COMMAND "' --install '" BUILD_DIR "' --prefix '" + prefix +
                                          "' 2>&1 && chmod -R a+rX '" + prefix + "'");
  EXPECT_EQ(install.status, 0) << install.output;
  return install.status == 0 ? prefix + "/bin/portico" : "";
}

// The output as JSON, read strictly (UTF-8, nothing after the value).
Json json_of(const Outcome &run) {
  try {
    return Json::parse(run.output);
  } catch (const Json::exception &e) {
    ADD_FAILURE() << e.what() << "\n" << run.output;
    return Json();
  }
}

std::string member(const Json &object, const char *key) {
  auto v = object.find(key);
  return v != object.end() && v->is_string() ? v->get<std::string>() : "<missing>";
}

// The password that the scrambled form of an export (in hexadecimal) stands for.
std::string exported_password(const Json &connection) {
  std::string hex = member(connection, "password"), form;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) form.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return DecrptConnectPwd(form.c_str());
}

// The connection called name in an export's list.
Json exported_connection(const Json &document, const std::string &name) {
  for (const Json &c : document["connections"]) {
    if (member(c, "name") == name) return c;
  }
  ADD_FAILURE() << "no connection " << name << " in the export";
  return Json::object();
}

int lines(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

std::string user_store() { return std::getenv("OMRA_USER_REGISTRY"); }
std::string machine_store() { return std::getenv("OMRA_MACHINE_REGISTRY"); }

// A default variable of the machine, as the tool that manages them would write it.
void put_default_variable(const char *name, const char *description, const char *value) {
  std::string path = std::string("SOFTWARE\\OMRA\\Default Variables\\") + name;
  omra::test::put_sz(HKEY_LOCAL_MACHINE, path, "Description", description);
  omra::test::put_sz(HKEY_LOCAL_MACHINE, path, "Value", value);
}

// A name the machine blocks, with the variable to set instead, as the tool that manages them writes it.
void put_blocked_name(const char *name, const char *equivalent) {
  omra::test::put_sz(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\OMRA\\Block NTRX\\") + name, "Equivalent Var",
                     equivalent);
}

const std::string kSales =
    "add Sales --server db1 --user ann --port 24000 --service SVC --path /dict --var A=1 --var 'B=two words'";

}  // namespace

TEST(PorticoConnections, AddShowEditAndRemove) {
  Outcome added = cli(kSales + " --password-stdin", "s3cret\n");
  ASSERT_EQ(added.status, 0) << added.output;
  EXPECT_NE(added.output.find("Added user connection 'Sales'"), std::string::npos) << added.output;

  Outcome shown = cli("show sales");  // names compare without regard to case
  ASSERT_EQ(shown.status, 0) << shown.output;
  for (const char *text : {"Sales (user)", "db1", "ann", "#24000", "SVC", "/dict", "SOCKETS", "Password:", "set",
                           "A=1", "B=two words"}) {
    EXPECT_NE(shown.output.find(text), std::string::npos) << text << "\n" << shown.output;
  }
  EXPECT_EQ(shown.output.find("s3cret"), std::string::npos) << "a password is never printed";

  Json doc = json_of(cli("show Sales --json", "", "", true));
  EXPECT_EQ(member(doc, "server"), "db1");
  EXPECT_EQ(member(doc, "port number"), "#24000");
  EXPECT_EQ(member(doc, "hive"), "user");
  EXPECT_FALSE(doc.contains("password"));
  ASSERT_TRUE(doc.contains("password set"));
  EXPECT_TRUE(doc["password set"].get<bool>());
  ASSERT_EQ(doc["variables"].size(), 2u);

  // What edit is given replaces what is stored; everything else stays.
  Outcome edited = cli("edit Sales --server db2 --path '' --var A=9 --var C=3");
  ASSERT_EQ(edited.status, 0) << edited.output;
  doc = json_of(cli("show Sales --json", "", "", true));
  EXPECT_EQ(member(doc, "server"), "db2");
  EXPECT_EQ(member(doc, "user"), "ann");
  EXPECT_EQ(member(doc, "path"), "");
  EXPECT_EQ(member(doc, "service"), "SVC");
  EXPECT_TRUE(doc["password set"].get<bool>());
  const Json &variables = doc["variables"];
  ASSERT_EQ(variables.size(), 3u);
  EXPECT_EQ(member(variables[0], "value"), "9");
  EXPECT_EQ(member(variables[2], "name"), "C");

  // An empty password line removes the password.
  ASSERT_EQ(cli("edit Sales --password-stdin", "\n").status, 0);
  EXPECT_FALSE(json_of(cli("show Sales --json", "", "", true))["password set"].get<bool>());

  Outcome removed = cli("remove Sales");
  EXPECT_EQ(removed.status, 0) << removed.output;
  Outcome gone = cli("show Sales");
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.output, "portico: no connection named 'Sales'\n");
  EXPECT_EQ(cli("remove Sales").status, 1);
}

TEST(PorticoConnections, AddTakesThePresetsOfANewConnection) {
  ASSERT_EQ(cli("add Bare --server h").status, 0);
  Json doc = json_of(cli("show Bare --json", "", "", true));
  EXPECT_EQ(member(doc, "port number"), "#23341");
  EXPECT_EQ(member(doc, "service"), "ntrxsrv");
  EXPECT_EQ(member(doc, "protocol"), "SOCKETS");
  EXPECT_FALSE(doc["password set"].get<bool>());
}

TEST(PorticoConnections, MistakesAreRefusedAndWriteNothing) {
  ASSERT_EQ(cli("add Sales --server db1").status, 0);
  struct Case {
    std::string words;
    std::string input;
    int status;
    const char *reason;
  } cases[] = {
      {"add Other", "", 2, "--server is required"},
      {"add --server h", "", 2, "a connection name is required"},
      {"add 'a\\b' --server h", "", 2, "cannot name a connection"},
      {"add Other --server h --var novalue", "", 2, "is not NAME=VALUE"},
      {"add Other --server h --var A=1 --var a=2", "", 2, "given twice"},
      {"add Other --server h --password pw", "", 2, "--password-stdin"},
      {"add Other --server h --password-stdin", std::string(25, 'p') + "\n", 1, "longer than 24"},
      {"add SALES --server h", "", 1, "exists in the user store"},
      {"edit Nobody --server h", "", 1, "no user connection named 'Nobody'"},
      {"edit Sales --system --server h", "", 1, "no system connection named 'Sales'"},
      {"show Sales --system --user", "", 2, "exclude each other"},
      {"list --json --names", "", 2, "exclude each other"},
      {"vars Sales --description d", "", 2, "exactly one --set"},
      {"vars Sales --unset Nothing", "", 1, "has no variable 'Nothing'"},
      {"import", "", 2, "a file name is required"},
      {"import missing.json", "", 1, "cannot read missing.json"},
      {"import /dev/zero", "", 1, "/dev/zero: larger than 64 MiB, the most an import reads; nothing imported"},
      // Names and values that a reader, odbc.ini or unixODBC could not find again.
      {"add 'Tr ' --server h", "", 2, "\"Tr \" cannot name a connection: it begins or ends with a blank"},
      {"add ' Sp' --server h", "", 2, "it begins or ends with a blank"},
      {"add 'ODBC Data Sources' --server h", "", 2, "unixODBC keeps this name for itself"},
      {"add default --server h", "", 2, "unixODBC keeps this name for itself"},
      {"add 'A=B' --server h", "", 2, "odbc.ini cannot keep"},
      {"add \"$(printf 'T\\tab')\" --server h", "", 2, "\"T\\tab\" cannot name a connection: it holds a control"},
      {"add Other --server \"$(printf 'h\\nmore')\"", "", 1, "server holds a control character: \"h\\nmore\""},
      {"add Other --server h --var ' V=1'", "", 2, "cannot name a variable: it begins or ends with a blank"},
      {"add Other --server h --var \"V=$(printf 'a\\nb')\"", "", 2, "the value of variable V holds a control"},
      {"edit Sales --path \"$(printf 'p\\033')\"", "", 1, "path holds a control character: \"p\\033\""},
      {"vars Sales --set \"$(printf 'V\\r')=1\"", "", 2, "\"V\\r\" cannot name a variable"},
      {"vars Sales --set V=1 --description \"$(printf 'a\\nb')\"", "", 2, "the description of variable V"},
      // What the records carrying a connection cannot hold is refused, never cut or stored to be lost.
      {"add Other --server " + std::string(101, 's'), "", 2, "--server is longer than 100 characters"},
      {"edit Sales --port " + std::string(100, '7'), "", 2, "--port is longer than 100 characters"},
      {"edit Sales --path " + std::string(1101, 'p'), "", 2, "--path is longer than 50 characters"},
      {"edit Sales --user " + std::string(51, 'u'), "", 2, "--user is longer than 50 characters"},
      {"edit Sales --var A=" + std::string(48, 'v'), "", 2, "'A' is longer than 49 characters"},
      {"vars Sales --set LEVEL=3 --description " + std::string(1100, 'd'), "", 2, "longer than 99 characters"},
  };
  std::string before = omra::test::read_file(user_store());
  for (const Case &c : cases) {
    Outcome run = cli(c.words, c.input);
    EXPECT_EQ(run.status, c.status) << c.words << ": " << run.output;
    EXPECT_EQ(lines(run.output), 1) << c.words << ": " << run.output;
    EXPECT_EQ(run.output.rfind("portico: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.words << ": " << run.output;
  }
  EXPECT_EQ(cli("export Other", "", "", true).status, 1);
  EXPECT_EQ(omra::test::read_file(user_store()), before) << "a refused command writes nothing";
}

TEST(PorticoConnections, ListShowsSystemConnectionsFirstAndFiltersByStore) {
  Outcome empty = cli("list");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.output, "No connections.\n");
  ASSERT_EQ(cli("add Mine --server u1 --user ann").status, 0);
  ASSERT_EQ(cli("add Shared --server s1 --system").status, 0);
  ASSERT_EQ(cli("add Both --server u2").status, 0);

  Outcome all = cli("list");
  ASSERT_EQ(all.status, 0) << all.output;
  size_t shared = all.output.find("Shared"), mine = all.output.find("Mine");
  ASSERT_NE(shared, std::string::npos) << all.output;
  ASSERT_NE(mine, std::string::npos) << all.output;
  EXPECT_LT(shared, mine) << all.output;

  Json users = json_of(cli("list --user --json", "", "", true));
  ASSERT_EQ(users.size(), 2u);
  for (const Json &c : users) EXPECT_EQ(member(c, "hive"), "user");
  Json systems = json_of(cli("list --system --json", "", "", true));
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(member(systems[0], "name"), "Shared");
  EXPECT_EQ(member(systems[0], "server"), "s1");

  // The names alone, in the listing's order, as shell completion reads them; a name keeps its spaces.
  ASSERT_EQ(cli("add 'My Sales' --server u3").status, 0);
  EXPECT_EQ(cli("list --names", "", "", true).output, "Shared\nBoth\nMine\nMy Sales\n");
  EXPECT_EQ(cli("list --names --system", "", "", true).output, "Shared\n");
}

TEST(PorticoConnections, VariablesAreSetRemovedAndShownWithTheDefaults) {
  put_default_variable("TZ", "time zone", "UTC");
  put_default_variable("LANG", "language", "en");
  ASSERT_EQ(cli("add Sales --server db1 --var LANG=de").status, 0);

  Outcome set = cli("vars Sales --set 'MODE=a=b' --description 'the mode'");
  ASSERT_EQ(set.status, 0) << set.output;
  Outcome listed = cli("vars Sales");
  ASSERT_EQ(listed.status, 0) << listed.output;
  // Defaults first (in the store's order, by name), the connection's own value in place of a default's,
  // then the connection's own.
  size_t tz = listed.output.find("TZ=UTC"), lang = listed.output.find("LANG=de"), mode = listed.output.find("MODE=a=b");
  ASSERT_NE(tz, std::string::npos) << listed.output;
  ASSERT_NE(lang, std::string::npos) << listed.output;
  ASSERT_NE(mode, std::string::npos) << listed.output;
  EXPECT_LT(lang, tz);
  EXPECT_LT(tz, mode);
  EXPECT_NE(listed.output.find("the mode"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("LANG=en"), std::string::npos) << listed.output;

  // A --set without --description keeps the description; --unset removes the connection's own only.
  ASSERT_EQ(cli("vars Sales --set MODE=c --unset LANG").status, 0);
  Json doc = json_of(cli("show Sales --json", "", "", true));
  const Json &own = doc["variables"];
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(member(own[0], "value"), "c");
  EXPECT_EQ(member(own[0], "description"), "the mode");
  EXPECT_NE(cli("vars Sales").output.find("LANG=en"), std::string::npos) << "the default shows again";

  // A name the machine blocks is refused, naming the variable to set instead; nothing is written.
  put_blocked_name("DATEFMT", "TRELIO_DATEFMT");
  std::string before = omra::test::read_file(user_store());
  struct Case {
    const char *words;
    const char *name;
  } cases[] = {{"vars Sales --set datefmt=iso", "datefmt"},
               {"edit Sales --var DATEFMT=iso", "DATEFMT"},
               {"add Other --server h --var DATEFMT=iso", "DATEFMT"}};
  for (const Case &c : cases) {
    Outcome blocked = cli(c.words);
    EXPECT_EQ(blocked.status, 1) << c.words;
    EXPECT_EQ(blocked.output, std::string("portico: the variable '") + c.name +
                                  "' may not be set directly on this machine; set 'TRELIO_DATEFMT' instead\n")
        << c.words;
  }
  EXPECT_EQ(omra::test::read_file(user_store()), before);
  EXPECT_EQ(cli("vars Sales --set TRELIO_DATEFMT=iso").status, 0);
}

// Another program may store a value longer than any buffer: it is read whole, hides nothing after it,
// and a later save keeps it and everything else; an export, which import would refuse, is not written.
TEST(PorticoConnections, ALongStoredValueHidesNothingAndASaveKeepsIt) {
  ASSERT_EQ(cli("add East --server e1 --user ann --password-stdin --var LEVEL=3", "pw\n").status, 0);
  const std::string key = "SOFTWARE\\OMRA\\Connection Names\\East";
  const std::string long_path(1101, 'p'), long_description(1100, 'd');
  omra::test::put_sz(HKEY_CURRENT_USER, key, "path", long_path);  // keeps its place before the password
  omra::test::put_sz(HKEY_CURRENT_USER, key, "debug_lvl", "7");
  omra::test::put_sz(HKEY_CURRENT_USER, key + "\\User Variables\\LEVEL", "Description", long_description);

  auto check = [&](const char *after) {
    Json doc = json_of(cli("show East --json", "", "", true));
    EXPECT_EQ(member(doc, "path"), long_path) << after;
    EXPECT_TRUE(doc["password set"].get<bool>()) << after;
    EXPECT_EQ(doc["debug_lvl"], 7) << after;
    EXPECT_EQ(member(doc, "port number"), "#23341") << after;
    ASSERT_FALSE(doc["variables"].empty()) << after;
    const Json &level = doc["variables"][0];
    EXPECT_EQ(member(level, "name"), "LEVEL") << after;
    EXPECT_EQ(member(level, "value"), "3") << after;
    EXPECT_EQ(member(level, "description"), long_description) << after;
  };
  check("as stored");
  ASSERT_EQ(cli("edit East --server e2").status, 0);
  check("after an edit");
  ASSERT_EQ(cli("vars East --set MODE=fast").status, 0);
  check("after a variables save");

  // An export is refused rather than written in a form its own import would refuse.
  Outcome exported = cli("export --output east.json");
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.output, "portico: connection 'East' has a \"path\" longer than 50 characters, which is all a "
                             "connection carries; nothing exported\n");
  omra::test::put_sz(HKEY_CURRENT_USER, key, "path", "/short");
  exported = cli("export --output east.json");
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.output, "portico: connection 'East': the description of the variable 'LEVEL' is longer than 99 "
                             "characters, which is all a connection keeps; nothing exported\n");
  EXPECT_FALSE(omra::test::file_exists("east.json"));
}

// A variable key the store refuses to delete (it has keys of its own two levels down) is no success.
TEST(PorticoConnections, AnUnsetTheStoreRefusesIsReportedAndChangesNothing) {
  ASSERT_EQ(cli("add Sales --server db1 --var A=1").status, 0);
  const std::string variables = "SOFTWARE\\OMRA\\Connection Names\\Sales\\User Variables";
  omra::test::put_sz(HKEY_CURRENT_USER, variables + "\\X", "Value", "x");
  omra::test::put_key(HKEY_CURRENT_USER, variables + "\\X\\inner\\deeper");
  Outcome unset = cli("vars Sales --unset X");
  EXPECT_EQ(unset.status, 1) << unset.output;
  EXPECT_EQ(unset.output,
            "portico: cannot write the variables of 'Sales': access denied (no permission to write the registry "
            "store, or the key still has subkeys)\n");
  Json doc = json_of(cli("show Sales --json", "", "", true));
  const Json &own = doc["variables"];
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(member(own[0], "name"), "A");
  EXPECT_EQ(member(own[1], "name"), "X");
  EXPECT_EQ(member(own[1], "value"), "x");
}

TEST(PorticoConnections, TestLogsInThroughTheStoredConnection) {
  ZentrixdProcess server({"--account", "SVC:ann:pw1", "--reconnect", "on"});
  ASSERT_GT(server.port(), 0);
  std::string target = " --server 127.0.0.1 --port " + std::to_string(server.port()) + " --service SVC --user ann";
  ASSERT_EQ(cli("add Good" + target + " --password-stdin", "pw1\n").status, 0);
  ASSERT_EQ(cli("add Wrong" + target + " --password-stdin", "nope\n").status, 0);

  Outcome ok = cli("test Good");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("The connection test succeeded"), std::string::npos) << ok.output;
  // The server names a session port; the runtime waits 3 seconds before it reconnects, and the wait
  // is shown with the seconds counting.
  EXPECT_NE(ok.output.find("waiting for the server"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find(": 1 s"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find(": 2 s"), std::string::npos) << ok.output;

  Outcome refused = cli("test Wrong");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("The connection test failed"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("wrong password"), std::string::npos) << "the server's text: " << refused.output;
  EXPECT_EQ(refused.output.find("nope"), std::string::npos);

  server.stop();
  Outcome absent = cli("test Good");
  EXPECT_EQ(absent.status, 1) << absent.output;
  EXPECT_NE(absent.output.find("Socket endpoint cannot be created on server."), std::string::npos)
      << "the library's text: " << absent.output;
  EXPECT_EQ(cli("test Nobody").status, 1);
}

TEST(PorticoConnections, ExportAndImportMoveConnectionsToAnEmptyStore) {
  put_default_variable("TZ", "time zone", "UTC");
  ASSERT_EQ(cli(kSales + " --password-stdin", "s3cret\n").status, 0);
  ASSERT_EQ(cli("add Shared --server s1 --system --var X=1").status, 0);
  ASSERT_EQ(cli("export --output all.json").status, 0);
  std::string file = omra::test::read_file("all.json");
  EXPECT_EQ(file.find("s3cret"), std::string::npos) << "only the scrambled password is exported";
  EXPECT_EQ(file.find("TZ"), std::string::npos) << "defaults belong to the machine, not the connection";
  struct stat st;
  ASSERT_EQ(stat("all.json", &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the file is readable by its owner alone";

  std::string empty = "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/other-user.db OMRA_MACHINE_REGISTRY=" +
                      omra::test::temp_dir() + "/other-machine.db";
  Outcome imported = cli("import all.json", "", empty);
  ASSERT_EQ(imported.status, 0) << imported.output;
  EXPECT_NE(imported.output.find("2 connections imported"), std::string::npos) << imported.output;
  for (const char *name : {"Sales", "Shared"}) {
    std::string here = cli(std::string("show ") + name + " --json", "", "", true).output;
    std::string there = cli(std::string("show ") + name + " --json", "", empty, true).output;
    EXPECT_EQ(here, there) << name;
  }
  // The password came across: the copy's export carries a password that reads back the same.
  EXPECT_EQ(exported_password(exported_connection(json_of(cli("export Sales", "", empty, true)), "Sales")), "s3cret");

  // The same file again changes nothing and says so, as it does for a configuration tool run twice.
  Outcome again = cli("import all.json", "", empty);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Nothing to import: the 2 connections of all.json are already stored"),
            std::string::npos) << again.output;

  // A second import refuses to overwrite a changed connection and changes nothing; --replace overwrites.
  ASSERT_EQ(cli("edit Sales --server changed", "", empty).status, 0);
  Outcome refused = cli("import all.json", "", empty);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("exists"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("--replace"), std::string::npos) << refused.output;
  EXPECT_EQ(member(json_of(cli("show Sales --json", "", empty, true)), "server"), "changed");
  Outcome replaced = cli("import all.json --replace", "", empty);
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_EQ(member(json_of(cli("show Sales --json", "", empty, true)), "server"), "db1");

  // --user brings a system connection into the user's store; a malformed file imports nothing.
  std::string third = "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/third.db";
  ASSERT_EQ(cli("export Shared --output shared.json").status, 0);
  ASSERT_EQ(cli("import shared.json --user", "", third).status, 0);
  EXPECT_EQ(member(json_of(cli("show Shared --json", "", third, true)), "hive"), "user");
  std::ofstream("broken.json") << file.substr(0, file.size() / 2);
  Outcome broken = cli("import broken.json", "", "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/fourth.db");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.output.find("nothing imported"), std::string::npos) << broken.output;
  EXPECT_FALSE(omra::test::file_exists(omra::test::temp_dir() + "/fourth.db")) << "nothing was written";

  // Standard input as the file; a variable the importing machine blocks refuses the whole file.
  std::string fifth = "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/fifth.db";
  Outcome piped = omra::test::shell_run(fifth + " '" PORTICO_PATH "' import - --user < all.json 2>&1");
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(member(json_of(cli("show Shared --json", "", fifth, true)), "server"), "s1");
  // An endless input is refused once it passes the bound, as it arrives.
  std::string endless_store = omra::test::temp_dir() + "/endless.db";
  Outcome endless = omra::test::shell_run("yes '{' | OMRA_USER_REGISTRY=" + endless_store + " '" PORTICO_PATH
                                          "' import - --user 2>&1");
  EXPECT_EQ(endless.status, 1) << endless.output;
  EXPECT_NE(endless.output.find("-: larger than 64 MiB"), std::string::npos) << endless.output;
  EXPECT_FALSE(omra::test::file_exists(endless_store)) << "nothing was written";
  put_blocked_name("X", "TRELIO_X");
  std::string sixth = "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/sixth.db";
  Outcome blocked = cli("import all.json --user", "", sixth);
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.output.find("'X' may not be set directly"), std::string::npos) << blocked.output;
  EXPECT_NE(blocked.output.find("nothing imported"), std::string::npos) << blocked.output;
  EXPECT_FALSE(omra::test::file_exists(omra::test::temp_dir() + "/sixth.db"));
}

// An import is one write: killed at any moment it leaves every connection of the file or none.
TEST(PorticoConnections, AnImportKilledAtAnyMomentLeavesAllOrNone) {
  constexpr int kCount = 1000;
  std::vector<portico::ConnectionDoc> docs(kCount);
  for (int i = 0; i < kCount; ++i) {
    docs[static_cast<size_t>(i)].name = "Conn" + std::to_string(i);
    docs[static_cast<size_t>(i)].server = "host" + std::to_string(i);
    docs[static_cast<size_t>(i)].variables = {{"A", "", "1"}, {"B", "", "2"}};
  }
  std::string text, error;
  ASSERT_TRUE(portico::export_text(docs, &text, &error)) << error;
  std::ofstream("many.json") << text;
  const std::string store = omra::test::temp_dir() + "/killed.db";
  const std::string env = "OMRA_USER_REGISTRY=" + store;
  auto listed = [&] {
    Outcome list = cli("list --user --json", "", env, true);
    return omra::test::count(list.output, "\"name\"");
  };
  // The first kills come early in the import, the last ones late or after it.
  int none = 0, all = 0;
  for (int delay_ms : {50, 200, 500, 1000, 3000}) {
    SCOPED_TRACE(delay_ms);
    Outcome run = omra::test::shell_run(env + " '" PORTICO_PATH "' import many.json >/dev/null 2>&1 & pid=$!; sleep " +
                                        std::to_string(delay_ms / 1000.0) + "; kill -9 $pid 2>/dev/null; wait $pid");
    int found = listed();
    EXPECT_TRUE(found == 0 || found == kCount) << found << " connections after the kill";
    (found == 0 ? none : all) += 1;
    std::remove(store.c_str());
    std::remove((store + "-wal").c_str());
    std::remove((store + "-shm").c_str());
  }
  std::printf("killed imports: %d left nothing, %d had finished\n", none, all);
}

TEST(PorticoConnections, EveryPasswordByteSurvivesAnExportThatJsonToolsRead) {
  // Passwords of 24 bytes that hold every byte from 1 to 255 between them, but the line end that ends
  // a password on standard input.
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n') bytes.push_back(static_cast<char>(c));
  }
  std::vector<std::string> passwords;
  for (size_t at = 0; at < bytes.size(); at += 24) passwords.push_back(bytes.substr(at, 24));
  // A carriage return ends a line read from a Windows file: keep it away from a password's end.
  for (std::string &password : passwords) {
    if (password.back() == '\r') std::swap(password.back(), password.front());
  }
  for (size_t i = 0; i < passwords.size(); ++i) {
    std::ofstream("password.txt", std::ios::binary) << passwords[i] << "\n";
    Outcome added = omra::test::shell_run("'" PORTICO_PATH "' add P" + std::to_string(i) +
                                          " --server h --password-stdin < password.txt 2>&1");
    ASSERT_EQ(added.status, 0) << added.output;
  }
  ASSERT_EQ(cli("export --output all.json").status, 0);
  for (const char *reader : {"python3 -m json.tool", "jq ."}) {
    Outcome read = omra::test::shell_run("'" PORTICO_PATH "' export | " + std::string(reader) + " >/dev/null 2>&1");
    EXPECT_EQ(read.status, 0) << reader;
  }
  std::string empty = "OMRA_USER_REGISTRY=" + omra::test::temp_dir() + "/other-user.db";
  Outcome imported = cli("import all.json", "", empty);
  ASSERT_EQ(imported.status, 0) << imported.output;
  Json again = json_of(cli("export", "", empty, true));
  for (size_t i = 0; i < passwords.size(); ++i) {
    EXPECT_EQ(exported_password(exported_connection(again, "P" + std::to_string(i))), passwords[i]) << i;
  }
}

TEST(PorticoConnections, ATextThatIsNotUtf8IsShownReplacedAndNotExported) {
  // The store holds bytes; a server typed in Latin-1 is one.
  ASSERT_EQ(cli("add Cafe --server 'caf\xe9'").status, 0);
  for (const char *words : {"list --json", "show Cafe --json"}) {
    Outcome shown = omra::test::shell_run("'" PORTICO_PATH "' " + std::string(words) + " | jq -e . >/dev/null 2>&1");
    EXPECT_EQ(shown.status, 0) << words;
  }
  EXPECT_EQ(member(json_of(cli("show Cafe --json", "", "", true)), "server"), "caf\xef\xbf\xbd");
  Outcome exported = cli("export --output cafe.json");
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.output, "portico: connection 'Cafe': its \"server\" is not UTF-8 text, which an export cannot carry "
                             "unchanged; nothing exported\n");
  EXPECT_FALSE(omra::test::file_exists("cafe.json"));
}

TEST(PorticoConnections, AnExportOfThePreviousFormatImportsUnchanged) {
  // Written by portico before exports were UTF-8: the scrambled passwords' bytes raw, version 1.
  Outcome imported = cli("import '" EXPORT_V1_FIXTURE "'");
  ASSERT_EQ(imported.status, 0) << imported.output;
  EXPECT_NE(imported.output.find("4 connections imported, 0 of them replaced"), std::string::npos) << imported.output;

  Json sales = json_of(cli("show Sales --json", "", "", true));
  EXPECT_EQ(member(sales, "server"), "db1");
  EXPECT_EQ(member(sales, "port number"), "#24000");
  EXPECT_EQ(member(sales, "path"), "/dict");
  ASSERT_EQ(sales["variables"].size(), 3u);
  EXPECT_EQ(member(sales["variables"][1], "value"), "two words");
  EXPECT_EQ(member(sales["variables"][2], "value"), "x=y");
  EXPECT_EQ(member(sales["variables"][2], "description"), "the \"quoted\" mode");
  EXPECT_EQ(member(json_of(cli("show Shared --json", "", "", true)), "hive"), "system");
  EXPECT_EQ(member(json_of(cli("show B\xc3\xbcro --json", "", "", true)), "server"), "10.0.0.7");
  EXPECT_FALSE(json_of(cli("show Bare --json", "", "", true))["password set"].get<bool>());

  Json exported = json_of(cli("export", "", "", true));
  EXPECT_EQ(exported_password(exported_connection(exported, "Sales")), "s3cret");
  EXPECT_EQ(exported_password(exported_connection(exported, "Shared")), "p\xe4\x7f\xff\x80 w\xc3\xb6rd");
}

TEST(PorticoConnections, AStoreThatRefusesGivesOneLineAndLosesNothing) {
  ASSERT_EQ(cli("add Kept --server k").status, 0);
  // A corrupt user store: every command says so in one line and leaves the file as it was.
  std::string corrupt = omra::test::temp_dir() + "/corrupt.db";
  std::ofstream(corrupt) << std::string(8192, 'x');
  std::string env = "OMRA_USER_REGISTRY=" + corrupt;
  for (const char *words : {"list", "show Kept", "add New --server h", "remove Kept", "vars Kept --set A=1",
                            "export", "test Kept"}) {
    Outcome run = cli(words, "", env);
    EXPECT_EQ(run.status, 1) << words << ": " << run.output;
    EXPECT_EQ(lines(run.output), 1) << words << ": " << run.output;
    EXPECT_EQ(run.output.rfind("portico: ", 0), 0u) << words << ": " << run.output;
  }
  EXPECT_EQ(omra::test::read_file(corrupt), std::string(8192, 'x'));
  EXPECT_EQ(cli("show Kept").status, 0) << "the good store is untouched";

  // A machine store this user may not write: adding a system connection is refused in one line.
  ASSERT_EQ(cli("add Shared --server s --system").status, 0);
  std::string before = omra::test::read_file(machine_store());
  // The store and its journal files readable by everyone, writable by their owner alone; root may
  // write any file, so the commands then run as an unprivileged user.
  bool root = geteuid() == 0;
  for (const char *suffix : {"", "-wal", "-shm"}) {
    std::string file = machine_store() + suffix;
    if (omra::test::file_exists(file)) {
      ASSERT_EQ(chmod(file.c_str(), root ? 0644 : 0444), 0) << file;
    }
  }
  ASSERT_EQ(chmod(omra::test::temp_dir().c_str(), 0755), 0);
  std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  std::string program = root ? install_for_everyone() : PORTICO_PATH;
  ASSERT_FALSE(program.empty());
  for (const char *words : {"add Other --server h --system", "edit Shared --system --server x",
                            "remove Shared --system"}) {
    Outcome run = cli(words, "", as_user, false, program);
    EXPECT_EQ(run.status, 1) << words << ": " << run.output;
    EXPECT_EQ(lines(run.output), 1) << words << ": " << run.output;
    EXPECT_NE(run.output.find("system store"), std::string::npos) << words << ": " << run.output;
  }
  // Reading stays allowed, although this user could not create the store's journal files.
  Outcome listed = cli("list --system", "", as_user, false, program);
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("Shared"), std::string::npos) << listed.output;
  EXPECT_EQ(omra::test::read_file(machine_store()), before);
}

TEST(PorticoConnections, ImportRefusesAHostileFileWhole) {
  auto connection = [](const std::string &name, const std::string &server) {
    return R"({"name": ")" + name + R"(", "server": ")" + server + R"("})";
  };
  auto file = [](const std::string &connections) {
    return R"({"format": "portico-connections", "version": 1, "connections": [)" + connections + "]}";
  };
  struct Case {
    const char *what;
    std::string text;
    const char *reason;
  } cases[] = {
      // Two good connections, then a name of one blank, which the store could not keep.
      {"blank name", file(connection("One", "a") + "," + connection("Two", "b") + "," + connection(" ", "c")),
       "\" \" cannot name a connection: it begins or ends with a blank"},
      // A 16 MiB server text, which no reader of the store takes.
      {"long server", file(connection("One", "a") + "," + connection("Big", std::string(16 << 20, 'x'))),
       "has a \"server\" longer than 100 characters"},
      {"reserved name", file(connection("One", "a") + "," + connection("ODBC", "b")), "unixODBC keeps this name"},
  };
  for (const Case &c : cases) {
    std::ofstream("hostile.json") << c.text;
    Outcome run = cli("import hostile.json");
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.output.substr(0, 300);
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.what << ": " << run.output.substr(0, 300);
    EXPECT_NE(run.output.find("nothing imported"), std::string::npos) << c.what;
    EXPECT_EQ(cli("list").output, "No connections.\n") << c.what << ": the connections before it stay unwritten";
  }
  // One name in both stores of a file, both imported into the user's: the file names it twice there.
  std::ofstream("twins.json") << file(R"({"name": "Twin", "hive": "user"}, {"name": "TWIN", "hive": "system"})");
  Outcome twins = cli("import twins.json --user");
  EXPECT_EQ(twins.status, 1) << twins.output;
  EXPECT_NE(twins.output.find("connection 'TWIN' is in it twice for"), std::string::npos) << twins.output;
  EXPECT_EQ(cli("list").output, "No connections.\n");
}

TEST(PorticoConnections, OneUnreadableConnectionDoesNotHideTheOthers) {
  ASSERT_EQ(cli("add Alpha --server a").status, 0);
  ASSERT_EQ(cli("add Omega --server o").status, 0);
  // A store written by something else: one connection with a value no reader takes whole, one whose
  // server holds a line break.
  const std::string store = "SOFTWARE\\OMRA\\Connection Names\\";
  omra::test::put_sz(HKEY_CURRENT_USER, store + "Big", "server", std::string(16 << 20, 'x'));
  omra::test::put_sz(HKEY_CURRENT_USER, store + "Broken", "server", "h\nmore");

  Outcome listed = cli("list", "", "", true);
  EXPECT_EQ(listed.status, 1);
  for (const char *name : {"Alpha", "Omega", "Broken"}) {
    EXPECT_NE(listed.output.find(name), std::string::npos) << name << "\n" << listed.output;
  }
  // A control character is shown escaped: every connection stays one row of the table.
  EXPECT_NE(listed.output.find("h\\nmore"), std::string::npos) << listed.output;
  EXPECT_EQ(lines(listed.output), 4) << listed.output;
  Outcome reasons = cli("list");
  EXPECT_NE(reasons.output.find("portico: cannot read connection 'Big' of the user store"), std::string::npos)
      << reasons.output;
  EXPECT_NE(cli("list --json", "", "", true).output.find("Omega"), std::string::npos);
}

TEST(PorticoConnections, ConcurrentWritersLoseNothingAndOneAddWins) {
  ASSERT_EQ(cli("add Sales --server db1").status, 0);
  // Four processes, each setting 20 variables of one connection, one call at a time.
  std::string script = "for p in 1 2 3 4; do (for i in $(seq 1 20); do '" PORTICO_PATH
                       "' vars Sales --set P${p}_$i=$i >/dev/null 2>&1 || echo failed; done) & done; wait";
  Outcome sets = omra::test::shell_run(script);
  EXPECT_EQ(sets.output, "") << "every call succeeded";
  Json doc = json_of(cli("show Sales --json", "", "", true));
  EXPECT_EQ(doc["variables"].size(), 80u);

  // Eight processes adding the same name at once: one is told "Added", the others that it exists, and
  // the stored record is that one's whole.
  script = "for p in 1 2 3 4 5 6 7 8; do '" PORTICO_PATH "' add Same --server s$p --var V=$p 2>&1 & done; wait";
  Outcome adds = omra::test::shell_run(script);
  EXPECT_EQ(omra::test::count(adds.output, "Added user connection 'Same'"), 1) << adds.output;
  EXPECT_EQ(omra::test::count(adds.output, "exists in the user store"), 7) << adds.output;
  doc = json_of(cli("show Same --json", "", "", true));
  std::string server = member(doc, "server");
  ASSERT_EQ(doc["variables"].size(), 1u);
  EXPECT_EQ("s" + member(doc["variables"][0], "value"), server) << "one writer's server and variables";
}

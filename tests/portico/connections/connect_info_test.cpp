// CConnectInfo against real SQLite stores: comparisons, loading a connection, merging default and user
// variables, saving user variables; and Portico's string table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "omrautils/encrypt.h"
#include "portico.h"
#include "resources/resource.h"
#include "scripted_ui.h"
#include "test_support.h"

namespace {

// Tests for connection records and their variables, run against registry stores that the helpers
// below fill in. Each variable is a subkey named after it, holding "Description" and "Value"
// strings; defaults sit under PORTICO_DEFAULT_VARIABLES in HKEY_LOCAL_MACHINE, and a connection's
// own variables sit under kStore\<connection>\User Variables. Tests lay out keys with put_default
// and put_user, call LoadConnectInfoDefault, SaveUserVariables or LoadConnectionVariables, and
// compare the outcome through listed. A table-driven test checks which changes
// CompareConnectionCritical and == notice. A scripted UI fixture answers the save's error box, and
// the last test checks Portico's string table by id.
const std::string kStore = PORTICO_CONNECTION_STORE;

// Points an environment variable elsewhere for one scope and puts it back.
class ScopedEnv {
 public:
  // Records whether the variable existed and its old text before overwriting it, so the destructor
  // can tell "was unset" apart from "was empty"; the final 1 makes setenv replace an existing
  // value.
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Gives back the old text, or removes the variable if there was none, so later tests in the same
  // process see no leftover setting.
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, not a copy, so the name must outlive this object; the test passes a
  // string literal.
  const char *name_;
  bool had_;
  std::string old_;
};

// ASSERT_EQ in a void helper returns from the helper only, and the calling test goes on. The size
// counts the terminating NUL, so "abc" is written as 4 bytes.
void put_sz(HKEY hive, const std::string &path, const char *name, const std::string &data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void put_variable(HKEY hive, const std::string &key, const std::string &name, const std::string &description,
                  const std::string &value) {
  // Both strings go into one subkey named after the variable, e.g. key + "\\B" holding Description
  // and Value.
  put_sz(hive, key + "\\" + name, "Description", description);
  put_sz(hive, key + "\\" + name, "Value", value);
}

void put_default(const std::string &name, const std::string &description, const std::string &value) {
  put_variable(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES, name, description, value);
}

// For connection "Conn" and name "B" the subkey is kStore + "\\Conn\\User Variables\\B".
void put_user(HKEY hive, const std::string &connection, const std::string &name, const std::string &description,
              const std::string &value) {
  put_variable(hive, kStore + "\\" + connection + "\\User Variables", name, description, value);
}

// Flattens each variable to "name|description|value" so that a whole list is checked in one
// comparison; A with "about A" and "1" becomes "A|about A|1".
std::vector<std::string> listed(const CConnectInfo &info) {
  std::vector<std::string> out;
  for (const PorticoVariable &v : info.Variables()) {
    out.push_back(std::string(v.name) + "|" + std::string(v.description) + "|" + std::string(v.value));
  }
  return out;
}

// The baseline record: string fields and the two variables A and B are set; server type, debug
// levels and hive keep their defaults.
CConnectInfo sample() {
  CConnectInfo info;
  info.m_strConnectName = "name";
  info.m_strServer = "host";
  info.m_strUser = "user";
  info.m_strPortNumber = "#1";
  info.m_strService = "svc";
  info.m_strPassword = "pw";
  info.m_strPath = "/p";
  info.m_strProtocol = "SOCKETS";
  info.AddVariable("A", "about A", "1");
  info.AddVariable("B", "about B", "2");
  return info;
}

TEST(ConnectInfo, ComparisonsTellCriticalFieldsFromTheRest) {
  const CConnectInfo base = sample();
  // critical and equal are the expected results of CompareConnectionCritical and ==, 1 meaning the
  // same. In the table, a change of description, name, debug level or hive keeps critical at 1 but
  // breaks equality, while server (even just its case), server type, a variable's value or the
  // variable count make both 0. An encrypted copy of the same password counts as equal on both.
  struct Case {
    const char *what;
    void (*change)(CConnectInfo &);
    int critical, equal;
  } const cases[] = {
      {"nothing", [](CConnectInfo &) {}, 1, 1},
      {"description", [](CConnectInfo &i) {
         i.DeleteAllVariables();
         i.AddVariable("A", "other", "1");
         i.AddVariable("B", "about B", "2");
       }, 1, 0},
      {"name", [](CConnectInfo &i) { i.m_strConnectName = "other"; }, 1, 0},
      {"debug level", [](CConnectInfo &i) { i.m_nDebugLevel = 1; }, 1, 0},
      {"hive", [](CConnectInfo &i) { i.m_hHive = HKEY_CURRENT_USER; }, 1, 0},
      {"server", [](CConnectInfo &i) { i.m_strServer = "HOST"; }, 0, 0},
      {"server type", [](CConnectInfo &i) { i.m_strServerType = "DOVEV"; }, 0, 0},
      {"value", [](CConnectInfo &i) {
         i.DeleteAllVariables();
         i.AddVariable("A", "about A", "1");
         i.AddVariable("B", "about B", "3");
       }, 0, 0},
      {"count", [](CConnectInfo &i) { i.AddVariable("C", "", "3"); }, 0, 0},
      {"scrambled password", [](CConnectInfo &i) { CEncrypt::Encrypt("pw", &i.m_strPassword); }, 1, 1},
  };
  // Every case starts from a fresh copy of base, so changes never build up, and the critical
  // comparison is checked in both directions.
  for (const Case &c : cases) {
    CConnectInfo other = base;
    c.change(other);
    EXPECT_EQ(base.CompareConnectionCritical(other), c.critical) << c.what;
    EXPECT_EQ(other.CompareConnectionCritical(base), c.critical) << c.what;
    EXPECT_EQ(base == other, c.equal) << c.what;
    EXPECT_EQ(base != other, !c.equal) << c.what;
  }
}

TEST(ConnectInfo, FieldsLieInTheirFixedOrderVariablesFirst) {
  CConnectInfo info;
  // Fields listed in the order the test expects them to be declared; each address must lie above
  // the one before it.
  const void *fields[] = {&info.Variables(),      &info.m_strConnectName,  &info.m_strServer,
                          &info.m_strUser,        &info.m_strPortNumber,   &info.m_strService,
                          &info.m_strPassword,    &info.m_strPath,         &info.m_strProtocol,
                          &info.m_strServerType,  &info.m_nDebugLevel,     &info.m_nSelTestLevel,
                          &info.m_nDspDebug,      &info.m_nIpcClientDebug, &info.m_nIpcServerDebug,
                          &info.m_nIgnoreVars,    &info.m_hHive,           &info.m_nVarCount};
  for (size_t i = 1; i < std::size(fields); ++i) {
    EXPECT_LT(static_cast<const char *>(fields[i - 1]), static_cast<const char *>(fields[i])) << "field " << i + 1;
  }
}

TEST(ConnectInfo, AssignmentIsADeepCopyAndVariablesAreFoundByExactName) {
  // The target starts with a variable "old", so assignment must replace the list rather than add
  // to it: two variables afterwards, not three.
  CConnectInfo copy;
  copy.AddVariable("old", "", "x");
  copy = sample();
  EXPECT_EQ(copy.m_nVarCount, 2);
  EXPECT_EQ(copy.FindVariable("B"), 1);
  EXPECT_EQ(copy.FindVariable("b"), -1);
  CString name = "keep", description, value;
  // Index 2 lies past the two variables: GetVariable returns 0 and leaves the output name as it
  // was.
  EXPECT_EQ(copy.GetVariable(2, name, description, value), 0);
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(copy.GetVariable(0, name, description, value), 1);
  EXPECT_STREQ(description, "about A");
  copy.DeleteAllVariables();
  EXPECT_EQ(copy.m_nVarCount, 0);
  EXPECT_EQ(CConnectInfo(sample()).m_nVarCount, 2);
}

TEST(ConnectInfo, LoadsAConnectionWithMergedVariables) {
  OmraConnection record("host", "user", "secret", "/dict");
  record.SetConnectName("Conn");
  record.SetProtocol("SOCKETS");
  record.SetPortNumber("#23341");
  record.SetService("ntrxsrv");
  record.SetServerType("DOVEV");
  record.m_nDebugLevel = 4;
  record.m_nIpcClientDebug = 1;
  // The connection is written to HKEY_CURRENT_USER's store, while put_default below writes the
  // defaults under HKEY_LOCAL_MACHINE.
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record, PORTICO_WRITE_VALUES_ONLY),
            ERROR_SUCCESS);
  put_default("A", "default A", "d");
  put_default("B", "default B", "b");
  put_default("Empty", "nothing", "");
  put_default("Hidden", "default", "h");
  put_default("Z", "default Z", "  z  ");
  put_user(HKEY_CURRENT_USER, "Conn", "a", "user a", "lower");
  // B's user value ends in a tab and a space and is listed as "x", and Z's "  z  " as "  z":
  // trailing whitespace is cut and leading spaces are kept.
  put_user(HKEY_CURRENT_USER, "Conn", "B", "user B", "x\t ");
  put_user(HKEY_CURRENT_USER, "Conn", "Hidden", "user", "   ");
  put_user(HKEY_CURRENT_USER, "Conn", "Own", "own", "o");
  // The description is stored under a lower-case value name, and the expected "Lower||l" requires
  // that it is not read as "Description".
  put_sz(HKEY_CURRENT_USER, kStore + "\\Conn\\User Variables\\Lower", "description", "lower-case name");
  put_sz(HKEY_CURRENT_USER, kStore + "\\Conn\\User Variables\\Lower", "Value", "l");

  CConnectInfo info;
  // Preset so the check below shows that loading leaves the server type alone.
  info.m_strServerType = "kept";
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Conn", info);
  EXPECT_STREQ(info.m_strConnectName, "Conn");
  EXPECT_STREQ(info.m_strServer, "host");
  EXPECT_STREQ(info.m_strPassword, "secret");
  EXPECT_STREQ(info.m_strPortNumber, "#23341");
  EXPECT_STREQ(info.m_strServerType, "kept");  // not read
  EXPECT_EQ(info.m_nDebugLevel, 4);
  EXPECT_EQ(info.m_nIpcClientDebug, 1);
  EXPECT_EQ(info.m_hHive, HKEY_CURRENT_USER);
  // Defaults first in their order (the user's "B" in the default's place, the blank user "Hidden" hiding
  // the default, the empty default left out), then the connection's own in the registry's order; the
  // user's "a" is not the default "A".
  EXPECT_EQ(listed(info), (std::vector<std::string>{"A|default A|d", "B|user B|x", "Z|default Z|  z",
                                                     "a|user a|lower", "Lower||l", "Own|own|o"}));

  // A name that does not exist: its fields stay, the name is set, the defaults come.
  CConnectInfo missing;
  missing.m_strServer = "stays";
  // HKEY_LOCAL_MACHINE holds no "Nowhere" connection; no user variable hides "Hidden" here, so it
  // is listed with the other defaults, while the empty default is still left out.
  LoadConnectInfoDefault(HKEY_LOCAL_MACHINE, "Nowhere", missing);
  EXPECT_STREQ(missing.m_strServer, "stays");
  EXPECT_STREQ(missing.m_strConnectName, "Nowhere");
  EXPECT_EQ(listed(missing), (std::vector<std::string>{"A|default A|d", "B|default B|b", "Hidden|default|h",
                                                        "Z|default Z|  z"}));
}

TEST(ConnectInfo, SavingReplacesTheUserVariables) {
  // The old variable has a deeper subkey, so saving must remove a whole subtree and not only its
  // values.
  put_user(HKEY_LOCAL_MACHINE, "Conn", "Old", "old", "1");
  put_sz(HKEY_LOCAL_MACHINE, kStore + "\\Conn\\User Variables\\Old\\Deeper", "x", "y");
  CConnectInfo info;
  info.AddVariable("New", "new one", "2");
  info.AddVariable("Other", "", "3");
  SaveUserVariables(HKEY_LOCAL_MACHINE, "Conn", info, PORTICO_CONNECTION_STORE);
  // Saving records in info the hive it wrote to.
  EXPECT_EQ(info.m_hHive, HKEY_LOCAL_MACHINE);
  CConnectInfo loaded;
  LoadConnectionVariables(HKEY_LOCAL_MACHINE, "Conn", loaded, PORTICO_CONNECTION_STORE);
  EXPECT_EQ(listed(loaded), (std::vector<std::string>{"New|new one|2", "Other||3"}));

  // An empty list leaves an empty "User Variables" key.
  CConnectInfo empty;
  SaveUserVariables(HKEY_LOCAL_MACHINE, "Conn", empty, PORTICO_CONNECTION_STORE);
  CRegistry key;
  // OpenKey reports success as 1; the key is still there after an empty save, and its Count() is
  // 0.
  ASSERT_EQ(key.OpenKey(HKEY_LOCAL_MACHINE, (kStore + "\\Conn\\User Variables").c_str()), 1);
  EXPECT_EQ(key.Count(), 0);
}

class ConnectInfoUi : public omra::test::ScriptedUi {};

TEST_F(ConnectInfoUi, SavingToARefusingStoreShowsTheMessageAndKeepsTheStore) {
  // A file that is not a valid store, named by OMRA_USER_REGISTRY for this scope, so the write to
  // HKEY_CURRENT_USER fails.
  const std::string path = omra::test::temp_dir() + "/corrupt-user.db";
  std::ofstream(path) << "not a registry store\n";
  ScopedEnv store("OMRA_USER_REGISTRY", path);
  // The OK answer is queued before the call, since the failing save shows exactly one box with
  // only an OK button.
  ui.Answer(IDOK);
  CConnectInfo info;
  info.AddVariable("A", "", "1");
  SaveUserVariables(HKEY_CURRENT_USER, "Conn", info, PORTICO_CONNECTION_STORE);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, "Error writing to registry!");
  EXPECT_EQ(ui.MessageBoxes()[0].caption, "Portico");
  EXPECT_EQ(ui.MessageBoxes()[0].buttons, std::vector<int>{IDOK});
  // Comparing the file byte for byte with what was written shows that the failed save left it
  // untouched.
  EXPECT_EQ(omra::test::read_file(path), "not a registry store\n");
}

TEST(StringTable, HoldsEveryNumberedTextExactly) {
  // Switches to Portico's module state, so that LoadString searches Portico's resources and
  // AfxGetAppName gives its name.
  AFX_MANAGE_STATE(PorticoGetModuleState());
  struct Case {
    UINT id;
    const char *text;
  } const cases[] = {
      {61204, "Connection Name"}, {61205, "Server Name"}, {61206, "User Name"}, {61207, "Port Number"},
      {61208, "Service"}, {61209, "Pathname"}, {61210, "Protocol"}, {61227, "Variable Name"},
      {61228, "Description"}, {61229, "User Value"}, {61230, "User Connections"}, {61231, "System Connections"},
      {61232, "You must enter a value!"}, {61233, "Variable name not specified!"},
      {61235, "Save changes to User variables before continuing?"},
      {61236, "Invalid name!  Overwirte value of equivalent 'TRELIO_' variable?"},
      {61237, "Initialization variable; cannot be applied to current connection!"},
      {61238, "You must enter a user name when password is specified!"},
      {61239, "You must enter a connection name!"}, {61240, "You must enter a server name!"},
      {61241, "Server Connect"}, {61242, "Must enter user name!"}, {61243, "Must enter password!"},
      {61244, "Cannot add more user defined variables! Reached supported limit."},
      {61245, "Error writing to registry!"}, {61246, "Variable already exists!  Overwirte with this value?"},
      {61247, "Setup is not complete. If you quit the setup program now, the components you requested to "
              "add/remove will not be installed/uninstalled.\n\nYou may run setup at a later time to complete "
              "the operations.\n\nAre you sure you want to quit the setup?"},
      {61248, "Exit Setup"}, {35497, "Blank entry not allowed"}, {35513, "Password confirmation required"},
      {35514, "Unique connection name required"},
  };
  // The ASSERT stops at the first id that does not load; each text is then compared character for
  // character, line breaks included.
  for (const Case &c : cases) {
    CString text;
    ASSERT_TRUE(text.LoadString(c.id)) << c.id;
    EXPECT_STREQ(text, c.text) << c.id;
  }
  EXPECT_STREQ(AfxGetAppName(), "Portico");
}

}  // namespace

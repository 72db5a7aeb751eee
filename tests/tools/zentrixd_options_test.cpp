// zentrixd's command line and config files.
#include "options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Prepends "zentrixd" as the program name, so callers pass only options and argc counts one more
// word than given: {"--log"} becomes argc 2. The argv pointers point into the by-value copy
// `words`, which lives until parse_options returns.
bool parse(std::vector<std::string> words, zentrixd::Config *config, std::string *error) {
  words.insert(words.begin(), "zentrixd");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  return zentrixd::parse_options(static_cast<int>(argv.size()), argv.data(), config, error);
}

// The --account given before --config lands first (index 0) and the file's account second. The
// file's comment and blank lines are skipped. Only the first two colons split an account, so
// "dbi:bob:pw:with:colons" keeps "pw:with:colons" as its password.
TEST(ZentrixdOptions, CommandLineAndConfigFileCombine) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before parse reads it.
  std::ofstream("server.conf") << "# accounts\n"
                                  "account dbi:bob:pw:with:colons\n"
                                  "\n"
                                  "refused-status 1205\n"
                                  "reconnect on\n";
  zentrixd::Config config;
  std::string error;
  // Both spellings are accepted, "--port=5000" and "--port" followed by "5000"; the test mixes
  // them.
  ASSERT_TRUE(parse({"--address", "127.0.0.2", "--port=5000", "--account", "trl:alice:secret", "--config",
                     "server.conf", "--scenario", "reply-size=3000", "--server-error", "42:abc", "--log"},
                    &config, &error))
      << error;
  EXPECT_EQ(config.address, "127.0.0.2");
  EXPECT_EQ(config.port, 5000);
  ASSERT_EQ(config.accounts.size(), 2u);
  EXPECT_EQ(config.accounts[0].user, "alice");
  EXPECT_EQ(config.accounts[1].service, "dbi");
  EXPECT_EQ(config.accounts[1].password, "pw:with:colons");
  EXPECT_EQ(config.refused_status, 1205);
  EXPECT_TRUE(config.reconnect);
  EXPECT_EQ(config.scenario.name, "reply-size");
  // number(0) gives 3000 because "reply-size=3000" carried an argument; the 0 is only a fallback.
  EXPECT_EQ(config.scenario.number(0), 3000);
  // "42:abc" is split at the colon into a numeric code and its text.
  EXPECT_EQ(config.server_error_code, 42);
  EXPECT_EQ(config.server_error_text, "abc");
  EXPECT_TRUE(config.log);
}

// Each case must fail, and the whole error text must equal the reason; a prefix is not enough.
TEST(ZentrixdOptions, BadOptionsAreRefusedWithAReason) {
  // The file holds a key no option matches, so its error names both the file and the key.
  std::ofstream("unknown.conf") << "frobnicate 1\n";
  struct Case {
    std::vector<std::string> words;
    const char *reason;
  } cases[] = {
      {{"--port", "70000"}, "bad port: 70000"},
      {{"--port"}, "option --port needs a value"},
      {{"--log=1"}, "option --log takes no value"},
      {{"--account", "nouser"}, "an account is service:user:password, not nouser"},
      {{"--reconnect", "maybe"}, "reconnect is on or off"},
      {{"--frobnicate", "1"}, "unknown option --frobnicate"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--config", "missing.conf"}, "cannot read config file missing.conf"},
      {{"--config", "unknown.conf"}, "unknown option in unknown.conf: frobnicate"},
      {{"--server-error", "x"}, "server-error is CODE:TEXT"},
  };
  // A fresh Config for each case, so a case that fails halfway leaves nothing behind for the next.
  for (const Case &c : cases) {
    zentrixd::Config config;
    std::string error;
    // Streaming the first word names the failing case in the test output.
    EXPECT_FALSE(parse(c.words, &config, &error)) << c.words[0];
    EXPECT_EQ(error, c.reason);
  }
  // A scenario built with no argument: number() hands back its fallback unchanged, 200 stays 200.
  zentrixd::Scenario plain{"stop-instead", "", false};
  EXPECT_EQ(plain.number(200), 200);
}

// A config file is applied where it appears among the options, and later words override earlier
// ones. With "--port 5000" then port.conf the port ends at 6000; in the reverse order it ends at
// 5000.
TEST(ZentrixdOptions, OptionsTakeEffectInTheOrderGivenAConfigFileWhereItIsNamed) {
  std::ofstream("port.conf") << "port 6000\n";
  zentrixd::Config before, after;
  std::string error;
  ASSERT_TRUE(parse({"--port", "5000", "--config", "port.conf"}, &before, &error)) << error;
  EXPECT_EQ(before.port, 6000);
  ASSERT_TRUE(parse({"--config=port.conf", "--port=5000"}, &after, &error)) << error;
  EXPECT_EQ(after.port, 5000);
}

// Every row of the scenario table gets an argument of its own kind: "=42" for a number, "=#5001"
// for a text, none otherwise. Each value must then parse back to the row's kind and name.
TEST(ZentrixdOptions, EveryScenarioOfTheTableParsesToItsKind) {
  int count = 0;
  const zentrixd::ScenarioInfo *table = zentrixd::scenarios(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    const zentrixd::ScenarioInfo &info = table[i];
    std::string value = info.name;
    if (info.argument == zentrixd::ScenarioArgument::kNumber) value += "=42";
    if (info.argument == zentrixd::ScenarioArgument::kText) value += "=#5001";
    zentrixd::Config config;
    std::string error;
    ASSERT_TRUE(parse({"--scenario", value}, &config, &error)) << value << ": " << error;
    EXPECT_EQ(config.scenario.kind, info.kind) << value;
    EXPECT_EQ(config.scenario.name, info.name);
    // find_scenario must return the address of the very table row, not an equal copy.
    EXPECT_EQ(zentrixd::find_scenario(info.name), &info);
    // The usage text lists each scenario name indented by two spaces.
    EXPECT_NE(zentrixd::usage().find(std::string("  ") + info.name), std::string::npos) << info.name;
  }
  zentrixd::Config config;
  std::string error;
  // An explicit argument wins over the fallback: "request-first=201" makes number(200) give 201.
  ASSERT_TRUE(parse({"--scenario", "request-first=201"}, &config, &error)) << error;
  EXPECT_EQ(config.scenario.number(200), 201);
  // A trailing "=" with nothing after it counts as an argument: has_arg is true and arg is empty.
  // This differs from giving no "=" at all.
  ASSERT_TRUE(parse({"--scenario", "reconnect-text="}, &config, &error)) << error;
  EXPECT_TRUE(config.scenario.has_arg);
  EXPECT_EQ(config.scenario.arg, "");
}

// Errors are compared by prefix, since rfind(reason, 0) == 0 means the error starts with the
// reason. The long list of known scenarios therefore only has to begin as shown. After any refusal
// the scenario must still be kNone.
TEST(ZentrixdOptions, ScenarioMistakesAreRefusedWithAReason) {
  struct Case {
    const char *value;
    const char *reason;
  };
  const Case cases[] = {
      {"no-such-thing", "unknown scenario: no-such-thing (known scenarios: refuse-login, "},
      {"Echo", "unknown scenario: Echo"},
      {"", "unknown scenario: "},
      {"echo=1", "the scenario echo takes no argument"},
      {"delay=soon", "the scenario delay needs a number, not soon"},
      {"refuse-login=12x", "the scenario refuse-login needs a number, not 12x"},
      {"reply-size", "the scenario reply-size needs a number: reply-size=N"},
      {"reconnect-text", "the scenario reconnect-text needs a text: reconnect-text=TEXT"},
  };
  for (const Case &c : cases) {
    zentrixd::Config config;
    std::string error;
    EXPECT_FALSE(parse({"--scenario", c.value}, &config, &error)) << c.value;
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.value << ": " << error;
    EXPECT_EQ(config.scenario.kind, zentrixd::ScenarioKind::kNone) << c.value;
  }
}

// An accounts file is accepted only at mode 0600. Its comment and blank lines are skipped, and
// leading blanks before an account are dropped.
TEST(ZentrixdOptions, AccountsComeFromAFileOnlyItsOwnerReadsOrFromStandardInput) {
  std::ofstream("accounts") << "# service:user:password\n"
                               "trl:alice:secret\n"
                               "\n"
                               "  dbi:bob:pw:with:colons\n";
  ASSERT_EQ(chmod("accounts", 0644), 0);
  zentrixd::Config config;
  std::string error;
  EXPECT_FALSE(parse({"--accounts", "accounts"}, &config, &error));
  EXPECT_EQ(error, "the accounts file accounts may be read or changed by others (mode 0644); make it 0600");
  // A refused file adds no accounts at all.
  EXPECT_TRUE(config.accounts.empty());

  ASSERT_EQ(chmod("accounts", 0600), 0);
  // The same config is reused; it is still empty after the refusal, so exactly the file's two
  // accounts are expected.
  ASSERT_TRUE(parse({"--accounts", "accounts"}, &config, &error)) << error;
  ASSERT_EQ(config.accounts.size(), 2u);
  EXPECT_EQ(config.accounts[0].password, "secret");
  EXPECT_EQ(config.accounts[1].service, "dbi");
  EXPECT_EQ(config.accounts[1].password, "pw:with:colons");

  // "-" reads standard input; a malformed line names its place and not its text, which may be a password.
  std::istringstream input("trl:carol:pw\nnot-an-account\n");
  // std::cin reads from the string for the parse and is restored right after, before `input` goes
  // out of scope at the end of the test.
  std::streambuf *saved = std::cin.rdbuf(input.rdbuf());
  zentrixd::Config piped;
  bool parsed = parse({"--accounts", "-"}, &piped, &error);
  std::cin.rdbuf(saved);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(error, "standard input, line 2: an account is service:user:password");
  // A file that does not exist is refused as well; its message is not checked here.
  EXPECT_FALSE(parse({"--accounts", "missing"}, &piped, &error));
}

// Defaults are a 5-second login timeout and 128 connections. A timeout of 0 is accepted, while -1
// and 3601 are refused, so the timeout stays within 0..3600. The connection cap refuses 0 and
// non-numbers.
TEST(ZentrixdOptions, TheLoginTimeOutAndTheConnectionCapHaveBounds) {
  zentrixd::Config config;
  std::string error;
  EXPECT_EQ(config.login_timeout_seconds, 5);
  EXPECT_EQ(config.max_connections, 128);
  ASSERT_TRUE(parse({"--login-timeout", "0", "--max-connections=3"}, &config, &error)) << error;
  EXPECT_EQ(config.login_timeout_seconds, 0);
  EXPECT_EQ(config.max_connections, 3);
  // One config serves every failing case; only the refusal is checked, not the message.
  for (auto words : std::vector<std::vector<std::string>>{{"--login-timeout", "-1"}, {"--login-timeout", "3601"},
                                                          {"--max-connections", "0"}, {"--max-connections", "x"}}) {
    EXPECT_FALSE(parse(words, &config, &error)) << words[1];
  }
}

// --help and --version only set flags; parsing goes on after them, so the later --log still takes
// effect.
TEST(ZentrixdOptions, HelpAndVersionAreFlags) {
  zentrixd::Config config;
  std::string error;
  ASSERT_TRUE(parse({"--help", "--log"}, &config, &error)) << error;
  EXPECT_TRUE(config.help);
  EXPECT_TRUE(config.log);
  EXPECT_FALSE(config.version);
  zentrixd::Config version;
  ASSERT_TRUE(parse({"--version"}, &version, &error)) << error;
  EXPECT_TRUE(version.version);
}

}  // namespace

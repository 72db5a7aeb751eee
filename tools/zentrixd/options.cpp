// Command-line and config-file options of zentrixd.
#include "options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cli_support.h"

namespace zentrixd {
namespace {

// One row per entry of ZENTRIXD_SCENARIOS, in the same order as the ScenarioKind enumerators after
// kNone, so find_scenario, scenarios() and usage() all follow the table in options.h.
constexpr ScenarioInfo kScenarios[] = {
#define ZENTRIXD_SCENARIO_ROW(kind, name, argument, argument_name, help) \
  {ScenarioKind::kind, name, ScenarioArgument::argument, argument_name, help},
    ZENTRIXD_SCENARIOS(ZENTRIXD_SCENARIO_ROW)
#undef ZENTRIXD_SCENARIO_ROW
};
// Derived from the array's size, so a row added to the macro is counted without another change.
constexpr int kScenarioCount = static_cast<int>(sizeof kScenarios / sizeof kScenarios[0]);

// Base 10 only, and the whole text must be consumed: "12x" stops at 'x' and is refused, and "-5"
// with low 0 is out of range. The empty check refuses "", which strtol would read as 0 with end at
// the terminator. *value is left untouched on any refusal.
bool to_int(const std::string &text, long low, long high, long *value) {
  if (text.empty()) return false;
  char *end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// The names joined with ", " in table order, for the unknown-scenario message.
std::string known_scenarios() {
  std::string names;
  for (const ScenarioInfo &s : kScenarios) names += std::string(names.empty() ? "" : ", ") + s.name;
  return names;
}

// NAME or NAME=ARG, checked against the table: the name must be known and the argument of the kind the
// scenario takes.
bool parse_scenario(const std::string &value, Scenario *scenario, std::string *error) {
  // Splits at the first '=' only, so "reconnect-text=a=b" has the name reconnect-text and the
  // argument "a=b". Without '=', equals is npos and the name is the whole value.
  size_t equals = value.find('=');
  std::string name = value.substr(0, equals);
  const ScenarioInfo *info = find_scenario(name);
  if (!info) {
    *error = "unknown scenario: " + name + " (known scenarios: " + known_scenarios() + ")";
    return false;
  }
  // "delay=" counts as having an argument, an empty one; to_int refuses it for a number, while a
  // text scenario accepts it.
  bool has_arg = equals != std::string::npos;
  std::string arg = has_arg ? value.substr(equals + 1) : "";
  long number = 0;
  switch (info->argument) {
    case ScenarioArgument::kNoArgument:
      if (has_arg) {
        *error = "the scenario " + name + " takes no argument";
        return false;
      }
      break;
    case ScenarioArgument::kOptionalNumber:
    case ScenarioArgument::kNumber:
      // An optional number may be left out here; Scenario::number supplies the default later.
      if (!has_arg && info->argument == ScenarioArgument::kNumber) {
        *error = "the scenario " + name + " needs a number: " + name + "=" + info->argument_name;
        return false;
      }
      // The number is only checked here and then dropped: Scenario::number parses arg again when
      // the session needs it.
      if (has_arg && !to_int(arg, -2147483647L, 2147483647L, &number)) {
        *error = "the scenario " + name + " needs a number, not " + arg;
        return false;
      }
      break;
    case ScenarioArgument::kText:
      if (!has_arg) {
        *error = "the scenario " + name + " needs a text: " + name + "=" + info->argument_name;
        return false;
      }
      break;
  }
  *scenario = Scenario{info->name, arg, has_arg, info->kind};
  return true;
}

// Declared ahead because kOptions names read_config, and read_config looks options up in kOptions.
bool read_config(const std::string &path, Config *config, std::string *error, int depth);

// Splits at the first two colons only: "db:ann:p:w" gives service db, user ann and password "p:w".
// A password may hold colons, a service or user may not, and empty fields such as "::" are
// accepted.
bool add_account(const std::string &value, Config *config, std::string *error) {
  size_t first = value.find(':');
  size_t second = first == std::string::npos ? first : value.find(':', first + 1);
  // second is npos both when there is no colon at all and when there is only one.
  if (second == std::string::npos) {
    *error = "an account is service:user:password";
    return false;
  }
  config->accounts.push_back({value.substr(0, first), value.substr(first + 1, second - first - 1),
                              value.substr(second + 1)});
  return true;
}

// Accounts, one service:user:password a line (blank lines and lines starting with # ignored), from a
// file that no one but its owner may read or change, or from standard input ("-"): their passwords do
// not show in the process list as those of --account do.
bool read_accounts(const std::string &path, Config *config, std::string *error, int) {
  // in stays on standard input for "-"; that source skips the permission checks below.
  std::ifstream file;
  std::istream *in = &std::cin;
  if (path != "-") {
    struct stat st {};
    // stat follows symbolic links; the target must be a regular file, so a directory or a fifo is
    // refused.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = "cannot read the accounts file " + path;
      config->refused_in_file = true;
      return false;
    }
    // Any group or other bit refuses the file: mode 0640 is reported as "0640".
    if (st.st_mode & 077) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      *error = "the accounts file " + path + " may be read or changed by others (mode " + mode + "); make it 0600";
      config->refused_in_file = true;
      return false;
    }
    file.open(path);
    if (!file) {
      *error = "cannot read the accounts file " + path;
      config->refused_in_file = true;
      return false;
    }
    in = &file;
  }
  std::string line;
  // number counts every line, blank and comment lines too, so the message points at the line as
  // the file shows it.
  for (int number = 1; std::getline(*in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Only a '#' that starts the line (after blanks) marks a comment; elsewhere it belongs to the
    // account.
    if (start == std::string::npos || line[start] == '#') continue;
    // A malformed line is named by its place, not its text, which may hold a password.
    if (!add_account(line.substr(start), config, error)) {
      *error = (path == "-" ? std::string("standard input") : path) + ", line " + std::to_string(number) + ": " +
               *error;
      config->refused_in_file = true;
      return false;
    }
  }
  return true;
}

// A whole number from low to high into *out; otherwise *error = refusal.
bool ranged(const std::string &value, long low, long high, int *out, const std::string &refusal, std::string *error) {
  // The narrowing cast keeps the number because every caller's bounds lie within int.
  long number = 0;
  if (!to_int(value, low, high, &number)) {
    *error = refusal;
    return false;
  }
  *out = static_cast<int>(number);
  return true;
}

// The range -2147483647 to 2147483647 leaves out INT32_MIN.
bool to_int32(const std::string &text, int32_t *out) {
  long number = 0;
  if (!to_int(text, -2147483647L, 2147483647L, &number)) return false;
  *out = static_cast<int32_t>(number);
  return true;
}

// Every option: its name (without "--" on the command line; as a config file line's first word),
// whether it takes a value, and what it does with it. false with *error set for a bad value. depth
// counts the config files that lead to the option.
struct OptionRow {
  const char *name;
  bool takes_value;
  // depth matters only to read_config, which limits nesting; the other rows ignore it.
  bool (*apply)(const std::string &value, Config *config, std::string *error, int depth);
};

// Rows are looked up by name for config files, and parse_options declares them in this order and
// indexes its value lists by row.
const OptionRow kOptions[] = {
    {"address", true,
     [](const std::string &value, Config *config, std::string *, int) {
       // The address is not checked here; main refuses anything but a dotted IPv4 address.
       config->address = value;
       return true;
     }},
    {"port", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       // 0 lets the system pick a free port.
       return ranged(value, 0, 65535, &config->port, "bad port: " + value, error);
     }},
    {"account", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       if (add_account(value, config, error)) return true;
       *error += ", not " + value;
       return false;
     }},
    {"accounts", true, read_accounts},
    {"login-timeout", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       // 0 turns the login alarm off.
       return ranged(value, 0, 3600, &config->login_timeout_seconds,
                     "login-timeout is a number of seconds from 0 (never) to 3600, not " + value, error);
     }},
    {"max-connections", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       return ranged(value, 1, 10000, &config->max_connections,
                     "max-connections is a number from 1 to 10000, not " + value, error);
     }},
    {"config", true, read_config},
    {"refused-status", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       if (to_int32(value, &config->refused_status)) return true;
       *error = "bad refused-status: " + value;
       return false;
     }},
    {"reconnect", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       // Only the exact lowercase words are accepted.
       if (value != "on" && value != "off") {
         *error = "reconnect is on or off";
         return false;
       }
       config->reconnect = value == "on";
       return true;
     }},
    {"scenario", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       return parse_scenario(value, &config->scenario, error);
     }},
    {"server-error", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       // Splits at the first colon: "7:disk: full" gives code 7 and text "disk: full". An empty
       // text is accepted.
       size_t colon = value.find(':');
       if (colon == std::string::npos || !to_int32(value.substr(0, colon), &config->server_error_code)) {
         *error = "server-error is CODE:TEXT";
         return false;
       }
       config->server_error_text = value.substr(colon + 1);
       return true;
     }},
    {"server-version", true,
     [](const std::string &value, Config *config, std::string *, int) {
       config->server_version = value;
       return true;
     }},
    {"server-level", true,
     [](const std::string &value, Config *config, std::string *error, int) {
       if (to_int32(value, &config->server_level)) return true;
       *error = "bad server-level: " + value;
       return false;
     }},
    {"log", false,
     [](const std::string &, Config *config, std::string *, int) {
       // A flag ignores its value, so a config line "log yes" is accepted as well.
       config->log = true;
       return true;
     }},
};

// An exact, case-sensitive match on the name without "--".
const OptionRow *find_option(const std::string &name) {
  for (const OptionRow &row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

bool read_config(const std::string &path, Config *config, std::string *error, int depth) {
  // The command line reads a file at depth 0, and each file named inside adds 1, so a chain of
  // five files is read and a sixth is refused. A file that names itself stops here instead of
  // looping.
  if (depth > 4) {
    *error = "config files nest too deeply: " + path;
    config->refused_in_file = true;
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read config file " + path;
    config->refused_in_file = true;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // A '#' marks a comment only as the first non-blank character.
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    // The name runs up to the first blank. The value starts at the next non-blank and keeps its
    // inner blanks: "server-error 5:disk  full" gives "5:disk  full". Because trailing blanks are
    // gone, that search always finds a character.
    size_t space = line.find_first_of(" \t");
    std::string name = line.substr(0, space);
    // takes_value is not checked here: a bare "port" line gets "" and is refused as "bad port: ".
    std::string value = space == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", space));
    const OptionRow *option = find_option(name);
    if (!option) {
      *error = "unknown option in " + path + ": " + name;
      config->refused_in_file = true;
      return false;
    }
    // Passing depth + 1 is what lets a nested config file be counted toward the limit.
    if (!option->apply(value, config, error, depth + 1)) {
      // A bad value is named with the file it stands in; a file it names has said which it is.
      if (!config->refused_in_file) *error = path + ": " + *error;
      config->refused_in_file = true;
      return false;
    }
  }
  return true;
}

}  // namespace

// arg is parsed again here: "delay" with number(100) gives 100, "delay=250" gives 250, and a text
// argument gives the fallback.
int Scenario::number(int fallback) const {
  long value = 0;
  return has_arg && to_int(arg, -2147483647L, 2147483647L, &value) ? static_cast<int>(value) : fallback;
}

const ScenarioInfo *scenarios(int *count) {
  *count = kScenarioCount;
  return kScenarios;
}

// Used by parse_scenario; null for an unknown name.
const ScenarioInfo *find_scenario(const std::string &name) {
  for (const ScenarioInfo &s : kScenarios) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

std::string usage() {
  std::string text =
      "usage: zentrixd [--address A] [--port P] [--accounts FILE|-] [--account service:user:password]...\n"
         "                [--config FILE] [--login-timeout SECONDS] [--max-connections N]\n"
         "                [--refused-status N] [--reconnect on|off] [--scenario NAME[=ARG]]\n"
         "                [--server-error CODE:TEXT] [--server-version TEXT] [--server-level N] [--log]\n"
         "Port 0 (the default) picks a free port; the line \"zentrixd listening on ADDRESS:PORT\" on standard\n"
         "output tells which. SIGTERM stops the server.\n"
         "Without accounts every login is accepted. --accounts reads them, one service:user:password a line,\n"
         "from FILE (which only its owner may read or change: mode 0600) or from standard input (-);\n"
         "--account puts the password where the process list shows it, for tests.\n"
         "A client that has not logged in within --login-timeout seconds (default 5; 0: never, at most 3600)\n"
         "is disconnected, and at most --max-connections clients (default 128, 1 to 10000) are served at\n"
         "once: one more is disconnected at once. The sessions write TRLIPC's error entries into the\n"
         "server's one log file, the ipc<pid>.log of the server; --log adds a line on standard error per\n"
         "packet, per client that did not log in in time and per client over the cap.\n"
         "Started as \"zentrixd WPIPE r/w\" it serves one client over the inherited pipes, configured by the\n"
         "file that $ZENTRIXD_CONFIG names.\n"
      "Scenarios (one fault, in the first remote call unless it concerns the login):\n";
  for (const ScenarioInfo &s : kScenarios) {
    std::string form = s.name;
    // Forms look like "delay[=MS]", "reply-size=N" or "echo".
    if (s.argument == ScenarioArgument::kOptionalNumber) form += std::string("[=") + s.argument_name + "]";
    else if (s.argument != ScenarioArgument::kNoArgument) form += std::string("=") + s.argument_name;
    // Padding to 24 columns lines up the help texts; a longer form is kept whole, followed by one
    // space.
    if (form.size() < 24) form.resize(24, ' ');
    text += "  " + form + " " + s.help + "\n";
  }
  return text;
}

bool parse_options(int argc, char **argv, Config *config, std::string *error) {
  CLI::App app("the simulated Zentrix server", "zentrixd");
  // --help and --version are options like the others here: main prints the usage or the version.
  app.set_help_flag();
  // Flags refuse a value of their own, such as --log=false.
  app.option_defaults()->disable_flag_override();
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  // values[i] gathers the values given for row i, in the order given.
  std::vector<std::vector<std::string>> values(std::size(kOptions));
  std::vector<const CLI::Option *> declared;
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    std::string name = std::string("--") + kOptions[i].name;
    // A flag may be given more than once without an error.
    declared.push_back(kOptions[i].takes_value ? omra::cli::add_repeated(&app, name, &values[i])
                                               : app.add_flag(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
  }
  try {
    // CLI11 refuses unknown options and missing values here; describe turns that into one line.
    app.parse(argc, argv);
  } catch (const CLI::ParseError &mistake) {
    *error = omra::cli::describe(mistake, app);
    return false;
  }
  config->help = help;
  config->version = version;
  // The options take effect in the order they were given, a config file where it is named: a later
  // value replaces an earlier one, accounts add up.
  std::vector<size_t> taken(std::size(kOptions), 0);
  // parse_order has one entry per occurrence. taken[i] hands the k-th occurrence of row i its k-th
  // value, so "--port 1 --config f --port 2" applies 1, then f's lines, then 2. --help and
  // --version are not in declared and are skipped.
  for (const CLI::Option *given : app.parse_order()) {
    auto at = std::find(declared.begin(), declared.end(), given);
    if (at == declared.end()) continue;
    size_t i = static_cast<size_t>(at - declared.begin());
    std::string value = kOptions[i].takes_value ? values[i][taken[i]++] : "";
    // The first refusal stops parsing, leaving config with the options already applied.
    if (!kOptions[i].apply(value, config, error, 0)) return false;
  }
  return true;
}

}  // namespace zentrixd

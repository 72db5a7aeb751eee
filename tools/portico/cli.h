// Command-line parsing shared by portico's subcommands: options of the form --name VALUE,
// --name=VALUE and --flag, words without dashes (names, files), with one clear line for every mistake.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace portico {

// What a subcommand accepts.
struct OptionSpec {
  std::set<std::string> with_value;  // names without the leading "--"
  std::set<std::string> flags;
  std::set<std::string> repeated = {};  // options of with_value that may be given more than once
  // How many words without dashes the subcommand takes; -1 for any number.
  int min_words = 0;
  int max_words = 0;
  // What the words are, for the messages ("a connection name").
  std::string word_name = "argument";
};

struct ParsedArgs {
  std::map<std::string, std::string> values;  // the last value of each option
  std::map<std::string, std::vector<std::string>> all_values;  // every value of a repeated option
  std::set<std::string> flags;
  std::vector<std::string> words;
  bool help = false;
  bool has(const std::string &name) const { return values.count(name) || flags.count(name); }
  bool flag(const std::string &name) const { return flags.count(name) != 0; }
  std::string value(const std::string &name, const std::string &fallback = "") const;
  std::vector<std::string> repeated(const std::string &name) const;
};

// Parses args (the words after the subcommand's name). false with *error set, a one-line text. "--"
// ends the options: everything after it is a word, even when it begins with dashes.
bool parse_args(const std::vector<std::string> &args, const OptionSpec &spec, ParsedArgs *out, std::string *error);

// Prints "portico: <message>" on standard error and returns the exit status of a usage error (2).
int usage_error(const std::string &command, const std::string &message);

// Prints "portico: <message>" on standard error and returns the exit status of a failure (1).
int failure(const std::string &message);

// Splits NAME=VALUE at its first "=". false when there is no "=" or the name is empty.
bool split_assignment(const std::string &text, std::string *name, std::string *value);

}  // namespace portico

// Command-line parsing of portico's subcommands.
#include "cli.h"

#include <cstdio>

namespace portico {

std::string ParsedArgs::value(const std::string &name, const std::string &fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

std::vector<std::string> ParsedArgs::repeated(const std::string &name) const {
  auto it = all_values.find(name);
  return it == all_values.end() ? std::vector<std::string>() : it->second;
}

bool parse_args(const std::vector<std::string> &args, const OptionSpec &spec, ParsedArgs *out, std::string *error) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && (arg == "--help" || arg == "-h")) {
      out->help = true;
      continue;
    }
    // "-" alone is a word: standard input where a file is named.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      out->words.push_back(arg);
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      *error = "unexpected argument '" + arg + "'";
      return false;
    }
    std::string name = arg.substr(2);
    std::string value;
    bool inline_value = false;
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inline_value = true;
    }
    if (spec.flags.count(name)) {
      if (inline_value) {
        *error = "option --" + name + " takes no value";
        return false;
      }
      out->flags.insert(name);
    } else if (spec.with_value.count(name)) {
      if (!inline_value) {
        if (i + 1 >= args.size()) {
          *error = "option --" + name + " needs a value";
          return false;
        }
        value = args[++i];
      }
      if (out->values.count(name) && !spec.repeated.count(name)) {
        *error = "option --" + name + " is given twice";
        return false;
      }
      out->values[name] = value;
      out->all_values[name].push_back(value);
    } else if (name == "password") {
      *error = "passwords are not taken on the command line; use --password-stdin";
      return false;
    } else {
      *error = "unknown option --" + name;
      return false;
    }
  }
  if (out->help) return true;
  int count = static_cast<int>(out->words.size());
  if (count < spec.min_words) {
    *error = spec.word_name + " is required";
    return false;
  }
  if (spec.max_words >= 0 && count > spec.max_words) {
    *error = "unexpected argument '" + out->words[static_cast<size_t>(spec.max_words)] + "'";
    return false;
  }
  return true;
}

int usage_error(const std::string &command, const std::string &message) {
  std::fprintf(stderr, "portico: %s (see 'portico %s--help')\n", message.c_str(),
               command.empty() ? "" : (command + " ").c_str());
  return 2;
}

int failure(const std::string &message) {
  std::fprintf(stderr, "portico: %s\n", message.c_str());
  return 1;
}

bool split_assignment(const std::string &text, std::string *name, std::string *value) {
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  *name = text.substr(0, equals);
  *value = text.substr(equals + 1);
  return true;
}

}  // namespace portico

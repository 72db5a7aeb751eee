// What portico and zentrixd share around CLI11, which reads their command lines: a mistake found while
// the options are read, and CLI11's parse errors turned into one line in the programs' own words
// ("unknown option --colour", "option --server needs a value", "unexpected argument 'B'").
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace omra::cli {

// A usage mistake found while the options are read or checked, thrown from an option's callback or a
// command's check; its text is the whole one-line message.
class Mistake : public CLI::ParseError {
 public:
  explicit Mistake(const std::string &message) : CLI::ParseError("Mistake", message, 2) {}
};

// The subcommand the command line chose, the deepest one when they nest; app itself when none.
const CLI::App *chosen(const CLI::App &app);

// The first word that no option or subcommand of the chosen subcommand took, or "".
std::string first_extra(const CLI::App &app);

// One line for a parse error of app or one of its subcommands.
std::string describe(const CLI::ParseError &error, const CLI::App &app);

// Declares --name VALUE, given at most once; the callback gets the value when it is given.
CLI::Option *add_value(CLI::App *app, const std::string &name, std::function<void(const std::string &)> take);

// Declares --name VALUE that may be given any number of times; *values gets them in order.
CLI::Option *add_repeated(CLI::App *app, const std::string &name, std::vector<std::string> *values);

}  // namespace omra::cli

// CLI11's parse errors in the words of portico and zentrixd.
#include "cli_support.h"

namespace omra::cli {
namespace {

// The option's name as CLI11 gives it in a message ("--server", or "system" for a flag), with its dashes.
std::string dashed(std::string name) {
  if (name.rfind("-", 0) != 0) name = "--" + name;
  return name;
}

}  // namespace

const CLI::App *chosen(const CLI::App &app) {
  const CLI::App *deepest = &app;
  for (;;) {
    std::vector<CLI::App *> subs = deepest->get_subcommands();
    if (subs.empty()) return deepest;
    deepest = subs.front();
  }
}

std::string first_extra(const CLI::App &app) {
  // An argument that the chosen subcommand cannot take is handed back to its parents.
  for (const CLI::App *at = chosen(app); at; at = at->get_parent()) {
    std::vector<std::string> extras = at->remaining(false);
    if (!extras.empty()) return extras.front();
  }
  return "";
}

std::string describe(const CLI::ParseError &error, const CLI::App &app) {
  std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError *>(&error)) {
    std::string extra = first_extra(app);
    if (extra.rfind("--", 0) == 0 && extra.size() > 2) return "unknown option " + extra.substr(0, extra.find('='));
    if (!extra.empty()) return "unexpected argument '" + extra + "'";
    return text;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch *>(&error)) {
    // CLI11's own texts: "NAME: 1 required TEXT missing", "NAME was given a disallowed flag override".
    if (size_t at = text.find(" was given a disallowed flag override"); at != std::string::npos) {
      return "option " + dashed(text.substr(0, at)) + " takes no value";
    }
    if (size_t colon = text.find(": "); colon != std::string::npos && text.find(" required ") != std::string::npos &&
                                        text.size() >= 8 && text.compare(text.size() - 8, 8, " missing") == 0) {
      return "option " + dashed(text.substr(0, colon)) + " needs a value";
    }
  }
  return text;
}

CLI::Option *add_value(CLI::App *app, const std::string &name, std::function<void(const std::string &)> take) {
  // Taken as a list so that a second one is reported in these words rather than CLI11's.
  return app
      ->add_option_function<std::vector<std::string>>(
          name,
          [name, take](const std::vector<std::string> &values) {
            if (values.size() > 1) throw Mistake("option " + name + " is given twice");
            take(values.front());
          })
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option *add_repeated(CLI::App *app, const std::string &name, std::vector<std::string> *values) {
  return app->add_option(name, *values)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace omra::cli

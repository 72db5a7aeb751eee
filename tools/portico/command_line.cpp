// portico's command line: every command and option is declared here and read with CLI11 into the
// option structs of options.h. What needs no store is checked here as well (a usage error, exit status
// 2); then the chosen command runs with its options.
//
// A new command adds its options struct to options.h, its run function and --help text to commands.h,
// and one command(...) block below; an option is one line in its command's block.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_support.h"
#include "commands.h"

namespace portico {
namespace {

using omra::cli::Mistake;

// Used by usage_mistake when the first argument CLI11 could not place is "--password" or begins
// with "--password=".
constexpr char kPasswordRefused[] = "passwords are not taken on the command line; use --password-stdin";

// Builds the whole CLI11 tree in its constructor, then run parses argv into the member fields and
// calls the chosen command's closure. A Mistake thrown by a closure becomes a usage error with
// exit status 2.
class CommandLine {
 public:
  CommandLine();
  int run(int argc, char **argv);

 private:
  // One declared command, kept in commands_ in declaration order; print_usage lists them in that
  // order and command_of finds them by their app.
  struct Command {
    CLI::App *app;
    const char *summary;  // its line in the command list
    const char *help;     // its --help text
    // The closures capture this and read the member fields, so they are only meaningful after
    // app_.parse has filled them.
    std::function<int()> run;  // checks what was read, then runs the command
  };

  // Declares a command; run is called when it is chosen and its options are read.
  CLI::App *command(const char *name, const char *summary, const char *help, std::function<int()> run);
  // Declares an action of a command (driver install, dsn add); its help is the command's.
  CLI::App *action(CLI::App *command, const char *name);

  // The options every command declares the same way.
  static void flag(CLI::App *app, const char *name, bool *out) { app->add_flag(name, *out); }
  // The optional form lets a command tell "not given" (nullopt) from "given empty" (--server=),
  // which edit relies on to empty a field.
  static void value(CLI::App *app, const char *name, std::optional<std::string> *out) {
    omra::cli::add_value(app, name, [out](const std::string &v) { *out = v; });
  }
  // The plain string form cannot tell "not given" from "given empty": an empty value counts as
  // missing, as in require_server_fields.
  static void value(CLI::App *app, const char *name, std::string *out) {
    omra::cli::add_value(app, name, [out](const std::string &v) { *out = v; });
  }
  // Every command adds its own positional "words" option, but all of them collect into the one
  // words_ vector.
  void words(CLI::App *app) { app->add_option("words", words_); }
  // A server given field by field (ping, doctor): --server, --port, --service and --user, and the
  // check that each was given.
  struct ServerFields {
    std::string *server, *port, *service, *user;
  };
  static void server_fields(CLI::App *app, const ServerFields &f) {
    value(app, "--server", f.server);
    value(app, "--port", f.port);
    value(app, "--service", f.service);
    value(app, "--user", f.user);
  }
  // Checks the fields in the order server, port, service, user and stops at the first empty one;
  // with only --server given the message is "--port is required".
  static void require_server_fields(const ServerFields &f) {
    for (const auto &[name, text] :
         {std::pair{"server", f.server}, {"port", f.port}, {"service", f.service}, {"user", f.user}}) {
      if (text->empty()) throw Mistake(std::string("--") + name + " is required");
    }
  }
  void scope_flags(CLI::App *app) {
    flag(app, "--system", &system_);
    flag(app, "--user", &user_);
  }

  // Checks of what was read; each throws a Mistake.
  Scope scope() const;
  // Too few words reports what as required; too many reports the first extra one, words_[max].
  // With min = max = 1 and words {"a", "b"} the message is "unexpected argument 'b'". With min 0,
  // what is never used, so callers pass "".
  void expect_words(size_t min, size_t max, const char *what) const;
  std::string one_word(const char *what) const {
    expect_words(1, 1, what);
    return words_.front();
  }

  void print_usage(FILE *out) const;
  const Command *command_of(const CLI::App *app) const;
  int usage_mistake(const CLI::ParseError &error) const;

  // The root of the parse; every command and action is a subcommand below it, and
  // omra::cli::chosen walks down from it.
  CLI::App app_{"the command-line front door of the Zentrix client", "portico"};
  std::vector<Command> commands_;

  // What was read. Only one command is chosen, so the commands share the words and the scope flags.
  std::vector<std::string> words_;
  // --system and --user are declared by several commands on these same two fields; scope() turns
  // them into a Scope.
  bool system_ = false;
  bool user_ = false;
  ListOptions list_;
  ShowOptions show_;
  ConnectionOptions connection_;
  RemoveOptions remove_;
  VarsOptions vars_;
  TestOptions test_;
  ExportOptions export_;
  ImportOptions import_;
  PingOptions ping_;
  DemoOptions demo_;
  DriverOptions driver_;
  DsnOptions dsn_;
  ConnectOptions connect_;
  DoctorOptions doctor_;
  // --mode is read as text so that run can check it against the allowed values before converting
  // it with std::stoi.
  std::optional<std::string> mode_;
  // Kept so that the driver command can see whether install was parsed.
  CLI::App *driver_install_ = nullptr;
  // The add, config and remove actions of dsn, in that index order; the dsn closure maps the
  // parsed one back through the same order.
  CLI::App *dsn_actions_[3] = {nullptr, nullptr, nullptr};
};

// Adds a direct subcommand of app_ and records it, which is what puts it in the command list and
// lets command_of return it.
CLI::App *CommandLine::command(const char *name, const char *summary, const char *help, std::function<int()> run) {
  CLI::App *app = app_.add_subcommand(name, summary);
  // The actions of driver and dsn are not commands: only one command per line.
  app->require_subcommand(0, 1);
  commands_.push_back({app, summary, help, std::move(run)});
  return app;
}

CLI::App *CommandLine::action(CLI::App *command, const char *name) {
  CLI::App *app = command->add_subcommand(name);
  app->require_subcommand(0, 0);
  return app;
}

// Both flags at once is a mistake; otherwise --system gives System, --user gives User and neither
// gives Any.
Scope CommandLine::scope() const {
  if (system_ && user_) throw Mistake("--system and --user exclude each other");
  return system_ ? Scope::System : user_ ? Scope::User : Scope::Any;
}

void CommandLine::expect_words(size_t min, size_t max, const char *what) const {
  if (words_.size() < min) throw Mistake(std::string(what) + " is required");
  if (words_.size() > max) throw Mistake("unexpected argument '" + words_[max] + "'");
}

CommandLine::CommandLine() {
  app_.set_help_flag("-h,--help");
  app_.set_version_flag("--version", "portico " OMRA_VERSION);
  // At most one command per line; with none chosen, run prints the usage and returns 2.
  app_.require_subcommand(0, 1);
  // A flag given a value ("--system=1") is a mistake, not a way to switch it off.
  app_.option_defaults()->disable_flag_override();

  // list takes no words; its checks run in order, so a stray word is reported before a
  // --system/--user conflict.
  CLI::App *c = command("list", "list the stored connections", kListHelp, [this] {
    expect_words(0, 0, "");
    list_.scope = scope();
    if (list_.json && list_.names) throw Mistake("--json and --names exclude each other");
    return run_list(list_);
  });
  scope_flags(c);
  flag(c, "--json", &list_.json);
  flag(c, "--names", &list_.names);
  words(c);

  c = command("show", "show one stored connection and its variables", kShowHelp, [this] {
    show_.name = one_word("a connection name");
    show_.scope = scope();
    return run_show(show_);
  });
  scope_flags(c);
  flag(c, "--json", &show_.json);
  words(c);

  // add and edit are declared by one loop with the same options on the shared connection_; only
  // edit gets --dialog. The first pass declares add, the second edit.
  for (bool add : {true, false}) {
    c = add ? command("add", "store a new connection", kAddHelp,
                      [this] {
                        connection_.name = one_word("a connection name");
                        connection_.system = system_;
                        // A missing --server and an empty --server= are both refused for add.
                        if (!connection_.server || connection_.server->empty()) throw Mistake("--server is required");
                        return run_add(connection_);
                      })
            : command("edit", "change a stored connection", kEditHelp, [this] {
                connection_.name = one_word("a connection name");
                connection_.system = system_;
                // --dialog may go only with --system; the first other option found given, in the
                // order listed, is named in the message.
                if (connection_.dialog) {
                  const ConnectionOptions &o = connection_;
                  const std::pair<const char *, bool> others[] = {
                      {"server", o.server.has_value()},   {"user", o.user.has_value()},
                      {"port", o.port.has_value()},       {"service", o.service.has_value()},
                      {"path", o.path.has_value()},       {"protocol", o.protocol.has_value()},
                      {"var", !o.variables.empty()},      {"password-stdin", o.password_stdin}};
                  for (const auto &[other, given] : others) {
                    if (given) throw Mistake(std::string("--dialog takes no --") + other);
                  }
                }
                return run_edit(connection_);
              });
    value(c, "--server", &connection_.server);
    value(c, "--user", &connection_.user);
    value(c, "--port", &connection_.port);
    value(c, "--service", &connection_.service);
    value(c, "--path", &connection_.path);
    value(c, "--protocol", &connection_.protocol);
    omra::cli::add_repeated(c, "--var", &connection_.variables);
    flag(c, "--password-stdin", &connection_.password_stdin);
    flag(c, "--system", &system_);
    // Only edit has --dialog, so add never reaches the dialog branch of add_or_edit.
    if (!add) flag(c, "--dialog", &connection_.dialog);
    words(c);
  }

  c = command("remove", "remove a stored connection with its variables", kRemoveHelp, [this] {
    remove_.name = one_word("a connection name");
    remove_.system = system_;
    return run_remove(remove_);
  });
  flag(c, "--system", &system_);
  words(c);

  c = command("vars", "list, set or remove the variables of a connection", kVarsHelp, [this] {
    vars_.name = one_word("a connection name");
    vars_.scope = scope();
    // The dialog edits the variables itself, so it excludes every option that would change them
    // from the command line.
    if (vars_.dialog && (!vars_.set.empty() || !vars_.unset.empty() || vars_.description)) {
      throw Mistake("--dialog takes no --set, --unset or --description");
    }
    // This guarantees run_vars can put the description on sets[0], e.g. "--set A=1 --description
    // d" is accepted but two --set with it are not.
    if (vars_.description && vars_.set.size() != 1) throw Mistake("--description goes with exactly one --set");
    return run_vars(vars_);
  });
  omra::cli::add_repeated(c, "--set", &vars_.set);
  value(c, "--description", &vars_.description);
  omra::cli::add_repeated(c, "--unset", &vars_.unset);
  scope_flags(c);
  flag(c, "--dialog", &vars_.dialog);
  words(c);

  c = command("test", "test a stored connection against its server", kTestHelp, [this] {
    test_.name = one_word("a connection name");
    test_.scope = scope();
    return run_test(test_);
  });
  scope_flags(c);
  words(c);

  c = command("export", "write connections and their variables as JSON", kExportHelp, [this] {
    // export takes any number of names, copied as given.
    export_.names = words_;
    export_.scope = scope();
    return run_export(export_);
  });
  scope_flags(c);
  value(c, "--output", &export_.output);
  words(c);

  c = command("import", "store the connections of an export file", kImportHelp, [this] {
    import_.file = one_word("a file name");
    import_.scope = scope();
    return run_import(import_);
  });
  flag(c, "--replace", &import_.replace);
  scope_flags(c);
  words(c);

  c = command("connect", "choose a connection in the connection list (OmraConnect)", kConnectHelp, [this] {
    expect_words(0, 0, "");
    std::string mode = mode_.value_or("0");
    // Only these four texts pass, so the std::stoi below cannot fail; without --mode the value is
    // 0.
    if (mode != "0" && mode != "1" && mode != "2" && mode != "666") throw Mistake("--mode is 0, 1, 2 or 666");
    connect_.mode = std::stoi(mode);
    return run_connect(connect_);
  });
  value(c, "--mode", &mode_);
  flag(c, "--nt-web", &connect_.nt_web);
  words(c);

  c = command("dsn", "add, configure or remove a data source with its connection", kDsnHelp, [this] {
    using Action = DsnOptions::Action;
    const Action actions[] = {Action::Add, Action::Config, Action::Remove};
    const char *names[] = {"add", "config", "remove"};
    int chosen = -1;
    // Keeps the index of the parsed action, or -1 when none was; e.g. "dsn config X" leaves chosen
    // at 1.
    for (int i = 0; i < 3; ++i) chosen = dsn_actions_[i]->parsed() ? i : chosen;
    if (chosen < 0) throw Mistake("add, config or remove?");
    dsn_.action = actions[chosen];
    if (dsn_.action == Action::Add) {
      // add must come without a name, while config and remove need exactly one non-empty name.
      if (!words_.empty()) throw Mistake("add takes no name: it is entered in the Setup dialog");
    } else {
      if (words_.size() != 1 || words_[0].empty()) throw Mistake(std::string(names[chosen]) + " needs one data-source NAME");
      dsn_.name = words_[0];
    }
    return run_dsn(dsn_);
  });
  // Each action gets its own positional words bound to words_, so in "dsn config NAME" the NAME
  // after the action is read.
  for (int i = 0; i < 3; ++i) {
    dsn_actions_[i] = action(c, i == 0 ? "add" : i == 1 ? "config" : "remove");
    words(dsn_actions_[i]);
  }

  c = command("driver", "register or remove the Portico driver and setup library in unixODBC", kDriverHelp, [this] {
    // The remove action has no member of its own, so it is looked up by name below the driver
    // command.
    if (!driver_install_->parsed() && !app_.get_subcommand("driver")->get_subcommand("remove")->parsed()) {
      throw Mistake("install or remove?");
    }
    driver_.install = driver_install_->parsed();
    driver_.system = system_;
    return run_driver(driver_);
  });
  driver_install_ = action(c, "install");
  flag(driver_install_, "--system", &system_);
  // Both actions bind --system to the same system_ field.
  flag(action(c, "remove"), "--system", &system_);

  c = command("ping", "log in to a server, ping it and disconnect", kPingHelp, [this] {
    expect_words(0, 0, "");
    require_server_fields({&ping_.server, &ping_.port, &ping_.service, &ping_.user});
    return run_ping(ping_);
  });
  server_fields(c, {&ping_.server, &ping_.port, &ping_.service, &ping_.user});
  flag(c, "--password-stdin", &ping_.password_stdin);
  flag(c, "--debug", &ping_.debug);
  words(c);

  c = command("doctor", "find out step by step why a connection does not work", kDoctorHelp, [this] {
    // doctor takes a stored connection name or the server fields, so at most one word.
    expect_words(0, 1, "");
    DoctorOptions &o = doctor_;
    bool given = !o.server.empty() || !o.port.empty() || !o.service.empty() || !o.user.empty() || o.password_stdin;
    // Accepts exactly one of the two ways: with a name and no fields, false == false... no: empty
    // is false and !given is true, so it passes; with both, false == false throws; with neither,
    // true == true throws.
    if (words_.empty() == !given) {
      throw Mistake(given ? "a connection name or --server, not both"
                          : "a connection name, or --server, --port, --service and --user");
    }
    if (given) {
      if (system_) throw Mistake("--system is for a stored connection");
      require_server_fields({&o.server, &o.port, &o.service, &o.user});
    } else {
      o.name = words_.front();
      // A stored connection is looked up among the system ones with --system, else in any hive;
      // --user here is the login user, not a scope.
      o.scope = system_ ? Scope::System : Scope::Any;
    }
    return run_doctor(o);
  });
  server_fields(c, {&doctor_.server, &doctor_.port, &doctor_.service, &doctor_.user});
  flag(c, "--password-stdin", &doctor_.password_stdin);
  flag(c, "--system", &system_);
  flag(c, "--json", &doctor_.json);
  words(c);

  c = command("demo", "store, list, test and remove a connection against a simulated server", kDemoHelp, [this] {
    expect_words(0, 0, "");
    return run_demo(demo_);
  });
  value(c, "--zentrixd", &demo_.zentrixd);
  flag(c, "--no-reconnect", &demo_.no_reconnect);
  flag(c, "--my-store", &demo_.my_store);
  words(c);

  // "portico help COMMAND" is "portico COMMAND --help"; it is not in the list of commands.
  c = app_.add_subcommand("help");
  words(c);
}

// "%-7s" pads each name to seven columns, the length of the longest, "connect", so the summaries
// line up.
void CommandLine::print_usage(FILE *out) const {
  std::fputs("usage: portico COMMAND [OPTIONS]\n\ncommands:\n", out);
  for (const Command &command : commands_) {
    std::fprintf(out, "  %-7s %s\n", command.app->get_name().c_str(), command.summary);
  }
  std::fputs("\n'portico COMMAND --help' describes a command; 'portico --version' prints the version.\n", out);
}

const CommandLine::Command *CommandLine::command_of(const CLI::App *app) const {
  // An action belongs to its command.
  while (app && app->get_parent() && app->get_parent() != &app_) app = app->get_parent();
  for (const Command &command : commands_) {
    if (command.app == app) return &command;
  }
  return nullptr;
}

// Picks a plainer message than CLI11's for an argument left over, and always reports it under the
// chosen command's name, or none.
int CommandLine::usage_mistake(const CLI::ParseError &error) const {
  const CLI::App *chosen = omra::cli::chosen(app_);
  const Command *command = command_of(chosen);
  std::string name = command ? command->app->get_name() : "";
  std::string extra = omra::cli::first_extra(app_);
  std::string message;
  if (dynamic_cast<const CLI::ExtrasError *>(&error) && !extra.empty()) {
    // rfind with position 0 is a prefix test: "--password=x" matches, "--passwords" does not.
    if (extra == "--password" || extra.rfind("--password=", 0) == 0) {
      message = kPasswordRefused;
    } else if (chosen == &app_ || (chosen->get_name() == "help")) {
      message = "unknown command '" + extra + "'";
    } else if (chosen == command->app && !chosen->get_subcommands({}).empty() && extra[0] != '-') {
      message = "unknown action '" + extra + "'";
    }
  }
  // Any other parse error keeps the text omra::cli::describe makes of it.
  if (message.empty()) message = omra::cli::describe(error, app_);
  return usage_error(name, message);
}

int CommandLine::run(int argc, char **argv) {
  // A bare "portico" is a usage error: the list of commands goes to standard error and the status
  // is 2.
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    const Command *command = command_of(omra::cli::chosen(app_));
    if (command) {
      std::fputs(command->help, stdout);
    } else {
      print_usage(stdout);
    }
    return 0;
  } catch (const CLI::CallForVersion &version) {
    std::puts(version.what());
    return 0;
  } catch (const CLI::ParseError &error) {
    return usage_mistake(error);
  }
  const CLI::App *chosen = omra::cli::chosen(app_);
  // "portico help list" prints kListHelp, the same as "portico list --help"; extra words after the
  // first are not checked.
  if (chosen->get_name() == "help") {
    if (words_.empty()) {
      print_usage(stdout);
      return 0;
    }
    for (const Command &command : commands_) {
      if (command.app->get_name() == words_[0]) {
        std::fputs(command.help, stdout);
        return 0;
      }
    }
    return usage_error("", "unknown command '" + words_[0] + "'");
  }
  const Command *command = command_of(chosen);
  // Reached when the line chose no command, e.g. only options that belong to none.
  if (!command) {
    print_usage(stderr);
    return 2;
  }
  try {
    return command->run();
  } catch (const Mistake &mistake) {
    return usage_error(command->app->get_name(), mistake.what());
  }
}

}  // namespace

}  // namespace portico

int main(int argc, char **argv) {
  portico::CommandLine command_line;
  return command_line.run(argc, argv);
}

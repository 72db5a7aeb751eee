// portico: the command-line front door of the Zentrix client.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"

namespace {

// Commands are listed by print_usage in this order and found by exact name. Each run receives the
// arguments after the command name.
const portico::Command kCommands[] = {
    {"list", "list the stored connections", portico::kListHelp, portico::run_list},
    {"show", "show one stored connection and its variables", portico::kShowHelp, portico::run_show},
    {"add", "store a new connection", portico::kAddHelp, portico::run_add},
    {"edit", "change a stored connection", portico::kEditHelp, portico::run_edit},
    {"remove", "remove a stored connection with its variables", portico::kRemoveHelp, portico::run_remove},
    {"vars", "list, set or remove the variables of a connection", portico::kVarsHelp, portico::run_vars},
    {"test", "test a stored connection against its server", portico::kTestHelp, portico::run_test},
    {"export", "write connections and their variables as JSON", portico::kExportHelp, portico::run_export},
    {"import", "store the connections of an export file", portico::kImportHelp, portico::run_import},
    {"connect", "choose a connection in the connection list (OmraConnect)", portico::kConnectHelp,
     portico::run_connect},
    {"dsn", "add, configure or remove a data source with its connection", portico::kDsnHelp, portico::run_dsn},
    {"driver", "register or remove the Portico driver and setup library in unixODBC", portico::kDriverHelp,
     portico::run_driver},
    {"doctor", "find out step by step why a connection does not work", portico::kDoctorHelp,
     portico::run_doctor},
    {"ping", "log in to a server, ping it and disconnect", portico::kPingHelp, portico::run_ping},
    {"demo", "store, list, test and remove a connection against a simulated server", portico::kDemoHelp,
     portico::run_demo},
};

void print_usage(FILE *out) {
  std::fputs("usage: portico COMMAND [OPTIONS]\n\ncommands:\n", out);
  // %-7s pads names to seven columns, the length of "connect" and "version"; a longer name would
  // push its summary out of line.
  for (const auto &command : kCommands) std::fprintf(out, "  %-7s %s\n", command.name, command.summary);
  std::fputs("\n'portico COMMAND --help' describes a command.\n", out);
}

}  // namespace

int main(int argc, char **argv) {
  // With no command at all, the usage goes to standard error and the exit status is 2, the status
  // for a command-line mistake.
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  std::string name = argv[1];
  // "portico help doctor" prints doctor's help to standard output and exits 0, and any arguments
  // after the command name are ignored. An unknown name goes to usage_error. With no command name,
  // the general usage goes to standard output.
  if (name == "--help" || name == "-h" || name == "help") {
    if (argc >= 3) {
      for (const auto &command : kCommands) {
        if (std::strcmp(command.name, argv[2]) == 0) {
          std::fputs(command.help, stdout);
          return 0;
        }
      }
      return portico::usage_error("", std::string("unknown command '") + argv[2] + "'");
    }
    print_usage(stdout);
    return 0;
  }
  for (const auto &command : kCommands) {
    // For example, "portico list --json" calls the list command with {"--json"}; with nothing
    // after the name, the vector is empty.
    if (name == command.name) return command.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  return portico::usage_error("", "unknown command '" + name + "'");
}

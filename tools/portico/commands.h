// portico's subcommands. Each takes the words after its name and returns the process's exit status:
// 0 on success, 1 when what it did failed, 2 for a usage error.
#pragma once

#include <string>
#include <vector>

namespace portico {

struct Command {
  const char *name;
  const char *summary;
  const char *help;  // the full --help text
  int (*run)(const std::vector<std::string> &args);
};

int run_list(const std::vector<std::string> &args);
int run_show(const std::vector<std::string> &args);
int run_add(const std::vector<std::string> &args);
int run_edit(const std::vector<std::string> &args);
int run_remove(const std::vector<std::string> &args);
int run_vars(const std::vector<std::string> &args);
int run_test(const std::vector<std::string> &args);
int run_export(const std::vector<std::string> &args);
int run_import(const std::vector<std::string> &args);
int run_ping(const std::vector<std::string> &args);
int run_demo(const std::vector<std::string> &args);
int run_driver(const std::vector<std::string> &args);
int run_dsn(const std::vector<std::string> &args);
int run_connect(const std::vector<std::string> &args);
int run_doctor(const std::vector<std::string> &args);

extern const char kListHelp[];
extern const char kShowHelp[];
extern const char kAddHelp[];
extern const char kEditHelp[];
extern const char kRemoveHelp[];
extern const char kVarsHelp[];
extern const char kTestHelp[];
extern const char kExportHelp[];
extern const char kImportHelp[];
extern const char kPingHelp[];
extern const char kDemoHelp[];
extern const char kDriverHelp[];
extern const char kDsnHelp[];
extern const char kConnectHelp[];
extern const char kDoctorHelp[];

}  // namespace portico

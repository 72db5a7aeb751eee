// portico's commands. Each takes its options as the command line read them (options.h) and returns the
// process's exit status: 0 on success, 1 when what it did failed, 2 for a usage error found only once
// the command looks at what it was given.
#pragma once

#include "options.h"

namespace portico {

int run_list(const ListOptions &options);
int run_show(const ShowOptions &options);
int run_add(const ConnectionOptions &options);
int run_edit(const ConnectionOptions &options);
int run_remove(const RemoveOptions &options);
int run_vars(const VarsOptions &options);
int run_test(const TestOptions &options);
int run_export(const ExportOptions &options);
int run_import(const ImportOptions &options);
int run_ping(const PingOptions &options);
int run_demo(const DemoOptions &options);
int run_driver(const DriverOptions &options);
int run_dsn(const DsnOptions &options);
int run_connect(const ConnectOptions &options);
int run_doctor(const DoctorOptions &options);

// The --help texts, each beginning "usage: portico COMMAND".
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

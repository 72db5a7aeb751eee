// How portico's commands report: one line on standard error and the exit status.
#pragma once

#include <string>

namespace portico {

// Prints "portico: <message> (see 'portico <command> --help')" on standard error and returns the exit
// status of a usage error (2).
int usage_error(const std::string &command, const std::string &message);

// Prints "portico: <message>" on standard error and returns the exit status of a failure (1).
int failure(const std::string &message);

// Splits NAME=VALUE at its first "=". false when there is no "=" or the name is empty.
bool split_assignment(const std::string &text, std::string *name, std::string *value);

}  // namespace portico

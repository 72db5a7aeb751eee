// How portico's commands report.
#include "cli.h"

#include <cstdio>

namespace portico {

// Formats the one-line report of a usage error and returns exit status 2.
int usage_error(const std::string &command, const std::string &message) {
  // With an empty command the hint reads "portico --help"; otherwise the command and a space go
  // before it, e.g. "portico add --help".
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
  // An "=" at index 0 means an empty name, so "=x" is refused, while "x=" gives the name x with an
  // empty value.
  if (equals == std::string::npos || equals == 0) return false;
  *name = text.substr(0, equals);
  *value = text.substr(equals + 1);
  return true;
}

}  // namespace portico

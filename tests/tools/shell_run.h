// Running a program through the shell as a user runs it, for the tests of the programs in tools/.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace omra::test {

struct Outcome {
  int status = -1;     // the exit status, or -1 when it did not exit
  std::string output;  // what the command wrote on standard output
};

inline Outcome shell_run(const std::string &command) {
  Outcome run;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace omra::test

// A zentrixd process of a test's own, started on a port the system picks and stopped with SIGTERM, its
// standard error kept in a file of the test's folder for log().
#pragma once

#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "zentrixd_launcher.h"

namespace omra::test {

class ZentrixdProcess : public zentrixd::Launcher {
 public:
  // Starts zentrixd with the given options; port() is 0 when the start failed.
  explicit ZentrixdProcess(std::initializer_list<std::string> options = {})
      : ZentrixdProcess(std::vector<std::string>(options)) {}
  explicit ZentrixdProcess(const std::vector<std::string> &options) {
    static int started = 0;
    std::string error;
    start(ZENTRIXD_PATH, options, &error,
          "zentrixd-" + std::to_string(getpid()) + "-" + std::to_string(++started) + ".err");
  }
};

}  // namespace omra::test

// Serving one client over the pipes it started us with.
#include "pipe_child.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "group_handlers.h"
#include "groups/groups.h"
#include "options.h"
#include "pack/descriptors.h"
#include "session.h"
#include "transport/pipe.h"

namespace zentrixd {

// Exactly three words: the program, the pipe marker and the pipe handles.
bool is_pipe_child(int argc, char **argv) { return argc == 3 && std::strcmp(argv[1], trl::kPipeMarker) == 0; }

int serve_pipe_child(char *handles) {
  Config config;
  // The configuration comes only from the file in ZENTRIXD_CONFIG, read as if "zentrixd --config
  // PATH" were run. With the variable unset or empty, the defaults hold.
  if (const char *file = std::getenv("ZENTRIXD_CONFIG"); file && *file) {
    std::string option = "--config";
    std::string path = file;
    // argc 3 with a null-terminated word list, as a real command line has.
    char *words[] = {const_cast<char *>("zentrixd"), option.data(), path.data(), nullptr};
    std::string error;
    if (!parse_options(3, words, &config, &error)) {
      std::fprintf(stderr, "zentrixd: %s\n", error.c_str());
      return 2;
    }
  }
  set_echo_mode(config.scenario.kind == ScenarioKind::kEcho);
  trl::rpi_register_group(trl::trlrpi_group());
  trl::rpi_register_group(trl::dbirpi_group());
  // A client that went away is an ordinary failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);

  const trl::TransportOps &ops = trl::pipe_transport();
  trl::tp_endpoint endpoint = 0;
  uint16_t max_length = 32767;
  if (ops.tp_listen(handles, &endpoint, &max_length) != 0) {
    std::fprintf(stderr, "zentrixd: cannot use the pipes %s (see the ipc log)\n", handles);
    return 1;
  }
  // One session only; its result becomes the process's exit status.
  Session session(config, ops, endpoint, max_length);
  return session.run();
}

}  // namespace zentrixd

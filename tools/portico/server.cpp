// Finding zentrixd for the demo.
#include "server.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace portico {
namespace {

// access() with X_OK asks whether the calling process may execute the path, so a missing file and
// a non-executable file both give false.
bool executable(const std::filesystem::path &path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string find_zentrixd() {
  // An empty ZENTRIXD counts as unset, and the search below runs.
  if (const char *given = std::getenv("ZENTRIXD"); given && *given) return given;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path dir = self.parent_path();
    for (const auto &candidate : {dir / "zentrixd", dir / ".." / "zentrixd" / "zentrixd"}) {
      // lexically_normal folds the "..", so /opt/b/tools/portico/../zentrixd/zentrixd comes back
      // as /opt/b/tools/zentrixd/zentrixd.
      if (executable(candidate)) return candidate.lexically_normal().string();
    }
  }
  return "zentrixd";
}

}  // namespace portico

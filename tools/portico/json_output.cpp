// portico's JSON output.
#include "json_output.h"

#include <cstdio>

#include "cli.h"

namespace portico {

// dump writes two-space indents without escaping non-ASCII characters, and the replace handler
// turns invalid UTF-8 into U+FFFD instead of throwing.
std::string json_text(const Json &value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int print_json(const Json &value) {
  std::string text = json_text(value);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return failure("cannot write to standard output");
  }
  return 0;
}

// A default dump uses the strict handler, which throws type_error on invalid UTF-8; catching that
// exception gives the answer.
bool is_utf8(const std::string &text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error &) {
    return false;
  }
}

}  // namespace portico

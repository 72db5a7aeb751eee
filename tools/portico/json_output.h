// portico's JSON: the --json output of its commands and its export files are written through
// nlohmann-json, as strict UTF-8 that any JSON reader takes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace portico {

// Members stay in the order they were added, as a reader of the output expects them.
using Json = nlohmann::ordered_json;

// The value as text: two spaces per level and a final line end. Bytes of a text that are not UTF-8
// (the registry holds bytes) are written as U+FFFD; what must come back byte for byte checks its texts
// with is_utf8 first.
std::string json_text(const Json &value);

// Writes json_text(value) on standard output. 0, or 1 after one line on standard error when it could
// not be written.
int print_json(const Json &value);

// Whether text is well-formed UTF-8.
bool is_utf8(const std::string &text);

}  // namespace portico

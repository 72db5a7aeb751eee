// portico import's reading of an export file, through the JSON library, on any bytes: a file that is
// read must be written as an export that reads back the same (unless a text of it is not UTF-8, which
// an export refuses).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transfer.h"

namespace {

bool same(const portico::ConnectionDoc &a, const portico::ConnectionDoc &b) {
  if (a.name != b.name || a.system != b.system || a.server != b.server || a.user != b.user || a.port != b.port ||
      a.service != b.service || a.path != b.path || a.protocol != b.protocol || a.server_type != b.server_type ||
      a.scrambled_password != b.scrambled_password || a.variables.size() != b.variables.size()) {
    return false;
  }
  for (int i = 0; i < 5; ++i) {
    if (a.levels[i] != b.levels[i]) return false;
  }
  for (size_t i = 0; i < a.variables.size(); ++i) {
    const portico::VariableDoc &x = a.variables[i], &y = b.variables[i];
    if (x.name != y.name || x.description != y.description || x.value != y.value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<portico::ConnectionDoc> docs;
  std::string error;
  if (!portico::read_export(text, &docs, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string written;
  if (!portico::export_text(docs, &written, &error)) return 0;
  std::vector<portico::ConnectionDoc> again;
  if (!portico::read_export(written, &again, &error) || again.size() != docs.size()) std::abort();
  for (size_t i = 0; i < docs.size(); ++i) {
    if (!same(docs[i], again[i])) std::abort();
  }
  return 0;
}

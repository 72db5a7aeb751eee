// portico import's reader of an export file: the JSON reader and the export format, on any bytes. A
// document that reads is written and read again and must come back the same, and an export that is
// accepted must survive its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "json.h"
#include "transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  portico::json::Value document;
  std::string error;
  if (!portico::json::parse(text, &document, &error)) return 0;
  std::string written = portico::json::write(document);
  portico::json::Value again;
  if (!portico::json::parse(written, &again, &error) || portico::json::write(again) != written) std::abort();

  std::vector<portico::ConnectionDoc> docs;
  if (!portico::read_export_document(document, &docs, &error)) return 0;
  std::vector<portico::ConnectionDoc> round;
  if (!portico::json::parse(portico::json::write(portico::export_document(docs)), &again, &error) ||
      !portico::read_export_document(again, &round, &error) || round.size() != docs.size()) {
    std::abort();
  }
  return 0;
}

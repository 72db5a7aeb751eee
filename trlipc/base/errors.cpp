// The error code tables and the last-error stores.
#include "base/errors.h"

#include <cstring>

#include "base/allocator.h"

namespace trl {
namespace {

#define TRL_ERROR_ROW(name, code, text) {name, #name, text},
constexpr ErrorEntry kIpcRows[] = {TRL_IPC_ERRORS(TRL_ERROR_ROW)};
constexpr ErrorEntry kSocketRows[] = {TRL_SOCKET_ERRORS(TRL_ERROR_ROW)};
constexpr ErrorEntry kPipeRows[] = {TRL_PIPE_ERRORS(TRL_ERROR_ROW)};
constexpr ErrorEntry kPackRows[] = {TRL_PACK_ERRORS(TRL_ERROR_ROW)};
constexpr ErrorEntry kMemoryRows[] = {TRL_MEMORY_ERRORS(TRL_ERROR_ROW)};
#undef TRL_ERROR_ROW

// A table's rows must rise in code order and fill the family's range but for the codes it leaves out
// on purpose, so that a row added, dropped or put in the wrong place does not compile.
template <size_t N>
constexpr bool rows_fill(const ErrorEntry (&rows)[N], int32_t first, int32_t last, int32_t unused) {
  for (size_t i = 1; i < N; ++i) {
    if (rows[i].code <= rows[i - 1].code) return false;
  }
  return N > 0 && rows[0].code == first && rows[N - 1].code == last &&
         static_cast<int32_t>(N) == last - first + 1 - unused;
}
static_assert(rows_fill(kIpcRows, 700, 723, 0), "ipcerr is 700 to 723");
static_assert(rows_fill(kSocketRows, 600, 624, 0), "ipcsocerr is 600 to 624");
static_assert(rows_fill(kPipeRows, 1100, 1109, 0), "ipcwpipeerr is 1100 to 1109");
static_assert(rows_fill(kPackRows, 800, 818, 3), "pack errors are 800 to 818 without 811, 814 and 815");
static_assert(rows_fill(kMemoryRows, 17000, 17003, 0), "memory errors are 17000 to 17003");

template <size_t N>
constexpr ErrorFamily family(const ErrorEntry (&rows)[N]) {
  return ErrorFamily{rows[0].code, static_cast<int32_t>(N), rows};
}

char kEmptyText[] = "";

}  // namespace

const ErrorFamily kIpcErrors = family(kIpcRows);
const ErrorFamily kSocketErrors = family(kSocketRows);
const ErrorFamily kPipeErrors = family(kPipeRows);
const ErrorFamily kPackErrors = family(kPackRows);
const ErrorFamily kMemoryErrors = family(kMemoryRows);

const ErrorEntry *ErrorFamily::find(int32_t code) const {
  if (code < first) return nullptr;
  for (int32_t i = 0; i < count && entries[i].code <= code; ++i) {
    if (entries[i].code == code) return &entries[i];
  }
  return nullptr;
}

const char *ErrorFamily::text(int32_t code) const {
  const ErrorEntry *entry = find(code);
  return entry ? entry->text : nullptr;
}

const char *ErrorStore::get_set(int mode, int *code, const char *text) {
  if (mode == 0) {
    if (code) *code = code_;
    return text_;
  }
  int32_t new_code = code ? *code : 0;
  if (mode > 0) text = family_.text(new_code);
  // Copy before releasing: the caller may hand back the text this store returned.
  char *copy = kEmptyText;
  bool copy_owned = false;
  if (text && *text) {
    size_t n = std::strlen(text) + 1;
    if (char *block = static_cast<char *>(raw_allocate(n))) {
      std::memcpy(block, text, n);
      copy = block;
      copy_owned = true;
    }
  }
  if (owned_) raw_release(text_);
  text_ = copy;
  owned_ = copy_owned;
  code_ = new_code;
  return text_;
}

void ErrorStore::reset() {
  if (owned_) raw_release(text_);
  text_ = nullptr;
  owned_ = false;
  code_ = 0;
}

}  // namespace trl

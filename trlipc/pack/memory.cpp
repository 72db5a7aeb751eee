// Zero-filled allocation, bounded copies and the fatal-error path.
#include "memory.h"

#include "base/log_file.h"
#include "base/process_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trl {
namespace {

constexpr char kDefaultFatalMessage[] = "A fatal error has occurred in the application.\n";
constexpr char kMemoryUserMessage[] =
    "Could not perform needed virtual memory function.\nShutting down program for problem to be identified.\n";

// Both messages start as the default text. The code and handled start at 0 from the member
// initialisers.
FatalState make_fatal_state() {
  FatalState state;
  std::snprintf(state.user_message, sizeof state.user_message, "%s", kDefaultFatalMessage);
  std::snprintf(state.log_message, sizeof state.log_message, "%s", kDefaultFatalMessage);
  return state;
}

FatalState g_fatal = make_fatal_state();

}  // namespace

const char *memory_error_text(int32_t code) {
  const char *text = kMemoryErrors.text(code);
  // An unknown code gives an empty string instead of null, so the result can go straight to %s.
  return text ? text : "";
}

FatalState &fatal_state() { return g_fatal; }

namespace {
// A reset restores the default texts and clears handled, so the next fatal error can write to the
// log again.
const ProcessStatePiece kFatalPiece("fatal-error record", [] { g_fatal = make_fatal_state(); });
}  // namespace

void fatal_error(int32_t code, const char *user_message, const char *log_message) {
  g_fatal.code = code;
  std::snprintf(g_fatal.user_message, sizeof g_fatal.user_message, "%s", user_message ? user_message : "");
  std::snprintf(g_fatal.log_message, sizeof g_fatal.log_message, "%s", log_message ? log_message : "");
  // The code and messages are recorded on every call. A zero code never sets handled, and once
  // handled is set no later error reaches the log.
  if (code == 0 || g_fatal.handled) return;
  g_fatal.handled = 1;
  // handled is set before this check. A first error with an empty log message therefore writes
  // nothing, and it also stops every later error from being logged.
  if (g_fatal.log_message[0] == '\0') return;
  if (FILE *log = std::fopen(log_file_path("pardex.log"), "a")) {
    std::fputs(g_fatal.log_message, log);
    std::fclose(log);
  }
}

void fatal_memory_error(int32_t code) {
  char log_message[FatalState::kMessageSize];
  // The text is cut at kMessageSize, the same bound the fatal record uses for its messages.
  std::snprintf(log_message, sizeof log_message, "UNRECOVERABLE ERROR ENCOUNTERED...\nError number: %d - %s\n",
                code, memory_error_text(code));
  fatal_error(code, kMemoryUserMessage, log_message);
}

namespace {

// A zeroed block of size bytes; at least one byte is asked for so that a zero size still gives a block
// that can be told from a failure.
void *zeroed_block(int64_t size, int32_t error_code) {
  // A negative size skips the allocation and goes straight to the fatal path. A size of 0 asks for
  // 1 byte.
  void *block = size < 0 ? nullptr : raw_allocate(size > 0 ? static_cast<size_t>(size) : 1);
  if (!block) {
    fatal_memory_error(error_code);
    return nullptr;
  }
  // The same byte count that was requested is zeroed, so the 1-byte block for size 0 is zeroed as
  // well.
  std::memset(block, 0, size > 0 ? static_cast<size_t>(size) : 1);
  return block;
}

}  // namespace

void *memory_get_clear(int32_t n, int32_t size) {
  // A negative factor is turned into size -1, which fails with MEMERR_GET_CLEAR.
  if (n < 0 || size < 0) return zeroed_block(-1, MEMERR_GET_CLEAR);
  // The product is taken in 64 bits, so 70000 * 70000 does not wrap around in int32.
  return zeroed_block(static_cast<int64_t>(n) * size, MEMERR_GET_CLEAR);
}

void *memory_realloc_clear(void *block, int32_t new_size, int32_t old_size) {
  // A negative new size fails without touching the block. A new size of 0 reallocates to 1 byte.
  void *grown = new_size < 0 ? nullptr : raw_reallocate(block, new_size > 0 ? static_cast<size_t>(new_size) : 1);
  if (!grown) {
    fatal_memory_error(MEMERR_REALLOC_CLEAR);
    return nullptr;
  }
  if (new_size > old_size) {
    // A negative old size is treated as 0, so the whole block is zeroed. For old 10 and new 16,
    // bytes 10 to 15 are cleared.
    int32_t from = old_size > 0 ? old_size : 0;
    std::memset(static_cast<char *>(grown) + from, 0, static_cast<size_t>(new_size - from));
  }
  return grown;
}

void *memory_realloc_or_get(void *block, int32_t new_size, int32_t old_size) {
  // A null block or an old size of 0 means there is nothing to keep, so a fresh zeroed block of
  // new_size is returned.
  if (block && old_size != 0) return memory_realloc_clear(block, new_size, old_size);
  return memory_get_clear(1, new_size);
}

}  // namespace trl

using namespace trl;

extern "C" {

// A negative size fails with MEMERR_GET and returns null.
TRL_API void *TRL_CDECL memory_get(int32_t size) { return zeroed_block(size, MEMERR_GET); }

TRL_API int TRL_CDECL memory_free(void *block, int32_t length) {
  // A length of 0 marks the block as not owned, and it is left untouched.
  if (block && length != 0) raw_release(block);
  return 0;
}

TRL_API int TRL_CDECL memory_null(void *variable, int32_t length) {
  if (!variable) return 0;
  // variable is the address of a pointer variable. That pointer is freed by length and then set to
  // null.
  void **slot = static_cast<void **>(variable);
  memory_free(*slot, length);
  *slot = nullptr;
  return 0;
}

TRL_API int TRL_CDECL memory_null_zero(void *variable, int32_t *length) {
  // A null length pointer passes length 0 to memory_null.
  memory_null(variable, length ? *length : 0);
  if (length) *length = 0;
  return 0;
}

// Unlike memory_null, the block is released whatever its recorded length.
TRL_API void TRL_CDECL memory_null_no_len(void *variable) {
  if (!variable) return;
  void **slot = static_cast<void **>(variable);
  if (!*slot) return;
  raw_release(*slot);
  *slot = nullptr;
}

TRL_API int TRL_CDECL libsa_memcpy(void *destination, const void *source, int32_t n) {
  if (n < 0) {
    // The negative count itself becomes the fatal code. The log message is empty, so nothing is
    // written to the log, and nothing is copied.
    fatal_error(n, "FTL_LIB4VMS_CPY", "");
    return 0;
  }
  // memmove is used, so the source and destination may overlap.
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  return 0;
}

TRL_API int TRL_CDECL libsa_memcpy_fill(void *destination, const void *source, int32_t destination_length,
                                        int32_t source_length, int fill) {
  if (destination_length < 0 || source_length < 0) {
    fatal_error(destination_length < 0 ? destination_length : source_length, "FTL_LIB4VMS_CPY_FILL", "");
    return 0;
  }
  // When the destination is not longer than the source, the source is cut to destination_length
  // bytes and no fill happens.
  if (destination_length <= source_length) {
    if (destination_length > 0) std::memmove(destination, source, static_cast<size_t>(destination_length));
    return 0;
  }
  // For destination 8 and source 5, bytes 0 to 4 are copied and bytes 5 to 7 are set to fill.
  if (source_length > 0) std::memmove(destination, source, static_cast<size_t>(source_length));
  std::memset(static_cast<char *>(destination) + source_length, fill,
              static_cast<size_t>(destination_length - source_length));
  return 0;
}

}  // extern "C"

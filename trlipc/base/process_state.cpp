// The list of the runtime's process-wide state pieces.
#include "base/process_state.h"

#include "base/allocator.h"

namespace trl {
namespace {

struct Piece {
  const char *name;
  void (*reset)();
};

// Built on first use, so that pieces of any file may enrol during static initialisation.
std::vector<Piece> &pieces() {
  static std::vector<Piece> list;
  return list;
}

}  // namespace

ProcessStatePiece::ProcessStatePiece(const char *name, void (*reset)()) { pieces().push_back({name, reset}); }

void reset_process_state() {
  std::vector<Piece> &list = pieces();
  for (auto it = list.rbegin(); it != list.rend(); ++it) it->reset();
  // Last, so that every piece releases its memory through the allocator that gave it out.
  set_allocator(nullptr);
}

std::vector<std::string> process_state_pieces() {
  std::vector<std::string> names;
  for (const Piece &p : pieces()) names.emplace_back(p.name);
  return names;
}

}  // namespace trl

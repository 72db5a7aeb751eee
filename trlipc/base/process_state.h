// The owner of the runtime's process-wide state.
//
// The runtime keeps state for the life of the process: the channel table, the registry of descriptor
// tables and of transports, the last-error stores, the log stream and the dump levels, the fatal-error
// record, the transports' own tables, and the allocator they all allocate through. Each piece (but the
// allocator, which this layer resets itself, last) lives beside the code that uses it
// (so that the layers keep their order: this bottom layer includes none of them) and enrolls here once,
// at load, with the function that puts it back to the state of a new process. reset_process_state is
// then the one reset: tests call it before and after each test, so that no test sees what another
// left behind, whatever subset of the runtime it touched.
#pragma once

#include <string>
#include <vector>

namespace trl {

// Enrolls one piece of process-wide state; a namespace-scope object of the piece's own file.
class ProcessStatePiece {
 public:
  // name says what the piece is; reset puts it back to its state at load, releasing what it holds. A
  // reset must not depend on another piece's state.
  ProcessStatePiece(const char *name, void (*reset)());
  ProcessStatePiece(const ProcessStatePiece &) = delete;
  ProcessStatePiece &operator=(const ProcessStatePiece &) = delete;
};

// Puts every enrolled piece back to the state of a new process, the last enrolled first, and then the
// allocator back to the C library's. Channels are forgotten without a message to their servers; open
// pipes and listening sockets are closed.
void reset_process_state();

// The names of the enrolled pieces, in enrolment order.
std::vector<std::string> process_state_pieces();

}  // namespace trl

// The one reset of the runtime's process-wide state: every piece enrolls, and one call puts them all back.
#include "base/process_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/allocator.h"
#include "groups/groups.h"
#include "pack/descriptors.h"
#include "pack/memory.h"
#include "runtime_fixture.h"
#include "transport/errors.h"
#include "transport/log.h"
#include "transport/socket.h"
#include "transport/transport.h"

namespace {

class ProcessStateTest : public omra::test::RuntimeTest {};

// An allocator whose allocate and reallocate calls always yield null, while freeing goes to
// std::free. It is installed last so that the reset has to bring back the one in force before.
void *no_memory(size_t) { return nullptr; }
void *no_more_memory(void *, size_t) { return nullptr; }
const trl::Allocator kNoMemory = {no_memory, no_more_memory, std::free};

// count == 1 means each named piece enrolls exactly once; both a missing piece and a doubled one
// fail.
TEST_F(ProcessStateTest, EveryPieceOfTheRuntimeEnrolls) {
  std::vector<std::string> pieces = trl::process_state_pieces();
  for (const char *name : {"IPC log stream", "fatal-error record", "registered descriptor tables",
                           "message-layer last error", "dump levels", "channel table", "socket transport",
                           "pipe transport", "transport registry"}) {
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), name), 1) << name;
  }
}

// Each enrolled piece is changed away from its starting value first, then reset_process_state is
// called once and every piece is checked.
TEST_F(ProcessStateTest, OneResetPutsEveryPieceBack) {
  // The deadline variable is cleared first so that the environment plays no part in the zero
  // deadline checked after the reset.
  unsetenv(trl::kReceiveDeadlineVariable);
  // set_allocator returns the allocator in force. That value is kept as the one the reset must
  // restore.
  const trl::Allocator *libc = trl::set_allocator(nullptr);
  int code = 705;
  // A first argument of 1 stores 705 as the last error; 0 reads it back, as in the check below.
  ipc_getset_last_error(1, &code, nullptr);
  trl::fatal_error(42, "user", "");
  trl::rpi_register_group(trl::trlrpi_group());
  trl::ipc_set_dump_levels(3);
  trl::socket_set_receive_deadline_ms(40);
  trl::transport_register(40, &trl::socket_transport());
  trl::set_allocator(&kNoMemory);

  trl::reset_process_state();

  // After the reset the original allocator is back; kNoMemory is gone.
  EXPECT_EQ(trl::set_allocator(nullptr), libc);
  EXPECT_EQ(ipc_getset_last_error(0, &code, nullptr), nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trl::fatal_state().code, 0);
  EXPECT_EQ(trl::fatal_state().handled, 0);
  // The trlrpi group registered above no longer turns up under number 2.
  EXPECT_EQ(trl::rpi_find_group(2), nullptr);
  EXPECT_EQ(trl::ipc_event_level(), 0);
  EXPECT_EQ(trl::socket_event_level(), 0);
  EXPECT_EQ(trl::socket_receive_deadline_ms(), 0);
  EXPECT_EQ(trl::transport_find(40), nullptr);
  // The reset drops the extra registration under 40 but keeps the built-in socket transport under
  // 0.
  EXPECT_EQ(trl::transport_find(0), &trl::socket_transport()) << "the built-in transports stay";
}

}  // namespace

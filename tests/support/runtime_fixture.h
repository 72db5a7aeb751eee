// The fixture of the runtime's tests: every test starts and ends with the runtime's process-wide state
// as in a new process (channels, registries, last errors, the log stream and dump levels, the
// fatal-error record, the transports' tables), whatever part of the runtime it touches.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/log_file.h"
#include "base/process_state.h"
#include "test_support.h"

namespace omra::test {

class RuntimeTest : public testing::Test {
 protected:
  void SetUp() override { trl::reset_process_state(); }
  void TearDown() override { trl::reset_process_state(); }

  // What the IPC log holds so far (the shared stream is flushed first).
  static std::string log_text() {
    if (FILE *log = trl::ipc_log_stream()) std::fflush(log);
    return read_file(trl::ipc_log_name());
  }
};

}  // namespace omra::test

// The packing engine's error report in the IPC log (its codes, PACKERR_*, are in base/errors.h).
#pragma once

#include <cstdint>

#include "base/errors.h"

namespace trl {

// The pack error report: 0 for status 0; 1 for any other status, which unless it is 1 is first written
// to the IPC log as an error entry with the status and errno.
int pack_error(int status);

}  // namespace trl

// The pack error report.
#include "pack/pack_error.h"

#include <cerrno>

#include "base/log_file.h"

namespace trl {

int pack_error(int status) {
  if (status == 0) return 0;
  if (status == 1) return 1;
  int error_number = errno;  // before anything below can change it
  write_error_entry(kPackErrorEntry, status, error_number, nullptr);
  return 1;
}

}  // namespace trl

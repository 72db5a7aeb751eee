// Portico's dialog templates. The dialogs add theirs here, numbered in resource.h.
#include "resources/string_table.h"

namespace portico::resources {

const DialogTemplate *Dialogs(size_t *count) {
  *count = 0;
  return nullptr;
}

}  // namespace portico::resources

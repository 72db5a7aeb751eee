// Portico's string table, registered with Portico's module state by module.cpp.
#pragma once

#include <cstddef>

#include "omraplatform/resources.h"

namespace portico::resources {

// The string table (string_table.cpp).
const StringResource *Strings(size_t *count);

}  // namespace portico::resources

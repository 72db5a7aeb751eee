// Portico's resources as data: the string table and the dialog templates, gathered into the module's
// resources by module.cpp.
#pragma once

#include <cstddef>

#include "omraplatform/resources.h"

namespace portico::resources {

// The string table (string_table.cpp).
const StringResource *Strings(size_t *count);
// The dialog templates (dialog_templates.cpp); count 0 when there are none.
const DialogTemplate *Dialogs(size_t *count);

}  // namespace portico::resources

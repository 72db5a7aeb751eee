// Portico's dialog templates, registered with Portico's module state.
#pragma once

#include <cstddef>

#include "omraplatform/resources.h"

namespace portico_resources {

extern const DialogTemplate kDialogTemplates[];
extern const size_t kDialogTemplateCount;

}  // namespace portico_resources

// Portico's module state: its resources (dialog templates and string table) and its application object,
// whose name "Portico" is the caption of its message boxes.
#pragma once

#include "omraplatform/resources.h"
#include "portico/export.h"

// The module state of Portico. Make it current for a call with AFX_MANAGE_STATE(PorticoGetModuleState())
// to load Portico's strings or templates (Portico's own exports do this themselves). It belongs to
// Portico and lives as long as the library is loaded.
PORTICO_API AFX_MODULE_STATE *PorticoGetModuleState();

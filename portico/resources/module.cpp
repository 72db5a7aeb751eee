// Portico's library object and module state, created when the library is loaded. Every export that
// shows a dialog or loads a string makes this module state current for the call, so that Portico's
// templates and strings are found whoever calls it, and message boxes carry the caption "Portico".
#include "portico/module.h"

#include "resources/dialog_templates.h"
#include "resources/string_table.h"

namespace {

ModuleResources make_resources() {
  ModuleResources resources{};
  resources.dialogs = portico_resources::kDialogTemplates;
  resources.dialog_count = portico_resources::kDialogTemplateCount;
  resources.strings = portico::resources::Strings(&resources.string_count);
  return resources;
}

const ModuleResources g_resources = make_resources();
AFX_MODULE_STATE g_module("Portico", &g_resources);
CWinApp g_app("Portico", &g_module);

}  // namespace

AFX_MODULE_STATE *PorticoGetModuleState() { return &g_module; }

// Shared by the dialog tests: a scripted-presenter fixture with Portico's module state current and the
// machine's variable lists and the connection stores emptied.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portico.h"
#include "portico_test_support.h"
#include "resources/resource.h"
#include "scripted_ui.h"

namespace portico_test {

// Runs the dialogs with the scripted presenter and Portico's resources; the machine's variable lists and
// the connection store start empty.
class DialogTest : public omra::test::ScriptedUi {
 protected:
  DialogTest() : m_state(PorticoGetModuleState()) {
    for (const char *path : {PORTICO_DEFAULT_VARIABLES, PORTICO_CONNECTION_VARIABLES, PORTICO_BLOCKED_NAMES,
                             PORTICO_CONNECTION_STORE}) {
      delete_tree(HKEY_LOCAL_MACHINE, path);
      delete_tree(HKEY_CURRENT_USER, path);
    }
  }
  // The texts of the message boxes shown so far, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const omra::MessageBoxCall &box : ui.MessageBoxes()) out.push_back(box.text);
    return out;
  }

 private:
  AFX_MAINTAIN_STATE m_state;
};

}  // namespace portico_test

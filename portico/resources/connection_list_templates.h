// The templates of the connection list (504) and of IDD_INSTALLSHIELD_CONNECT_DLG.
#pragma once

#include "omraplatform/resources.h"

namespace portico_resources {

extern const DialogTemplate kConnectionListTemplate;
extern const DialogTemplate kInstallShieldConnectTemplate;

}  // namespace portico_resources

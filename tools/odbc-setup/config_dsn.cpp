// ConfigDSN, the setup entry point of the ODBC installer, for Portico's data sources.
//
// unixODBC's SQLConfigDataSource sets its configuration mode (user or system data sources) and calls
// ConfigDSN with the request, the driver description and the attributes: "key=value" texts, each
// ended by a zero, the list ended by an empty one. The work is done from the attributes alone.
#include <string>

#include "odbc/data_source_setup.h"

// unixODBC's installer, which loads this library: the error a failed request leaves for the caller
// (SQLInstallerError). Its header is not included: its window types clash with the framework's.
extern "C" int SQLPostInstallerError(unsigned int error_code, const char *message);

namespace {

constexpr unsigned int kRequestFailed = 11;  // ODBC_ERROR_REQUEST_FAILED

}  // namespace

extern "C" __attribute__((visibility("default"))) int ConfigDSN(void *parent, unsigned short request,
                                                                  const char *driver, const char *attributes) {
  using namespace portico::detail;
  CString error;
  int result = ConfigureDataSourceFromAttributes(request, driver, attributes, &error);
  if (!result) SQLPostInstallerError(kRequestFailed, error);
  return result;
}

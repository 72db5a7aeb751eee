// ConfigDSN, the setup entry point of the ODBC installer, for Portico's data sources.
//
// unixODBC's SQLConfigDataSource sets its configuration mode (user or system data sources) and calls
// ConfigDSN with the request, the driver description and the attributes: "key=value" texts, each
// ended by a zero, the list ended by an empty one. With a parent window the work goes to Portico's
// data-source exports, which show the Setup dialog; without one it is done from the attributes alone.
#include <string>

#include "odbc/data_source_setup.h"
#include "portico/data_sources.h"

// unixODBC's installer, which loads this library: the error a failed request leaves for the caller
// (SQLInstallerError). Its header is not included: its window types clash with the framework's.
extern "C" int SQLPostInstallerError(unsigned int error_code, const char *message);

namespace {

constexpr unsigned int kRequestFailed = 11;  // ODBC_ERROR_REQUEST_FAILED

// The value of the DSN attribute, or "" when there is none.
std::string dsn_of(const char *attributes) {
  for (const char *at = attributes; at && *at; at += std::char_traits<char>::length(at) + 1) {
    std::string pair = at;
    if (pair.size() >= 4 && pair[3] == '=' && (pair[0] | 0x20) == 'd' && (pair[1] | 0x20) == 's' &&
        (pair[2] | 0x20) == 'n') {
      return pair.substr(4);
    }
  }
  return "";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ConfigDSN(void *parent, unsigned short request,
                                                                  const char *driver, const char *attributes) {
  using namespace portico::detail;
  if (parent) {
    switch (request) {
      case kRequestAddDsn:
      case kRequestAddSystemDsn: {
        char name[PORTICO_DSN_NAME_BUFFER] = {0};
        return Portico_TrlODBCAddDSN(driver, name);
      }
      case kRequestConfigDsn:
      case kRequestConfigSystemDsn:
        return Portico_TrlODBCConfigDSN(driver, dsn_of(attributes).c_str());
      default:
        break;  // removing asks nothing: the same with a window or without
    }
  }
  CString error;
  int result = ConfigureDataSourceFromAttributes(request, driver, attributes, &error);
  if (!result) SQLPostInstallerError(kRequestFailed, error);
  return result;
}

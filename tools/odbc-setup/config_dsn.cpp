// ConfigDSN, the setup entry point of the ODBC installer, for Portico's data sources.
//
// unixODBC's SQLConfigDataSource sets its configuration mode (user or system data sources) and calls
// ConfigDSN with the request, the driver description and the attributes: "key=value" texts, each
// ended by a zero, the list ended by an empty one. With a parent window the work goes to Portico's
// data-source exports, which show the Setup dialog; without one it is done from the attributes alone.
#include <string>

#include "portico/data_sources.h"

namespace {

// The installer's requests. unixODBC passes the system variants as the plain ones after setting its
// configuration mode; other callers may pass them as they are.
enum : unsigned short {
  kAddDsn = 1,
  kConfigDsn = 2,
  kRemoveDsn = 3,
  kAddSystemDsn = 4,
  kConfigSystemDsn = 5,
  kRemoveSystemDsn = 6,
};

// The value of the DSN attribute, or "" when there is none.
std::string dsn_of(const char *attributes) {
  if (!attributes) return "";
  for (const char *at = attributes; *at; at += std::char_traits<char>::length(at) + 1) {
    std::string pair = at;
    size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    std::string key = pair.substr(0, equals);
    if (key.size() == 3 && (key[0] | 0x20) == 'd' && (key[1] | 0x20) == 's' && (key[2] | 0x20) == 'n') {
      return pair.substr(equals + 1);
    }
  }
  return "";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ConfigDSN(void *parent, unsigned short request,
                                                                  const char *driver, const char *attributes) {
  std::string dsn = dsn_of(attributes);
  switch (request) {
    case kAddDsn:
    case kAddSystemDsn:
      return 0;  // adding arrives with the connection store

    case kConfigDsn:
    case kConfigSystemDsn:
      return 0;  // configuring arrives with the connection store

    case kRemoveDsn:
    case kRemoveSystemDsn:
      return Portico_TrlODBCRemoveDSN(driver, dsn.c_str());
    default:
      return 0;
  }
}

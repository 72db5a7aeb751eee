// Adding, configuring and removing a data source with its connection from an attribute list, for the
// setup library when the installer calls it without a window.
#include "odbc/data_source_setup.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "odbc/data_source.h"
#include "odbc/installer.h"
#include "portico/connection.h"
#include "portico/data_sources.h"
#include "portico/registry_store.h"

namespace portico::detail {
namespace {

// The driver description used when the caller gives none or an empty one, and the name under which
// the driver is installed and removed below.
const char kDefaultDriver[] = "TRLODBC (English) Driver 32";

struct Attribute {
  std::string key, value;
};

// Walks the list one text at a time, stepping past each text's zero, and stops at the empty text
// or a null list. The first '=' splits key from value, so a value may hold '='. For example,
// "DSN=x\0server=h\0\0" yields name "x" and one field server=h. A later DSN overwrites an earlier
// one, and the other pairs keep their order.
bool parse(const char *attributes, std::vector<Attribute> *out, std::string *name, CString *error) {
  for (const char *at = attributes; at && *at; at += std::strlen(at) + 1) {
    const char *equals = std::strchr(at, '=');
    if (!equals) {
      *error = CString("An attribute without \"=\": ") + at;
      return false;
    }
    Attribute a{std::string(at, equals), std::string(equals + 1)};
    if (strcasecmp(a.key.c_str(), "DSN") == 0) {
      *name = a.value;
    } else {
      out->push_back(a);
    }
  }
  return true;
}

// Sets one field of record; false for a key that names no field.
bool apply(const Attribute &a, OmraConnection &record) {
  const char *key = a.key.c_str();
  const char *value = a.value.c_str();
  // Keys match without regard to case, so "SERVER" and "Server" set the same field.
  auto is = [key](const char *name) { return strcasecmp(key, name) == 0; };
  if (is("server")) {
    record.SetNodeName(value);
  } else if (is("user")) {
    record.SetUserName(value);
  } else if (is("user password")) {
    record.SetPassword(value);
  } else if (is("protocol")) {
    record.SetProtocol(value);
  } else if (is("port number")) {
    record.SetPortNumber(value);
  } else if (is("service")) {
    record.SetService(value);
  } else if (is("path")) {
    record.SetDictPath(value);
  } else if (is("servertype")) {
    record.SetServerType(value);
  } else if (is("debug_lvl")) {
    // atoi gives 0 for a value that is not a number, so such a level becomes 0 rather than an
    // error.
    record.m_nDebugLevel = std::atoi(value);
  } else if (is("sel_test_lvl")) {
    record.m_nSelTestLevel = std::atoi(value);
  } else if (is("dsp_debug_lvl")) {
    record.m_nDspDebug = std::atoi(value);
  } else if (is("ipc_client_debug_lvl")) {
    record.m_nIpcClientDebug = std::atoi(value);
  } else if (is("ipc_server_debug_lvl")) {
    record.m_nIpcServerDebug = std::atoi(value);
  } else {
    return false;
  }
  return true;
}

bool connection_exists(HKEY hive, const std::string &name) {
  HKEY key = nullptr;
  CString path = CString(PORTICO_CONNECTION_STORE) + "\\" + name.c_str();
  if (RegOpenKeyEx(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

int ConfigureDataSourceFromAttributes(unsigned short request, const char *driver_description,
                                      const char *attributes, CString *error) {
  CString ignored;
  // Points error at a local when the caller passes none, so every later assignment can write
  // through it without a null check.
  if (!error) error = &ignored;
  error->Empty();
  std::vector<Attribute> fields;
  std::string name;
  if (!parse(attributes, &fields, &name, error)) return 0;
  if (name.empty()) {
    *error = "No data-source name: the attributes need DSN=name.";
    return 0;
  }
  // A name must fit, with its terminating zero, in a buffer of PORTICO_DSN_NAME_BUFFER characters.
  if (name.size() >= PORTICO_DSN_NAME_BUFFER) {
    *error = "The data-source name is too long: a connection name has at most 127 characters.";
    return 0;
  }
  CString driver = driver_description && *driver_description ? driver_description : kDefaultDriver;

  switch (request) {
    // Remove is handled before the installer's hive is probed: Portico_TrlODBCRemoveDSN finds the
    // connection's hive by itself.
    case kRequestRemoveDsn:
    case kRequestRemoveSystemDsn:
      if (Portico_TrlODBCRemoveDSN(driver, name.c_str())) return 1;
      *error = CString("The data source ") + name.c_str() + " or its connection could not be removed.";
      return 0;
    case kRequestAddDsn:
    case kRequestAddSystemDsn:
    case kRequestConfigDsn:
    case kRequestConfigSystemDsn:
      break;
    default:
      *error = "Unknown request.";
      return 0;
  }
  bool add = request == kRequestAddDsn || request == kRequestAddSystemDsn;
  HKEY hive = ProbeInstallerHive();
  auto record = std::make_unique<OmraConnection>();
  if (add) {
    if (connection_exists(hive, name)) {
      *error = CString("A connection named ") + name.c_str() + " exists already.";
      return 0;
    }
    record->SetProtocol(PORTICO_DEFAULT_PROTOCOL);
    record->SetPortNumber(PORTICO_DEFAULT_PORT);
    record->SetService(PORTICO_DEFAULT_SERVICE);
  } else {
    // Configure starts from the stored connection. Each field found there is replayed through
    // apply under its value name, and apply's result is not checked here.
    StoredConnection stored;
    if (!ReadStoredConnection(hive, PORTICO_CONNECTION_STORE, name.c_str(), &stored)) {
      *error = CString("There is no connection named ") + name.c_str() + ".";
      return 0;
    }
    for (int field = 0; field < PORTICO_FIELD_COUNT; ++field) {
      if (!stored.found[field]) continue;
      apply(Attribute{PorticoFieldValueName(field), static_cast<const char *>(stored.text[field])}, *record);
    }
  }
  // The given attributes are applied after the presets or stored fields, so they override them.
  // The first unknown key stops everything, and at that point nothing has been written yet.
  record->SetConnectName(name.c_str());
  for (const Attribute &a : fields) {
    if (!apply(a, *record)) {
      *error = CString("Unknown attribute: ") + a.key.c_str();
      return 0;
    }
  }
  // The data source is registered before the connection is written, so a failed write can undo it.
  if (!InstallerWriteDSNToIni(name.c_str(), driver)) {
    *error = "The ODBC installer did not register the data source.";
    return 0;
  }
  unsigned options = add ? 0u : PORTICO_WRITE_VALUES_ONLY | PORTICO_WRITE_REMOVE_OLDER_NAMES;
  LONG status = WriteConnectionKey(hive, PORTICO_CONNECTION_STORE, *record, options);
  if (status != ERROR_SUCCESS) {
    // A new data source without its connection would name nothing.
    if (add) InstallerRemoveDSNFromIni(name.c_str());
    *error = CString("The connection could not be written: ") + PorticoRegistryErrorText(status);
    return 0;
  }
  return 1;
}

namespace {

CString library_directory() {
  Dl_info info{};
  // dladdr on a function of this file gives the file of the library holding it. On failure the
  // folder is "", so the paths below become bare relative names.
  if (!dladdr(reinterpret_cast<void *>(&library_directory), &info) || !info.dli_fname) return "";
  // The folder as the file system names it ("lib/", not "bin/../lib/"), for a clean odbcinst.ini entry.
  char *resolved = realpath(info.dli_fname, nullptr);
  CString path = resolved ? resolved : info.dli_fname;
  std::free(resolved);
  // The folder keeps its trailing slash: "/usr/lib/libportico.so" gives "/usr/lib/". A path
  // without a slash gives "".
  int slash = path.ReverseFind('/');
  return slash >= 0 ? path.Left(slash + 1) : CString("");
}

}  // namespace

// With the folder "/usr/lib/", this gives "/usr/lib/omra/libporticosetup.so".
CString PorticoSetupLibraryPath() { return library_directory() + "omra/libporticosetup.so"; }
CString PorticoDriverPath() { return library_directory() + "libtrlodbc.so"; }

int InstallPorticoDriver(CString *error) {
  // The installer receives the driver and setup paths as computed from the library's own location.
  return InstallerInstallDriver(kDefaultDriver, PorticoDriverPath(), PorticoSetupLibraryPath(), error);
}

// Removes the registration made under the same default description, failing with the installer's
// message when it refuses.
int RemovePorticoDriver(CString *error) { return InstallerRemoveDriver(kDefaultDriver, error); }

}  // namespace portico::detail

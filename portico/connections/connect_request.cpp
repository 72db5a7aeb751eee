// The process-wide connect state, the connect request conversions and the stripping of initialization
// variables.
#include <cstring>

#include "portico/connect.h"
#include "portico/registry_store.h"

namespace {

// Copies at most `characters` characters of text and zero-fills the rest of those characters; the byte
// after them (the field's terminator) is not written.
void put_field(char *field, size_t characters, const CString &text) {
  // Text longer than the field is cut. For a field of 16 bytes, callers pass 15, so a 20-character
  // server name keeps its first 15 characters and byte 15 is not written.
  size_t length = static_cast<size_t>(text.GetLength());
  if (length > characters) length = characters;
  std::memcpy(field, static_cast<LPCTSTR>(text), length);
  std::memset(field + length, 0, characters - length);
}

// A text field of the request up to its first NUL, never beyond the field.
CString get_field(const char *field, size_t size) {
  // strnlen bounds the read, so a field with no NUL yields exactly size characters.
  return CString(field, static_cast<int>(strnlen(field, size)));
}

}  // namespace

PorticoConnectState &PorticoGetConnectState() {
  // A function-local static is built on the first call and then shared by every caller in the
  // process.
  static PorticoConnectState state;
  return state;
}

void InfoToConnectRequest(const CConnectInfo &info, rpi_connect_info *request) {
  if (!request) return;
  put_field(request->server, sizeof request->server - 1, info.m_strServer);
  put_field(request->port, sizeof request->port - 1, info.m_strPortNumber);
  put_field(request->service, sizeof request->service - 1, info.m_strService);
  put_field(request->user, sizeof request->user - 1, info.m_strUser);
  put_field(request->password, sizeof request->password - 1, info.m_strPassword);
  put_field(request->path, sizeof request->path - 1, info.m_strPath);
  // The whole area is zeroed first. Each 50-byte slot takes at most 49 characters of "name=value",
  // so its last byte stays NUL. For example, "TZ=UTC" fills 6 bytes of slot 0. Variables beyond
  // the last slot are dropped.
  std::memset(request->variables, 0, sizeof request->variables);
  constexpr size_t kSlot = 50;
  size_t slot = 0;
  for (const PorticoVariable &v : info.Variables()) {
    if (slot == sizeof request->variables / kSlot) break;
    CString text = v.name + "=" + v.value;
    size_t length = static_cast<size_t>(text.GetLength());
    if (length > kSlot - 1) length = kSlot - 1;
    std::memcpy(request->variables + slot * kSlot, static_cast<LPCTSTR>(text), length);
    ++slot;
  }
  // Only these five numbers are carried across; the connect name, protocol, server type, ignore
  // flag and hive are not written to the request.
  request->debug_level = info.m_nDebugLevel;
  request->select_test_level = info.m_nSelTestLevel;
  request->ipc_client_debug_level = info.m_nIpcClientDebug;
  request->ipc_server_debug_level = info.m_nIpcServerDebug;
  request->dispatcher_debug_level = info.m_nDspDebug;
}

// Variables already in info are not cleared: AddVariable appends each decoded slot after them.
void ConnectRequestToInfo(const rpi_connect_info *request, CConnectInfo &info) {
  if (!request) return;
  info.m_strServer = get_field(request->server, sizeof request->server);
  info.m_strPortNumber = get_field(request->port, sizeof request->port);
  info.m_strService = get_field(request->service, sizeof request->service);
  info.m_strUser = get_field(request->user, sizeof request->user);
  info.m_strPassword = get_field(request->password, sizeof request->password);
  info.m_strPath = get_field(request->path, sizeof request->path);
  info.m_nDebugLevel = request->debug_level;
  info.m_nSelTestLevel = request->select_test_level;
  info.m_nIpcClientDebug = request->ipc_client_debug_level;
  info.m_nIpcServerDebug = request->ipc_server_debug_level;
  info.m_nDspDebug = request->dispatcher_debug_level;
  constexpr size_t kSlot = 50;
  for (size_t slot = 0; slot < sizeof request->variables / kSlot; ++slot) {
    CString text = get_field(request->variables + slot * kSlot, kSlot);
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty()) continue;
    int equals = trimmed.Find('=');
    CString name, value;
    // A slot with no '=' gives a variable with an empty name and the whole text as its value.
    if (equals < 0) {
      value = trimmed;
    } else {
      name = trimmed.Left(equals);
      value = trimmed.Mid(equals + 1);
    }
    // Only leading blanks are removed at this step. " A = b " trims to "A = b", giving name "A "
    // with its trailing space kept and value "b".
    name.TrimLeft();
    value.TrimLeft();
    info.AddVariable(name, "", value);
  }
}

void OmraRemoveConnectionVariables(CConnectInfo &info) {
  CRegistry names;
  // When the key cannot be opened, info is left with all its variables.
  if (!names.OpenKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_VARIABLES)) return;
  // The copy keeps every other field of info. Rebuilding it and assigning it back drops variables
  // whose name exists as a subkey, while the remaining ones keep their order.
  CConnectInfo kept = info;
  kept.DeleteAllVariables();
  for (const PorticoVariable &v : info.Variables()) {
    if (!names.KeyExists(v.name)) kept.AddVariable(v.name, v.description, v.value);
  }
  info = kept;
}

// CConnectInfo: one connection as strings with its server variables, and its comparisons.
#include "portico/connect_info.h"

#include "omrautils/encrypt.h"

namespace {

// A password of exactly 50 characters is taken as the scrambled form.
CString plain_password(const CString &password) {
  // Only a password of exactly 50 characters is run through CEncrypt::Decrypt before the
  // comparison; a 12-character password, for example, is returned unchanged and compared as
  // written.
  if (password.GetLength() != 50) return password;
  CString plain;
  CEncrypt::Decrypt(password, &plain);
  return plain;
}

}  // namespace

CConnectInfo::CConnectInfo()
    : m_nDebugLevel(0),
      m_nSelTestLevel(0),
      m_nDspDebug(0),
      m_nIpcClientDebug(0),
      m_nIpcServerDebug(0),
      m_nIgnoreVars(0),
      m_hHive(nullptr),
      m_nVarCount(0) {}

// The copy first delegates to the default constructor, so operator= starts from initialised fields
// and an empty variable list that it can clear and refill.
CConnectInfo::CConnectInfo(const CConnectInfo &other) : CConnectInfo() { *this = other; }

CConnectInfo::~CConnectInfo() { DeleteAllVariables(); }

CConnectInfo &CConnectInfo::operator=(const CConnectInfo &other) {
  // Without this guard, DeleteAllVariables would empty other.m_Variables, which is this list,
  // before the loop could copy from it.
  if (this == &other) return *this;
  m_strConnectName = other.m_strConnectName;
  m_strServer = other.m_strServer;
  m_strUser = other.m_strUser;
  m_strPortNumber = other.m_strPortNumber;
  m_strService = other.m_strService;
  m_strPassword = other.m_strPassword;
  m_strPath = other.m_strPath;
  m_strProtocol = other.m_strProtocol;
  m_strServerType = other.m_strServerType;
  m_nDebugLevel = other.m_nDebugLevel;
  m_nSelTestLevel = other.m_nSelTestLevel;
  m_nDspDebug = other.m_nDspDebug;
  m_nIpcClientDebug = other.m_nIpcClientDebug;
  m_nIpcServerDebug = other.m_nIpcServerDebug;
  m_nIgnoreVars = other.m_nIgnoreVars;
  m_hHive = other.m_hHive;
  DeleteAllVariables();
  // Variables are rebuilt through AddVariable, so m_nVarCount ends equal to the copied count.
  for (const PorticoVariable &v : other.m_Variables) AddVariable(v.name, v.description, v.value);
  return *this;
}

// Returns 1 only when the server, user, port, service, password, path, protocol, server type and
// every variable's name and value match; the connect name, debug levels, ignore flag, hive and
// variable descriptions are not compared here.
int CConnectInfo::CompareConnectionCritical(const CConnectInfo &other) const {
  if (m_strServer != other.m_strServer || m_strUser != other.m_strUser ||
      m_strPortNumber != other.m_strPortNumber || m_strService != other.m_strService) {
    return 0;
  }
  if (plain_password(m_strPassword) != plain_password(other.m_strPassword)) return 0;
  if (m_strPath != other.m_strPath || m_strProtocol != other.m_strProtocol ||
      m_strServerType != other.m_strServerType) {
    return 0;
  }
  if (m_Variables.size() != other.m_Variables.size()) return 0;
  // Variables are compared by position, so the same name and value pairs in a different order give
  // 0.
  for (size_t i = 0; i < m_Variables.size(); ++i) {
    if (m_Variables[i].name != other.m_Variables[i].name || m_Variables[i].value != other.m_Variables[i].value) {
      return 0;
    }
  }
  return 1;
}

int CConnectInfo::operator==(const CConnectInfo &other) const {
  if (!CompareConnectionCritical(other)) return 0;
  if (m_strConnectName != other.m_strConnectName) return 0;
  if (m_nDebugLevel != other.m_nDebugLevel || m_nSelTestLevel != other.m_nSelTestLevel ||
      m_nDspDebug != other.m_nDspDebug || m_nIpcClientDebug != other.m_nIpcClientDebug ||
      m_nIpcServerDebug != other.m_nIpcServerDebug || m_nIgnoreVars != other.m_nIgnoreVars ||
      m_hHive != other.m_hHive) {
    return 0;
  }
  // CompareConnectionCritical has already required equal counts, so indexing other.m_Variables
  // stays in range.
  for (size_t i = 0; i < m_Variables.size(); ++i) {
    if (m_Variables[i].description != other.m_Variables[i].description) return 0;
  }
  return 1;
}

int CConnectInfo::operator!=(const CConnectInfo &other) const { return !(*this == other); }

void CConnectInfo::AddVariable(LPCTSTR name, LPCTSTR description, LPCTSTR value) {
  m_Variables.push_back({CString(name), CString(description), CString(value)});
  m_nVarCount = static_cast<int>(m_Variables.size());
}

// Returns the index of the first variable with exactly this name, or -1 when none has it.
int CConnectInfo::FindVariable(CString name) const {
  for (size_t i = 0; i < m_Variables.size(); ++i) {
    if (m_Variables[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int CConnectInfo::GetVariable(int index, CString &name, CString &description, CString &value) const {
  // An index outside the list returns 0 and leaves name, description and value untouched.
  if (index < 0 || static_cast<size_t>(index) >= m_Variables.size()) return 0;
  const PorticoVariable &v = m_Variables[static_cast<size_t>(index)];
  name = v.name;
  description = v.description;
  value = v.value;
  return 1;
}

void CConnectInfo::DeleteAllVariables() {
  m_Variables.clear();
  m_nVarCount = 0;
}

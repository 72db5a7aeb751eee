// CRegistry: a registry key with a cached list of its subkeys and values. No handle stays open between
// calls; every change reloads the cache.
#include "portico/registry_store.h"
#include "portico/store_transaction.h"

#include "connections/key_tree.h"

#include <cstring>

namespace {

// The first buffer size for names and data; longer value names (up to the registry's limit) and data
// are read with larger buffers.
constexpr DWORD kBufferSize = 1024;
constexpr size_t kMaxValueName = 16383;

CString data_as_text(const BYTE *data, DWORD size) {
  std::string_view text = portico::detail::ValueText(reinterpret_cast<const char *>(data), size);
  return CString(text.data(), static_cast<int>(text.size()));
}

CString join(const CString &path, LPCTSTR name) {
  if (path.IsEmpty()) return CString(name);
  return path + "\\" + name;
}

// Opens the listed key for writing and makes one change in it. *opened says whether the key opened:
// then the cache is to be reloaded, whatever the change's result.
template <typename Change>
LONG change_listed_key(HKEY hive, LPCTSTR path, bool *opened, Change change) {
  HKEY key = nullptr;
  LONG rc = PorticoOpenKey(hive, path, KEY_WRITE, &key);
  *opened = rc == ERROR_SUCCESS;
  if (!*opened) return rc;
  rc = change(key);
  RegCloseKey(key);
  return rc;
}

}  // namespace

CRegistry::CRegistry() : m_hHive(nullptr), m_nCount(0), m_nOpen(0), m_lLastError(ERROR_SUCCESS) {}

CRegistry::~CRegistry() {
  if (m_nOpen) CloseKey();
  FreeKeys();
}

int CRegistry::OpenKey(HKEY hive, LPCTSTR key_path) {
  m_hHive = hive;
  m_strKeyPath = key_path;
  m_nOpen = 0;
  m_nOpen = LoadKeys();
  return m_nOpen;
}

int CRegistry::CloseKey() {
  if (m_nOpen) {
    FreeKeys();
    m_nOpen = 0;
  }
  return 1;
}

int CRegistry::OpenChildKey(LPCTSTR name, CRegistry &child) const {
  return child.OpenKey(m_hHive, join(m_strKeyPath, name));
}

int CRegistry::CreateKey(HKEY hive, LPCTSTR key_path) {
  HKEY key = nullptr;
  LONG rc = PorticoCreateKey(hive, key_path, KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  RegCloseKey(key);
  return 1;
}

int CRegistry::AddKey(LPCTSTR name) {
  HKEY key = nullptr;
  LONG rc = PorticoCreateKey(m_hHive, join(m_strKeyPath, name), KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  RegCloseKey(key);
  LoadKeys();
  return 1;
}

int CRegistry::KeyExists(LPCTSTR name) const {
  for (const Entry &entry : m_Entries) {
    if (entry.name == (name ? name : "")) return 1;
  }
  return 0;
}

int CRegistry::Count() const { return m_nCount; }

CString CRegistry::GetCurrentPath() const { return m_strKeyPath; }

int CRegistry::GetKeyName(int index, CString &name) const {
  if (index < 0 || index >= m_nCount) return 0;
  name = m_Entries[static_cast<size_t>(index)].name;
  return 1;
}

int CRegistry::GetKeyData(int index, CString &data) const {
  if (index < 0 || index >= m_nCount) return 0;
  data = m_Entries[static_cast<size_t>(index)].data;
  return 1;
}

int CRegistry::GetKeyData(LPCTSTR name, CString &data) const {
  for (const Entry &entry : m_Entries) {
    if (entry.name.CompareNoCase(name) == 0) {
      data = entry.data;
      return 1;
    }
  }
  return 0;
}

int CRegistry::ChangeKeyData(LPCTSTR value_name, LPCTSTR data) {
  const char *text = data ? data : "";
  bool opened = false;
  LONG rc = change_listed_key(m_hHive, m_strKeyPath, &opened, [&](HKEY key) {
    return RegSetValueEx(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                         static_cast<DWORD>(std::strlen(text) + 1));
  });
  if (opened) LoadKeys();
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  return 1;
}

int CRegistry::ChangeKeyData(int index, LPCTSTR data) {
  CString name;
  if (!GetKeyName(index, name)) return 0;
  return ChangeKeyData(name, data);
}

int CRegistry::ChangeKeyName(LPCTSTR old_name, LPCTSTR new_name) {
  // The value written under the new name carries the data the old entry had.
  CString old_data;
  for (const Entry &entry : m_Entries) {
    if (entry.name == (old_name ? old_name : "")) {
      old_data = entry.data;
      break;
    }
  }
  CString old_copy = old_name, new_copy = new_name;
  int ok;
  {
    PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);  // renamed whole, or not at all
    ok = DeleteKey(old_copy);
    if (ok) ok = AddKey(new_copy);
    if (ok) ok = ChangeKeyData(new_copy, old_data);
    if (ok) {
      LONG rc = step.Commit();
      ok = rc == ERROR_SUCCESS;
      if (!ok) m_lLastError = rc;
    }
  }
  LoadKeys();
  return ok;
}

int CRegistry::ChangeKeyName(int index, LPCTSTR new_name) {
  CString name;
  if (!GetKeyName(index, name)) return 0;
  return ChangeKeyName(name, new_name);
}

int CRegistry::DeleteKey(LPCTSTR name) {
  bool opened = false;
  LONG rc = change_listed_key(m_hHive, m_strKeyPath, &opened, [&](HKEY key) { return RegDeleteKey(key, name); });
  if (opened) LoadKeys();
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  return 1;
}

int CRegistry::DeleteKey(HKEY hive, LPCTSTR name) {
  m_hHive = hive;
  return DeleteKey(name);
}

int CRegistry::DeleteKey(int index) {
  CString name;
  if (!GetKeyName(index, name)) return 0;
  return DeleteKey(name);
}

int CRegistry::DeleteValue(LPCTSTR value_name) {
  bool opened = false;
  LONG rc =
      change_listed_key(m_hHive, m_strKeyPath, &opened, [&](HKEY key) { return RegDeleteValue(key, value_name); });
  if (opened) LoadKeys();
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  return 1;
}

int CRegistry::DeleteValue(HKEY hive, LPCTSTR key_path, LPCTSTR value_name) {
  m_hHive = hive;
  m_strKeyPath = key_path;
  return DeleteValue(value_name);
}

int CRegistry::LoadKeys() {
  FreeKeys();
  HKEY key = nullptr;
  LONG rc = PorticoOpenKey(m_hHive, m_strKeyPath, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) {
    m_lLastError = rc;
    return 0;
  }
  // Key names always fit the buffer; a value's name or data may not, and is then read again whole, so
  // that one long value never hides the values after it (nor is cut short and written back so).
  char name[kBufferSize];
  std::vector<char> value_name(kBufferSize);
  std::vector<BYTE> data(kBufferSize);
  auto read_value = [&](DWORD index, CString *read_name, CString *read_data) {
    // Each retry makes a buffer larger; a value rewritten longer between retries may need one more.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD name_length = static_cast<DWORD>(value_name.size()), data_size = static_cast<DWORD>(data.size());
      LONG status = RegEnumValue(key, index, value_name.data(), &name_length, nullptr, nullptr, data.data(), &data_size);
      if (status == ERROR_SUCCESS) {
        if (read_name) *read_name = CString(value_name.data(), static_cast<int>(name_length));
        *read_data = data_as_text(data.data(), data_size);
        return true;
      }
      if (status != ERROR_MORE_DATA) return false;
      // Only the data's size is reported: a name that does not fit gets room for the longest one.
      if (data_size > data.size()) {
        data.resize(data_size);
      } else if (value_name.size() <= kMaxValueName) {
        value_name.resize(kMaxValueName + 1);
      } else {
        return false;
      }
    }
    return false;
  };
  for (DWORD index = 0;; ++index) {
    DWORD name_length = kBufferSize;
    if (RegEnumKeyEx(key, index, name, &name_length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Entry entry;
    entry.name = CString(name, static_cast<int>(name_length));
    read_value(index, nullptr, &entry.data);
    m_Entries.push_back(entry);
  }
  for (DWORD index = 0;; ++index) {
    Entry entry;
    if (!read_value(index, &entry.name, &entry.data)) break;
    m_Entries.push_back(entry);
  }
  RegCloseKey(key);
  m_nCount = static_cast<int>(m_Entries.size());
  return 1;
}

void CRegistry::FreeKeys() {
  while (!m_Entries.empty()) m_Entries.pop_back();
  m_nCount = 0;
}

/*
 * Reads a connection record's fixed-size environment slots, each holding "name=value" with a
 * separate description slot, and copies them into CConnectInfo variables. It also checks names
 * against machine registry lists and reads the replacement that a blocked name lists.
 */
#include "connections/record_variables.h"

#include <cstring>

#include "portico/registry_store.h"

int PorticoFindEnvVar(const OmraConnection &record, LPCTSTR name, bool ignore_case) {
  // The bound is both the record's count and OMRA_MAX_ENV_VARS, so a count larger than the slot
  // array never reads past it.
  for (int i = 0; i < record.m_nEnvVarCount && i < OMRA_MAX_ENV_VARS; ++i) {
    CString entry, description, value;
    if (!PorticoEnvVarTexts(record, i, entry, description, value)) continue;
    if (ignore_case ? entry.CompareNoCase(name) == 0 : entry.Compare(name) == 0) return i;
  }
  return -1;
}

void PorticoAddRecordVariables(const OmraConnection &record, CConnectInfo &info) {
  for (int i = 0; i < record.m_nEnvVarCount && i < OMRA_MAX_ENV_VARS; ++i) {
    char *name = nullptr, *description = nullptr, *value = nullptr;
    // The texts returned by GetEnvVar are freed here with OmraFreeText once AddVariable has used
    // them.
    if (!record.GetEnvVar(i, &name, &description, &value)) continue;
    info.AddVariable(name, description, value);
    OmraFreeText(name);
    OmraFreeText(description);
    OmraFreeText(value);
  }
}

bool PorticoEnvVarTexts(const OmraConnection &record, int index, CString &name, CString &description,
                        CString &value) {
  if (index < 0 || index >= record.m_nEnvVarCount || index >= OMRA_MAX_ENV_VARS) return false;
  // The slots are NUL-terminated by the record's writers; strnlen keeps a damaged slot from being read
  // past its end.
  CString slot(record.m_szEnvVars[index], static_cast<int>(strnlen(record.m_szEnvVars[index], OMRA_ENV_VAR_SIZE)));
  // The split is at the first '=', so "PATH=a=b" gives name "PATH" and value "a=b".
  int equals = slot.Find('=');
  if (equals < 0) return false;
  name = slot.Left(equals);
  value = slot.Mid(equals + 1);
  description = CString(record.m_szEnvVarDescs[index],
                        static_cast<int>(strnlen(record.m_szEnvVarDescs[index], OMRA_ENV_DESC_SIZE)));
  return true;
}

bool PorticoMachineListHas(LPCTSTR key_path, LPCTSTR name, CString *entry) {
  CRegistry key;
  if (!key.OpenKey(HKEY_LOCAL_MACHINE, key_path)) return false;
  // Count covers the key's subkeys and its values, so a match may be of either kind.
  for (int i = 0; i < key.Count(); ++i) {
    CString entry_name;
    key.GetKeyName(i, entry_name);
    if (entry_name.CompareNoCase(name) == 0) {
      if (entry) *entry = entry_name;
      return true;
    }
  }
  return false;
}

bool PorticoBlockedName(LPCTSTR name, CString *equivalent) {
  CString entry;
  if (!PorticoMachineListHas(PORTICO_BLOCKED_NAMES, name, &entry)) return false;
  CRegistry list, blocked;
  CString replacement;
  // The entry is opened under the name as the registry stores it, which may differ in case from
  // name.
  if (list.OpenKey(HKEY_LOCAL_MACHINE, PORTICO_BLOCKED_NAMES) && list.OpenChildKey(entry, blocked)) {
    blocked.GetKeyData("Equivalent Var", replacement);
  }
  replacement.Trim();
  if (equivalent) *equivalent = replacement;
  return true;
}

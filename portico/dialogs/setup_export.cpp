// OmraAddOrModifyConnection: adds or modifies a stored connection through the Setup dialog.
#include <memory>
#include <new>

#include "portico/dialogs/setup_dlg.h"
#include "omrautils/encrypt.h"
#include "portico/dialogs.h"
#include "portico/module.h"
#include "portico/registry_store.h"

namespace {

// Replaces the record's password by its scrambled (or unscrambled) form; no password stays none.
void scramble_password(OmraConnection &record, bool scramble) {
  CString password;
  if (scramble) {
    CEncrypt::Encrypt(record.m_pszPassword, &password);
  } else {
    CEncrypt::Decrypt(record.m_pszPassword, &password);
  }
  record.SetPassword(password);
}

}  // namespace

OmraConnection *OmraAddOrModifyConnection(LPCTSTR help_file, OmraConnection *record) {
  CWnd *owner = AfxGetMainWnd();
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    std::unique_ptr<OmraConnection> fresh;
    bool is_new = record == nullptr;
    if (is_new) {
      fresh = std::make_unique<OmraConnection>();
      fresh->SetProtocol(PORTICO_DEFAULT_PROTOCOL);
      fresh->SetPortNumber(PORTICO_DEFAULT_PORT);
      fresh->SetService(PORTICO_DEFAULT_SERVICE);
      fresh->m_hHive = HKEY_CURRENT_USER;
      record = fresh.get();
    }
    // A record made by the caller without a hive has nowhere to be written: it becomes a user connection.
    if (!record->m_hHive) record->m_hHive = HKEY_CURRENT_USER;
    scramble_password(*record, false);
    CSetupDlg dlg(record, record->m_hHive, help_file, PORTICO_CONNECTION_STORE, is_new, owner);
    if (dlg.DoModal() != IDOK) {
      if (!is_new) scramble_password(*record, true);
      return nullptr;
    }
    // The key is written under the record's (possibly new) name; an old key of another name stays. A
    // failure to write the variables is shown; other registry failures are not reported here.
    WriteConnectionKey(record->m_hHive, PORTICO_CONNECTION_STORE, *record, PORTICO_WRITE_REPORT);
    scramble_password(*record, true);
    fresh.release();
    return record;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

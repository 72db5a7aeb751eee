// The thread's open step of the connection store and the registry calls that join it.
#include "portico/store_transaction.h"

namespace {

// The transaction of the calling thread. All scopes nested on the thread share its handle.
struct Step {
  HANDLE handle = nullptr;
  bool spoiled = false;  // an inner write scope ended without Commit
};

thread_local Step t_step;

}  // namespace

PorticoStoreTransaction::PorticoStoreTransaction(Kind kind)
    : m_handle(t_step.handle), m_outermost(t_step.handle == nullptr), m_write(kind == kWrite) {
  if (!m_outermost) return;
  m_handle = CreateTransaction(nullptr, nullptr, m_write ? TRANSACTION_FOR_WRITING : 0u, 0, 0, 0, nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) {
    // Without a transaction every call is its own step, as before.
    m_handle = nullptr;
    m_outermost = false;
    return;
  }
  t_step = Step{m_handle, false};
}

PorticoStoreTransaction::~PorticoStoreTransaction() {
  if (!m_outermost) {
    // A nested write scope that ends without Commit marks the shared step, and the outermost
    // Commit then rolls everything back.
    if (m_write && !m_done && t_step.handle) t_step.spoiled = true;
    return;
  }
  CloseHandle(m_handle);  // rolls back when not committed
  // Clears the thread's step so that the next scope starts a new transaction.
  t_step = Step();
}

LONG PorticoStoreTransaction::Commit() {
  m_done = true;
  // A nested Commit only records completion; the outermost scope's Commit decides.
  if (!m_outermost) return ERROR_SUCCESS;
  if (t_step.spoiled) {
    RollbackTransaction(m_handle);
    return ERROR_TRANSACTION_ALREADY_ABORTED;
  }
  if (CommitTransaction(m_handle)) return ERROR_SUCCESS;
  return static_cast<LONG>(GetLastError());
}

HANDLE PorticoStoreTransaction::Current() { return t_step.handle; }

LONG PorticoOpenKey(HKEY hive, LPCTSTR path, REGSAM access, PHKEY key) {
  // While a step is open, every key opened here joins its transaction; otherwise the plain call
  // runs on its own.
  if (HANDLE txn = t_step.handle) return RegOpenKeyTransactedA(hive, path, 0, access, key, txn, nullptr);
  return RegOpenKeyEx(hive, path, 0, access, key);
}

LONG PorticoCreateKey(HKEY hive, LPCTSTR path, REGSAM access, PHKEY key, LPDWORD disposition) {
  if (HANDLE txn = t_step.handle) {
    return RegCreateKeyTransactedA(hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, disposition,
                                   txn, nullptr);
  }
  return RegCreateKeyEx(hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, disposition);
}

LONG PorticoDeleteKey(HKEY hive, LPCTSTR path) {
  if (HANDLE txn = t_step.handle) return RegDeleteKeyTransactedA(hive, path, 0, 0, txn, nullptr);
  return RegDeleteKey(hive, path);
}

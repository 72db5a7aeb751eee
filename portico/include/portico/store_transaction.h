// One step of the connection store as a user sees it: a read of a connection or a listing, or a write
// of a connection, a removal or an import, made of many registry calls that belong together.
//
// While a PorticoStoreTransaction is alive on a thread, every key Portico opens, creates or deletes on
// that thread through PorticoOpenKey, PorticoCreateKey and PorticoDeleteKey (and every key opened below
// one of those) joins one registry transaction: a read sees one snapshot of each store, a write becomes
// visible at Commit, all of it, or not at all (a scope left without Commit, an error, the process dying).
// Scopes nest: an inner scope joins the outer one and the outermost decides; an inner write scope left
// without Commit spoils the whole step, so that the outer Commit fails and rolls everything back.
// Without a scope those three calls are the plain registry calls.
//
// A write scope takes each store's write lock on its first call there: its reads and writes see one
// state that no other process can change in between (a read-modify-write), and other writers wait for it.
// An inner write scope inside an outer read scope writes through the read transaction: its first write
// fails with ERROR_BUSY when another process wrote since the snapshot.
#pragma once

#include "omraplatform/registry.h"
#include "portico/export.h"

class PORTICO_API PorticoStoreTransaction {
 public:
  enum Kind { kRead, kWrite };
  explicit PorticoStoreTransaction(Kind kind);
  // Rolls back an outermost step that was not committed (for a read: releases its snapshot).
  ~PorticoStoreTransaction();
  PorticoStoreTransaction(const PorticoStoreTransaction &) = delete;
  PorticoStoreTransaction &operator=(const PorticoStoreTransaction &) = delete;

  // The outermost scope commits: ERROR_SUCCESS, or the reason nothing was stored (or, for the unixODBC
  // files, the reason they were not written after the stores committed). An inner scope only marks its
  // part done: ERROR_SUCCESS.
  LONG Commit();
  // The transaction of the thread's open step, or null when there is none.
  static HANDLE Current();

 private:
  HANDLE m_handle;
  bool m_outermost;
  bool m_write;
  bool m_done = false;
};

// The registry calls that join the thread's open step.
PORTICO_API LONG PorticoOpenKey(HKEY hive, LPCTSTR path, REGSAM access, PHKEY key);
PORTICO_API LONG PorticoCreateKey(HKEY hive, LPCTSTR path, REGSAM access, PHKEY key, LPDWORD disposition = nullptr);
PORTICO_API LONG PorticoDeleteKey(HKEY hive, LPCTSTR path);

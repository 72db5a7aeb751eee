// The registry: a Win32-shaped API over one SQLite store per hive, with the ODBC subtrees mounted on
// unixODBC's own files.
//
// Conventions:
// - Every function returns a Win32 result code: ERROR_SUCCESS (0) or the reason it failed. Nothing is
//   thrown. A handle that is not open gives ERROR_INVALID_HANDLE.
// - Key and value names compare without regard to case (ASCII letters); subkeys enumerate in name
//   order without regard to case, values in the order they were created (rewriting a value keeps its
//   place). A subkey path uses "\" between levels; empty levels ("a\\b", a leading "\") are ignored.
// - Sizes: name counts are in characters and include room for the terminating zero on the way in, and
//   exclude it on the way out; data counts are in bytes. A buffer that is too small gives
//   ERROR_MORE_DATA, and for data the size needed is stored in *data_size.
// - Data comes back exactly as written: a REG_SZ written without its terminating zero comes back without.
// - Handles from RegOpenKeyEx and RegCreateKeyEx belong to the caller and are released with RegCloseKey;
//   the predefined roots need no closing (closing them is a harmless no-op).
// - HKEY_CURRENT_USER is kept in $OMRA_USER_REGISTRY, else $XDG_CONFIG_HOME/omra/registry.db, else
//   ~/.config/omra/registry.db (created with mode 0600); HKEY_LOCAL_MACHINE in $OMRA_MACHINE_REGISTRY,
//   else /etc/omra/registry.db, writable by whoever may write the file. The other roots hold nothing:
//   their keys cannot be opened or created. A store that cannot be opened or is not a registry store
//   gives ERROR_ACCESS_DENIED, ERROR_CANTOPEN or ERROR_BADDB and is never written. A damaged store is
//   never written either (ERROR_BADDB): a process checks the whole file before it first writes it, or
//   opens a key for writing. Reads check each part of the file they read, so the keys that lie outside
//   the damage can still be read (and exported); a read that meets it gives ERROR_BADDB.
// - HKEY_CURRENT_USER\SOFTWARE\ODBC\ODBC.INI is the user's odbc.ini,
//   HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI the system odbc.ini and HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBCINST.INI the odbcinst.ini that
//   unixODBC uses (ODBCINI, ODBCSYSINI, ODBCINSTINI): a subkey is a section, a REG_SZ value an entry.
//   Only what an ini file can hold is accepted there (string values on the sections; no line breaks,
//   no surrounding blanks, entries up to 990 bytes); anything else gives ERROR_INVALID_PARAMETER. When
//   unixODBC's installer library cannot be loaded, these subtrees are kept in the SQLite store.
//
// Transactions (CreateTransaction, the Reg...TransactedA calls, CommitTransaction, RollbackTransaction,
// CloseHandle):
// - A key opened or created under a transaction joins it, and so does every key opened or created below
//   such a key, with or without the Transacted call; every call on those keys is part of it. Keys opened
//   without a transaction behave as before: each call is its own transaction.
// - Reads see one snapshot of each store, taken by the transaction's first call on that store, plus the
//   transaction's own writes. Writes become visible to others at CommitTransaction, all together, or never:
//   after RollbackTransaction, after CloseHandle of a transaction not committed, when a call makes the
//   transaction fail, or when the process dies. A call that fails leaves the transaction as it was before
//   the call (ERROR_FILE_NOT_FOUND from a delete does not spoil the rest).
// - A transaction created with TRANSACTION_FOR_WRITING takes each store's write lock on its first call
//   there, waiting as a single write would: nothing another process writes can come between its reads
//   and its writes. Without it a transaction reads without blocking anyone, and its first write waits for
//   the write lock; that write fails with ERROR_BUSY when another process wrote since the snapshot was
//   taken (its reads may be stale): roll back and run the whole transaction again.
// - It is atomic per store. One transaction may touch the user and the machine store: each has its own
//   SQLite transaction; the user store commits first, then the machine store. If the machine store then
//   fails to commit, the user store's changes stay, and CommitTransaction reports the failure.
// - The unixODBC files cannot join a transaction. Writes below the ODBC mounts are checked when made and
//   applied in order only after every store has committed (a rollback drops them); the transaction's own
//   reads of those files do not see them. When one fails, the rest are not tried and CommitTransaction
//   fails with its reason (GetLastError), while the stores stay committed: the caller reports that the
//   store was saved and the data-source file was not.
// - After the transaction has ended, calls on its keys give ERROR_TRANSACTION_NOT_ACTIVE; the keys are
//   still closed with RegCloseKey. A handle is used from one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "omraplatform/export.h"
#include "omraplatform/wintypes.h"

typedef struct omra_registry_key *HKEY;
typedef void *HANDLE;
typedef void *PVOID;
#define INVALID_HANDLE_VALUE ((HANDLE)(INT_PTR)-1)
typedef HKEY *PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME *PFILETIME;
typedef void *LPSECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT ((HKEY)(UINT_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(UINT_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(UINT_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(UINT_PTR)0x80000003u)
#define HKEY_PERFORMANCE_DATA ((HKEY)(UINT_PTR)0x80000004u)
#define HKEY_CURRENT_CONFIG ((HKEY)(UINT_PTR)0x80000005u)
#define HKEY_DYN_DATA ((HKEY)(UINT_PTR)0x80000006u)

// Result codes.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUSY 170L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_IO_FAILED 1016L
#define ERROR_KEY_DELETED 1018L
#define ERROR_TRANSACTION_NOT_ACTIVE 6701L
#define ERROR_TRANSACTION_ALREADY_ABORTED 6704L
#define ERROR_TRANSACTION_ALREADY_COMMITTED 6705L

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

// Access rights.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

// Options and dispositions of RegCreateKeyEx. Volatile keys are kept like any other.
#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

OMRAPLATFORM_API LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access,
                                   PHKEY result);
// Creates the key and every missing parent, or opens it when it exists. disposition may be null.
OMRAPLATFORM_API LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class,
                                     DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                     PHKEY result, LPDWORD disposition);
OMRAPLATFORM_API LONG RegCloseKey(HKEY key);
// The index-th subkey name; ERROR_NO_MORE_ITEMS past the last. key_class and last_write may be null.
OMRAPLATFORM_API LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length,
                                   LPDWORD reserved, LPTSTR key_class, LPDWORD class_length,
                                   PFILETIME last_write);
// The index-th value. type, data and data_size may be null (data needs data_size).
OMRAPLATFORM_API LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length,
                                   LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
// A null or empty name is the key's unnamed default value.
OMRAPLATFORM_API LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD reserved, LPDWORD type,
                                      LPBYTE data, LPDWORD data_size);
OMRAPLATFORM_API LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type,
                                    const BYTE *data, DWORD data_size);
// Deletes the subkey with its values; refused (ERROR_ACCESS_DENIED) while it has subkeys. An empty
// sub_key names the key itself, which a predefined root never allows.
OMRAPLATFORM_API LONG RegDeleteKey(HKEY key, LPCTSTR sub_key);
OMRAPLATFORM_API LONG RegDeleteValue(HKEY key, LPCTSTR name);

// Transactions. CreateTransaction returns a handle for CloseHandle, or INVALID_HANDLE_VALUE with the reason
// in GetLastError. CommitTransaction, RollbackTransaction and CloseHandle return TRUE, or FALSE with the
// reason in GetLastError; a failed commit leaves the stores as they were (see the conventions above for
// the unixODBC files). Only create_options is read; the other arguments are accepted and ignored.
#define TRANSACTION_DO_NOT_PROMOTE 0x1u
// This layer's own option: take each store's write lock on first use (a read-modify-write).
#define TRANSACTION_FOR_WRITING 0x80000000u
OMRAPLATFORM_API HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES attributes, void *uow, DWORD create_options,
                                          DWORD isolation_level, DWORD isolation_flags, DWORD timeout,
                                          LPTSTR description);
OMRAPLATFORM_API BOOL CommitTransaction(HANDLE transaction);
OMRAPLATFORM_API BOOL RollbackTransaction(HANDLE transaction);
// Releases a transaction handle; one not committed is rolled back first. Closing a null or unknown handle
// gives FALSE with ERROR_INVALID_HANDLE.
OMRAPLATFORM_API BOOL CloseHandle(HANDLE handle);
// The calling thread's last error, set by the calls above that return a handle or a BOOL.
OMRAPLATFORM_API DWORD GetLastError();
OMRAPLATFORM_API void SetLastError(DWORD error);

OMRAPLATFORM_API LONG RegOpenKeyTransactedA(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access, PHKEY result,
                                            HANDLE transaction, PVOID extended);
OMRAPLATFORM_API LONG RegCreateKeyTransactedA(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class,
                                              DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                              PHKEY result, LPDWORD disposition, HANDLE transaction,
                                              PVOID extended);
// RegDeleteKey under a transaction; access is accepted and ignored.
OMRAPLATFORM_API LONG RegDeleteKeyTransactedA(HKEY key, LPCTSTR sub_key, REGSAM access, DWORD reserved,
                                              HANDLE transaction, PVOID extended);

// Not a Windows call: the key at sub_key below key (null or "" for key itself) with everything below it,
// read at one moment (a key under a transaction reads the transaction's snapshot). Subkeys come in the
// order RegEnumKeyEx gives them and values in the order of RegEnumValue, with their data as stored. A
// key in a store is read a level at a time, however many keys lie below it, which makes this the cheap
// way to read a whole subtree; the last subtree read is kept and given again, without reading the store,
// for as long as no write (of this process or another) has changed the store since. Keys in unixODBC's
// files, or above them, are walked key by key. *tree is left empty on failure.
struct OmraRegistryTree {
  struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
  };
  std::string name;  // the key's own name as the store keeps it, whatever case it was asked for in
  std::vector<Value> values;
  std::vector<OmraRegistryTree> subkeys;
};
OMRAPLATFORM_API LONG OmraRegReadTree(HKEY key, LPCTSTR sub_key, OmraRegistryTree *tree);

// Not a Windows call, the counterpart of OmraRegReadTree: creates the key at sub_key below key (null or ""
// for key itself) and every key of tree below it that is missing, and sets each of tree's values, replacing
// a value of the same name in its place. Keys and values that tree does not name stay as they are; tree's
// own name is not used. All of it is written or none of it: one step of its own, or of the transaction of
// a key opened under one. Needs KEY_CREATE_SUB_KEY to create keys and KEY_SET_VALUE to set values on key
// itself. ERROR_INVALID_PARAMETER, with nothing written, for a subkey name that is empty, holds a
// backslash or a NUL or is longer than 255 characters, a value name that holds a NUL or is longer than
// 16,383, or a tree deeper than 512 levels. In a store, each level of the tree is written with a few
// statements, however many keys it has, which makes this the cheap way to write many keys. Keys in
// unixODBC's files, or above them, are written key by key, after the whole tree was checked against
// what the files hold (sections in a file, string entries in a section), with the error of the call
// that the files would refuse.
OMRAPLATFORM_API LONG OmraRegWriteTree(HKEY key, LPCTSTR sub_key, const OmraRegistryTree &tree);

// Replaces each %NAME% by the environment variable NAME (looked up as written, then without regard to
// case); a reference to a variable that is not set stays as written. Returns the size of the expansion
// in characters with its terminating zero, which is written to dst only when it fits in dst_size;
// 0 when source is null.
OMRAPLATFORM_API DWORD ExpandEnvironmentStrings(LPCTSTR source, LPTSTR dst, DWORD dst_size);

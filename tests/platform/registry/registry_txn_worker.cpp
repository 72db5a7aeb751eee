// A second process for the transaction tests, working on HKEY_CURRENT_USER through transactions.
// Usage:
//   registry_txn_worker flip <rounds>    writes SOFTWARE\Flip whole in one state, then the other, in turn
//   registry_txn_worker read <rounds>    reads SOFTWARE\Flip in one snapshot; exits 1 on a mixed state
//   registry_txn_worker import <count>   creates SOFTWARE\Import\c<n> (n < count) with their values in one
//                                        transaction; prints "writing" when it starts and "committed" at
//                                        the end
//   registry_txn_worker count <rounds>   adds one to SOFTWARE\Counter's "count", one transaction a round
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "omraplatform/registry.h"

namespace {

constexpr char kFlip[] = "SOFTWARE\\Flip";
// The values of SOFTWARE\Flip and of its subkey "Detail" all carry the state's text.
const char *const kFlipValues[] = {"server", "port number", "user"};

LONG set_text(HKEY key, const char *name, const std::string &text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

std::string get_text(HKEY key, const char *name) {
  char data[256];
  DWORD size = sizeof data;
  if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return std::string(data, size ? size - 1 : 0);
}

// Runs body in a transaction and commits it; a round that meets ERROR_BUSY runs again (bounded).
template <typename Body>
bool in_transaction(DWORD options, Body body) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE txn = CreateTransaction(nullptr, nullptr, options, 0, 0, 0, nullptr);
    if (txn == INVALID_HANDLE_VALUE) return false;
    LONG status = body(txn);
    bool ok = status == ERROR_SUCCESS && CommitTransaction(txn);
    if (!ok && status == ERROR_SUCCESS) status = static_cast<LONG>(GetLastError());
    CloseHandle(txn);
    if (ok) return true;
    if (status != ERROR_BUSY) {
      std::fprintf(stderr, "transaction failed: %ld\n", static_cast<long>(status));
      return false;
    }
  }
  return false;
}

LONG write_flip(HANDLE txn, const std::string &state) {
  HKEY key = nullptr, detail = nullptr;
  LONG status = RegCreateKeyTransactedA(HKEY_CURRENT_USER, kFlip, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                        nullptr, txn, nullptr);
  if (status != ERROR_SUCCESS) return status;
  for (const char *name : kFlipValues) {
    if (status == ERROR_SUCCESS) status = set_text(key, name, state);
  }
  // A key made below a transacted key joins the transaction without being asked.
  if (status == ERROR_SUCCESS) status = RegCreateKeyEx(key, "Detail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &detail, nullptr);
  if (status == ERROR_SUCCESS) status = set_text(detail, "state", state);
  if (detail) RegCloseKey(detail);
  RegCloseKey(key);
  return status;
}

int flip(long rounds) {
  for (long n = 0; n < rounds; ++n) {
    if (!in_transaction(TRANSACTION_FOR_WRITING, [&](HANDLE txn) -> LONG { return write_flip(txn, n % 2 ? "two" : "one"); })) {
      return 3;
    }
  }
  return 0;
}

int read(long rounds) {
  long seen = 0;
  for (long n = 0; n < rounds; ++n) {
    std::string mixed;
    bool ok = in_transaction(0, [&](HANDLE txn) -> LONG {
      HKEY key = nullptr;
      LONG status = RegOpenKeyTransactedA(HKEY_CURRENT_USER, kFlip, 0, KEY_READ, &key, txn, nullptr);
      if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // not written yet
      if (status != ERROR_SUCCESS) return status;
      std::string first = get_text(key, kFlipValues[0]);
      for (const char *name : kFlipValues) {
        if (get_text(key, name) != first) mixed = std::string(name) + " differs from " + first;
      }
      HKEY detail = nullptr;
      if (RegOpenKeyEx(key, "Detail", 0, KEY_READ, &detail) == ERROR_SUCCESS) {
        if (get_text(detail, "state") != first) mixed = "Detail differs from " + first;
        RegCloseKey(detail);
      }
      ++seen;
      RegCloseKey(key);
      return ERROR_SUCCESS;
    });
    if (!ok) return 3;
    if (!mixed.empty()) {
      std::printf("mixed state: %s\n", mixed.c_str());
      return 1;
    }
  }
  std::printf("%ld\n", seen);
  return 0;
}

int import(long count) {
  bool ok = in_transaction(TRANSACTION_FOR_WRITING, [&](HANDLE txn) -> LONG {
    std::printf("writing\n");
    std::fflush(stdout);
    HKEY base = nullptr;
    LONG status = RegCreateKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\Import", 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &base, nullptr, txn, nullptr);
    for (long n = 0; status == ERROR_SUCCESS && n < count; ++n) {
      HKEY key = nullptr;
      std::string name = "c" + std::to_string(n);
      status = RegCreateKeyEx(base, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      for (int v = 0; status == ERROR_SUCCESS && v < 12; ++v) {
        status = set_text(key, ("value " + std::to_string(v)).c_str(), name);
      }
      if (key) RegCloseKey(key);
    }
    if (base) RegCloseKey(base);
    return status;
  });
  if (!ok) return 3;
  std::printf("committed\n");
  return 0;
}

int count(long rounds) {
  for (long n = 0; n < rounds; ++n) {
    bool ok = in_transaction(TRANSACTION_FOR_WRITING, [&](HANDLE txn) -> LONG {
      HKEY key = nullptr;
      LONG status = RegCreateKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\Counter", 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &key, nullptr, txn, nullptr);
      if (status != ERROR_SUCCESS) return status;
      DWORD value = 0, size = sizeof value;
      status = RegQueryValueEx(key, "count", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
      ++value;
      if (status == ERROR_SUCCESS) {
        status = RegSetValueEx(key, "count", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
      }
      RegCloseKey(key);
      return status;
    });
    if (!ok) return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  long n = std::strtol(argv[2], nullptr, 10);
  if (std::strcmp(argv[1], "flip") == 0) return flip(n);
  if (std::strcmp(argv[1], "read") == 0) return read(n);
  if (std::strcmp(argv[1], "import") == 0) return import(n);
  if (std::strcmp(argv[1], "count") == 0) return count(n);
  return 2;
}

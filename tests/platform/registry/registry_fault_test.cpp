// A disk that fills up in the middle of a write: a SQLite VFS over the real one that fails the Nth
// write with SQLITE_FULL. Swept over every write of a call, the call either succeeds whole or fails
// with ERROR_CANTWRITE and leaves the store as it was, and the store opens afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "omraplatform/registry.h"
#include "registry_test_util.h"
#include "test_support.h"

using omra::test::KeyHandle;
using omra::test::query;
using omra::test::set_string;
using omra::test::subkeys;

namespace {

// The default VFS found before the wrapper is registered; every call the wrapper does not change
// is forwarded to it.
sqlite3_vfs *g_real = nullptr;
// A copy of the real VFS with only its name, file size and xOpen changed.
sqlite3_vfs g_full_disk;
// One method table, rebuilt on every open, shared by every file the wrapper opens.
sqlite3_io_methods g_methods;
// Writes left before the disk is full; negative: never full.
int g_writes_left = -1;
// Set by fault_write when it refuses a write; sweep reads it to tell whether the fault was
// reached.
bool g_disk_filled = false;

// base comes first so a sqlite3_file pointer can be cast to FaultFile; the real file's storage
// follows right after the struct.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file *real;
};

sqlite3_file *real_of(sqlite3_file *file) { return reinterpret_cast<FaultFile *>(file)->real; }

// At zero every write fails with SQLITE_FULL, since the count stays at zero; a positive count is
// lowered and the write passes; a negative one always passes. With 2, two writes go through and
// the third fails.
int fault_write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset) {
  if (g_writes_left == 0) {
    g_disk_filled = true;
    return SQLITE_FULL;
  }
  if (g_writes_left > 0) --g_writes_left;
  return real_of(file)->pMethods->xWrite(real_of(file), data, amount, offset);
}

int fault_close(sqlite3_file *file) { return real_of(file)->pMethods->xClose(real_of(file)); }
int fault_read(sqlite3_file *f, void *d, int n, sqlite3_int64 o) { return real_of(f)->pMethods->xRead(real_of(f), d, n, o); }
int fault_truncate(sqlite3_file *f, sqlite3_int64 n) { return real_of(f)->pMethods->xTruncate(real_of(f), n); }
int fault_sync(sqlite3_file *f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int fault_size(sqlite3_file *f, sqlite3_int64 *n) { return real_of(f)->pMethods->xFileSize(real_of(f), n); }
int fault_lock(sqlite3_file *f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int fault_unlock(sqlite3_file *f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int fault_check(sqlite3_file *f, int *out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int fault_control(sqlite3_file *f, int op, void *arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int fault_sector(sqlite3_file *f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int fault_device(sqlite3_file *f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int fault_shm_map(sqlite3_file *f, int i, int size, int extend, void volatile **p) {
  return real_of(f)->pMethods->xShmMap(real_of(f), i, size, extend, p);
}
int fault_shm_lock(sqlite3_file *f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void fault_shm_barrier(sqlite3_file *f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int fault_shm_unmap(sqlite3_file *f, int remove) { return real_of(f)->pMethods->xShmUnmap(real_of(f), remove); }
int fault_fetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real_of(f)->pMethods->xFetch(real_of(f), o, n, p); }
int fault_unfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real_of(f)->pMethods->xUnfetch(real_of(f), o, p); }

int fault_open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *out_flags) {
  auto *wrapper = reinterpret_cast<FaultFile *>(file);
  // The real file lives in the space just past the wrapper, reserved by szOsFile in
  // SetUpTestSuite.
  wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
  // Left null unless the real open succeeds, so a failed open gets no methods from the wrapper.
  wrapper->base.pMethods = nullptr;
  int rc = g_real->xOpen(g_real, name, wrapper->real, flags, out_flags);
  if (rc == SQLITE_OK && wrapper->real->pMethods) {
    // Copying the whole real table keeps iVersion and any entries not overridden below.
    g_methods = *wrapper->real->pMethods;
    g_methods.xClose = fault_close;
    g_methods.xRead = fault_read;
    g_methods.xWrite = fault_write;
    g_methods.xTruncate = fault_truncate;
    g_methods.xSync = fault_sync;
    g_methods.xFileSize = fault_size;
    g_methods.xLock = fault_lock;
    g_methods.xUnlock = fault_unlock;
    g_methods.xCheckReservedLock = fault_check;
    g_methods.xFileControl = fault_control;
    g_methods.xSectorSize = fault_sector;
    g_methods.xDeviceCharacteristics = fault_device;
    // The shared memory methods exist only from version 2, and xFetch and xUnfetch only from
    // version 3.
    if (g_methods.iVersion >= 2) {
      g_methods.xShmMap = fault_shm_map;
      g_methods.xShmLock = fault_shm_lock;
      g_methods.xShmBarrier = fault_shm_barrier;
      g_methods.xShmUnmap = fault_shm_unmap;
    }
    if (g_methods.iVersion >= 3) {
      g_methods.xFetch = fault_fetch;
      g_methods.xUnfetch = fault_unfetch;
    }
    wrapper->base.pMethods = &g_methods;
  }
  return rc;
}

// Installed as the default VFS of the process before the registry opens its first store.
class FullDisk : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // sqlite3_vfs_find with nullptr returns the current default VFS.
    g_real = sqlite3_vfs_find(nullptr);
    g_full_disk = *g_real;
    g_full_disk.zName = "omra-full-disk";
    // Room for the wrapper plus the real file it holds.
    g_full_disk.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
    g_full_disk.xOpen = fault_open;
    // The second argument makes this the default VFS, so the registry's stores open through it.
    sqlite3_vfs_register(&g_full_disk, 1);
  }
  // Resets the count so a test that stops early does not leave the disk full for the next one.
  void TearDown() override { g_writes_left = -1; }
};

// Runs write with the disk filling after 0, 1, 2, ... writes until it gets through; check(true) after
// each success, check(false) after each failure, with the disk no longer full.
template <typename Write, typename Check>
void sweep(Write write, Check check) {
  // Counts the calls that ended in ERROR_CANTWRITE.
  int failed = 0;
  for (int allowed = 0; allowed < 200; ++allowed) {
    g_disk_filled = false;
    g_writes_left = allowed;
    LONG status = write(allowed);
    bool filled = g_disk_filled;
    // Reset before check runs, so its reads work on a disk that is no longer full.
    g_writes_left = -1;
    // Not filled means the call finished within the writes allowed, so the sweep ends; it must
    // have seen at least one failing call first.
    if (!filled) {
      ASSERT_EQ(status, ERROR_SUCCESS) << "after " << allowed << " writes";
      check(allowed, true);
      EXPECT_GT(failed, 0) << "the disk never filled in the middle of the call";
      return;
    }
    // A full disk met after the commit (a checkpoint) does not undo it.
    ASSERT_TRUE(status == ERROR_CANTWRITE || status == ERROR_SUCCESS) << status << " after " << allowed;
    failed += status != ERROR_SUCCESS;
    check(allowed, status == ERROR_SUCCESS);
  }
  FAIL() << "the write never got through";
}

}  // namespace

TEST_F(FullDisk, AFailedValueWriteLeavesTheStoreAsItWas) {
  KeyHandle key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Full", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(set_string(key, "before", "kept"), ERROR_SUCCESS);
  int written = 0;
  // A new name on each attempt, so a success is not hidden by an earlier one; 3000 bytes of data
  // take more than one write.
  sweep([&](int n) { return set_string(key, ("v" + std::to_string(n)).c_str(), std::string(3000, 'd')); },
        [&](int n, bool ok) {
          written += ok;
          std::string name = "v" + std::to_string(n);
          // The value exists exactly when the write reported success.
          EXPECT_EQ(query(key, name.c_str()) == "<error 2>", !ok) << name;
          // The value written before the sweep survives each failure: 4 characters plus the
          // terminator.
          EXPECT_EQ(query(key, "before"), std::string("kept", 5));
        });
  EXPECT_GE(written, 1);
  // Opened afresh, the store passes its check and holds what was written.
  setenv("OMRA_USER_REGISTRY", (omra::test::temp_dir() + "/elsewhere.db").c_str(), 1);
  EXPECT_TRUE(subkeys(HKEY_CURRENT_USER).empty());
  setenv("OMRA_USER_REGISTRY", (omra::test::temp_dir() + "/user-registry.db").c_str(), 1);
  KeyHandle again;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Full", 0, KEY_READ, again.out()), ERROR_SUCCESS);
  EXPECT_EQ(query(again, "before"), std::string("kept", 5));
}

TEST_F(FullDisk, AFailedKeyCreationMakesNoLevelOfIt) {
  sweep(
      [&](int n) {
        HKEY key = nullptr;
        // Three levels, none of which exists before the call.
        std::string path = "SOFTWARE\\Made" + std::to_string(n) + "\\Two\\Three";
        LONG status = RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) RegCloseKey(key);
        return status;
      },
      [&](int n, bool ok) {
        HKEY key = nullptr;
        std::string top = "SOFTWARE\\Made" + std::to_string(n);
        LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, (top + "\\Two\\Three").c_str(), 0, KEY_READ, &key);
        EXPECT_EQ(opened, ok ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << top;
        if (opened == ERROR_SUCCESS) RegCloseKey(key);
        // On failure even the top level is absent, so no part of the chain was kept.
        if (!ok) {
          EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, top.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << top;
        }
      });
}

TEST_F(FullDisk, ATreeWriteThatFailsMakesNoKeyOrValueOfIt) {
  // Forty keys of two values each, with data large enough to take several pages.
  OmraRegistryTree tree;
  // REG_SZ data carries its terminator; the REG_BINARY values below have none.
  tree.values = {{"top", REG_SZ, std::string(2000, 't') + '\0'}};
  for (int i = 0; i < 40; ++i) {
    OmraRegistryTree &sub = tree.subkeys.emplace_back();
    sub.name = "K" + std::to_string(i);
    sub.values = {{"a", REG_SZ, std::string(500, 'a') + '\0'}, {"b", REG_BINARY, std::string(500, 'b')}};
  }
  // The whole tree, 40 subkeys and 81 values, is written in one call.
  sweep([&](int n) { return OmraRegWriteTree(HKEY_CURRENT_USER, ("SOFTWARE\\Tree" + std::to_string(n)).c_str(), tree); },
        [&](int n, bool ok) {
          std::string top = "SOFTWARE\\Tree" + std::to_string(n);
          OmraRegistryTree read;
          LONG status = OmraRegReadTree(HKEY_CURRENT_USER, top.c_str(), &read);
          // The tree either reads back whole or its top key is missing.
          EXPECT_EQ(status, ok ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << top;
          if (ok) {
            EXPECT_EQ(read.subkeys.size(), 40u);
            EXPECT_EQ(read.values.size(), 1u);
          }
        });
}

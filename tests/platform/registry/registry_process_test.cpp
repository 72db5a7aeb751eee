// Stores shared between processes: writers at once lose nothing, also when none of them finds the store
// made yet; a writer killed in the middle leaves a store that opens and holds every write it finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "omraplatform/registry.h"
#include "registry_test_util.h"
#include "test_support.h"

using omra::test::KeyHandle;
using omra::test::query;
using omra::test::value_names;

namespace {

// Starts the writer with its standard output on a pipe; returns its pid and the pipe's read end.
pid_t start_writer(const char *key, const char *prefix, int count, FILE **output) {
  std::string count_text = std::to_string(count);
  char *argv[] = {const_cast<char *>(REGISTRY_WRITER), const_cast<char *>(key), const_cast<char *>(prefix),
                  count_text.data(), nullptr};
  return omra::test::spawn_with_output(argv, output);
}

int count_lines(FILE *in) {
  char line[64];
  int lines = 0;
  while (std::fgets(line, sizeof line, in)) ++lines;
  return lines;
}

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Each test a store file of its own, also when they all run in one process: this process's connection
// to a store that another test used would keep a writer from being the last to close it.
class RegistryProcesses : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::getenv("OMRA_USER_REGISTRY");
    std::string store = omra::test::temp_dir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    setenv("OMRA_USER_REGISTRY", store.c_str(), 1);
  }
  void TearDown() override { setenv("OMRA_USER_REGISTRY", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

}  // namespace

TEST_F(RegistryProcesses, TwoWritersAtOnceLoseNoWrite) {
  constexpr int kCount = 1000;
  FILE *out_a = nullptr, *out_b = nullptr;
  pid_t a = start_writer("SOFTWARE\\Shared", "a", kCount, &out_a);
  pid_t b = start_writer("SOFTWARE\\Shared", "b", kCount, &out_b);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // Each writer prints far less than a pipe holds, so reading one after the other blocks neither.
  int lines = count_lines(out_a) + count_lines(out_b);
  std::fclose(out_a);
  std::fclose(out_b);
  int status_a = wait_for(a), status_b = wait_for(b);
  ASSERT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << status_a;
  ASSERT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << status_b;
  EXPECT_EQ(lines, 2 * kCount);

  KeyHandle key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Shared", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  std::vector<std::string> names = value_names(key);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(names.size(), 2u * kCount);
  EXPECT_EQ(unique.size(), 2u * kCount);
  for (const char *prefix : {"a", "b"}) {
    for (int n = 0; n < kCount; n += 97) {
      std::string name = prefix + std::to_string(n);
      EXPECT_EQ(query(key, name.c_str()), "data of " + name + std::string(1, '\0'));
    }
  }
}

TEST_F(RegistryProcesses, WritersThatFindNoStoreYetAllSetItUpAndWrite) {
  // Several programs started at once on a machine without a store: each creates it or finds it made,
  // and none fails while another switches it to its journal mode.
  constexpr int kRounds = 15, kWriters = 4, kCount = 5;
  const std::string saved = std::getenv("OMRA_USER_REGISTRY");
  for (int round = 0; round < kRounds; ++round) {
    std::string store = omra::test::temp_dir() + "/fresh-" + std::to_string(round) + ".db";
    setenv("OMRA_USER_REGISTRY", store.c_str(), 1);  // the writers inherit it
    pid_t writers[kWriters];
    FILE *outputs[kWriters];
    for (int w = 0; w < kWriters; ++w) {
      std::string prefix(1, static_cast<char>('a' + w));
      writers[w] = start_writer("SOFTWARE\\Fresh", prefix.c_str(), kCount, &outputs[w]);
      ASSERT_GT(writers[w], 0);
    }
    int lines = 0;
    for (int w = 0; w < kWriters; ++w) {
      lines += count_lines(outputs[w]);
      std::fclose(outputs[w]);
      int status = wait_for(writers[w]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", writer " << w;
    }
    EXPECT_EQ(lines, kWriters * kCount) << "round " << round;
    KeyHandle key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Fresh", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key).size(), static_cast<size_t>(kWriters * kCount)) << "round " << round;
  }
  setenv("OMRA_USER_REGISTRY", saved.c_str(), 1);
}

TEST_F(RegistryProcesses, AWriterKilledInTheMiddleLeavesEveryFinishedWrite) {
  FILE *out = nullptr;
  pid_t writer = start_writer("SOFTWARE\\Killed", "v", 100000, &out);
  ASSERT_GT(writer, 0);
  char line[64];
  long last = -1;
  // Kill it once a few hundred writes have returned, while it is writing the next ones.
  while (last < 300 && std::fgets(line, sizeof line, out)) last = std::strtol(line, nullptr, 10);
  kill(writer, SIGKILL);
  // Writes that returned before the kill may still be in the pipe.
  while (std::fgets(line, sizeof line, out)) last = std::strtol(line, nullptr, 10);
  std::fclose(out);
  int status = wait_for(writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended before the kill";
  ASSERT_GE(last, 300);

  KeyHandle key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Killed", 0, KEY_ALL_ACCESS, key.out()), ERROR_SUCCESS);
  std::vector<std::string> names = value_names(key);
  // Every reported write is there; at most the one in flight at the kill is there unreported.
  ASSERT_GE(names.size(), static_cast<size_t>(last + 1));
  ASSERT_LE(names.size(), static_cast<size_t>(last + 2));
  for (long n = 0; n <= last; ++n) {
    std::string name = "v" + std::to_string(n);
    ASSERT_EQ(names[static_cast<size_t>(n)], name);
    ASSERT_EQ(query(key, name.c_str()), "data of " + name + std::string(1, '\0'));
  }
  // And the store still takes writes.
  EXPECT_EQ(omra::test::set_string(key, "after", "x"), ERROR_SUCCESS);
}

// A program that ends closes its stores: the main file alone (a backup copy of it, without the
// write-ahead log beside it) holds every write the program made.
TEST_F(RegistryProcesses, AProgramThatEndsLeavesEveryWriteInTheMainFile) {
  const std::string store = std::getenv("OMRA_USER_REGISTRY");
  constexpr int kCount = 300;
  FILE *out = nullptr;
  pid_t writer = start_writer("SOFTWARE\\Ended", "v", kCount, &out);
  ASSERT_GT(writer, 0);
  int lines = count_lines(out);
  std::fclose(out);
  int status = wait_for(writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(lines, kCount);

  struct stat wal;
  EXPECT_TRUE(stat((store + "-wal").c_str(), &wal) != 0 || wal.st_size == 0) << "writes left in the log";
  const std::string backup = omra::test::temp_dir() + "/backup.db";
  ASSERT_TRUE(std::filesystem::copy_file(store, backup));
  setenv("OMRA_USER_REGISTRY", backup.c_str(), 1);
  KeyHandle key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Ended", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  EXPECT_EQ(value_names(key).size(), static_cast<size_t>(kCount));
  EXPECT_EQ(query(key, ("v" + std::to_string(kCount - 1)).c_str()), "data of v299" + std::string(1, '\0'));
}

// A child made by fork that ends, with or without calls of its own, leaves the parent's connection and
// write-ahead log alone: the parent goes on reading and writing, and sees the child's write.
TEST_F(RegistryProcesses, AForkedChildThatEndsLeavesTheParentsStoreAlone) {
  const std::string store = std::getenv("OMRA_USER_REGISTRY");
  KeyHandle key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Forked", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                           nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(omra::test::set_string(key, "parent", "before"), ERROR_SUCCESS);
  for (bool child_writes : {false, true}) {
    SCOPED_TRACE(child_writes ? "the child writes" : "the child makes no call");
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      if (child_writes && omra::test::set_string(key, "child", "from the child") != ERROR_SUCCESS) code = 3;
      std::exit(code);  // runs the exit handlers, as a program that ends does
    }
    int status = wait_for(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(omra::test::file_exists(store + "-wal")) << "the child removed the parent's log";
    EXPECT_EQ(omra::test::set_string(key, "parent", "after"), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "parent"), std::string("after", 6));
  }
  EXPECT_EQ(query(key, "child"), std::string("from the child", 15));
}

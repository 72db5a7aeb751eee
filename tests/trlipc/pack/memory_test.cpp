/*
 * Checks the memory helpers. These cover zero-filled allocation, and release functions that clear
 * the caller's variable but release nothing when the length is 0. They also cover bounded copies
 * that blank-fill and refuse negative lengths, and the fatal-error path when allocation fails.
 * FailingAllocator makes allocations fail while it is in scope, and fatal_state() exposes the last
 * fatal code, user message and handled flag.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../failing_allocator.h"
#include "pack/memory.h"
#include "runtime_fixture.h"
#include "test_support.h"

using omra::test::FailingAllocator;
using omra::test::file_exists;
using omra::test::read_file;

class MemoryTest : public omra::test::RuntimeTest {};

TEST_F(MemoryTest, GetGivesZeroFilledBlocks) {
  // memory_get clears the block, so all 64 bytes read as zero.
  auto *block = static_cast<unsigned char *>(memory_get(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  void *variable = block;
  // memory_null releases the block and sets the variable to null.
  EXPECT_EQ(memory_null(&variable, 64), 0);
  EXPECT_EQ(variable, nullptr);
}

TEST_F(MemoryTest, ReleaseFunctionsHonourLengthAndNull) {
  // A length of 0 marks memory that is not owned: nothing is released, the variable is still cleared.
  char stack_text[8] = "abc";
  EXPECT_EQ(memory_free(stack_text, 0), 0);
  void *variable = stack_text;
  EXPECT_EQ(memory_null(&variable, 0), 0);
  EXPECT_EQ(variable, nullptr);

  void *owned = memory_get(10);
  int32_t length = 10;
  // memory_null_zero also resets the recorded length to 0, so the pair cannot be released twice.
  EXPECT_EQ(memory_null_zero(&owned, &length), 0);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(length, 0);

  // A null address or a variable that is already null is accepted without effect.
  memory_null_no_len(nullptr);
  char *none = nullptr;
  memory_null_no_len(&none);
  EXPECT_EQ(none, nullptr);
  char *text = static_cast<char *>(memory_get(4));
  memory_null_no_len(&text);
  EXPECT_EQ(text, nullptr);
}

TEST_F(MemoryTest, CopyFillCases) {
  struct Case {
    int32_t destination_length, source_length;
    const char *expected;
  } cases[] = {
      {11, 3, "abc        "},  // 3 copied, 8 blanks
      {2, 5, "ab"},            // 2 copied, nothing filled
      {5, 5, "abcde"},
      {0, 5, ""},
  };
  for (const Case &c : cases) {
    char destination[16];
    // Pre-filling with '#' exposes any byte written at or past destination_length.
    std::memset(destination, '#', sizeof destination);
    // Bytes after source_length are padded with the fill byte up to destination_length. A longer
    // source is cut at destination_length, and a length of 0 writes nothing.
    EXPECT_EQ(libsa_memcpy_fill(destination, "abcde", c.destination_length, c.source_length, ' '), 0);
    EXPECT_EQ(std::string(destination, c.destination_length), c.expected);
    EXPECT_EQ(destination[c.destination_length], '#') << "wrote past the destination";
  }
}

TEST_F(MemoryTest, CopyHandlesOverlap) {
  char text[] = "abcdef";
  // Copying "abcd" one place right over itself gives "aabcd", and the final 'f' is untouched, so
  // overlap is handled as by memmove.
  EXPECT_EQ(libsa_memcpy(text + 1, text, 4), 0);
  EXPECT_STREQ(text, "aabcdf");
}

TEST_F(MemoryTest, NegativeCopyLengthsCopyNothingAndLogNothing) {
  char destination[4] = "xyz";
  EXPECT_EQ(libsa_memcpy(destination, "abc", -1), 0);
  EXPECT_STREQ(destination, "xyz");
  // A negative length records a handled fatal state whose code is the length itself, and no log
  // file is written.
  EXPECT_EQ(trl::fatal_state().code, -1);
  EXPECT_STREQ(trl::fatal_state().user_message, "FTL_LIB4VMS_CPY");
  EXPECT_EQ(trl::fatal_state().handled, 1);
  EXPECT_FALSE(file_exists("pardex.log"));

  // Either length being negative triggers this; the code is whichever value is negative, -7 and
  // then -2.
  EXPECT_EQ(libsa_memcpy_fill(destination, "abc", 3, -7, ' '), 0);
  EXPECT_STREQ(destination, "xyz");
  EXPECT_EQ(trl::fatal_state().code, -7);
  EXPECT_STREQ(trl::fatal_state().user_message, "FTL_LIB4VMS_CPY_FILL");
  EXPECT_EQ(libsa_memcpy_fill(destination, "abc", -2, 3, ' '), 0);
  EXPECT_EQ(trl::fatal_state().code, -2);
  EXPECT_FALSE(file_exists("pardex.log"));
}

TEST_F(MemoryTest, TwoFailedAllocationsWriteOnePardexEntry) {
  // Before any failure, the user message is the generic default.
  EXPECT_STREQ(trl::fatal_state().user_message, "A fatal error has occurred in the application.\n");
  {
    FailingAllocator fail(1, true);
    EXPECT_EQ(memory_get(16), nullptr);
    // Two failures happen, but the expected file below holds exactly one entry.
    EXPECT_EQ(memory_get(16), nullptr);
  }
  EXPECT_EQ(read_file("pardex.log"), "UNRECOVERABLE ERROR ENCOUNTERED...\nError number: 17003 - memory get\n");
  // A memory_get failure sets code 17003 and replaces the user message with the virtual memory
  // text.
  EXPECT_EQ(trl::fatal_state().code, 17003);
  EXPECT_STREQ(trl::fatal_state().user_message,
               "Could not perform needed virtual memory function.\n"
               "Shutting down program for problem to be identified.\n");
}

TEST_F(MemoryTest, InternalAllocationsReportTheirOwnCodes) {
  {
    FailingAllocator fail(1);
    // memory_get_clear reports 17001 and memory_realloc_clear 17002. memory_error_text maps known
    // codes to their text and any other code to an empty string.
    EXPECT_EQ(trl::memory_get_clear(4, 8), nullptr);
  }
  EXPECT_EQ(read_file("pardex.log"), "UNRECOVERABLE ERROR ENCOUNTERED...\nError number: 17001 - memory get clear\n");

  void *block = trl::memory_get_clear(1, 4);
  {
    FailingAllocator fail(1);
    EXPECT_EQ(trl::memory_realloc_clear(block, 4096, 4), nullptr);
  }
  EXPECT_EQ(trl::fatal_state().code, 17002);
  EXPECT_STREQ(trl::memory_error_text(17000), "memory get no clear");
  EXPECT_STREQ(trl::memory_error_text(42), "");
  memory_free(block, 4);  // the old block survives a failed reallocation
}

TEST_F(MemoryTest, ReallocationZeroFillsTheNewPart) {
  auto *block = static_cast<unsigned char *>(trl::memory_realloc_or_get(nullptr, 4, 0));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 4);
  // The third argument is the old length. Growing from 4 to 1000 keeps the first 4 bytes and
  // zero-fills bytes 4 to 999.
  block = static_cast<unsigned char *>(trl::memory_realloc_or_get(block, 1000, 4));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[3], 0xAB);
  for (int i = 4; i < 1000; ++i) ASSERT_EQ(block[i], 0) << i;
  memory_free(block, 1000);
}

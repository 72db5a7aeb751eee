// Last-error stores, the error report and its log entries.
#include "transport/errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "pack/memory.h"
#include "test_support.h"
#include "log_helpers.h"
#include "transport/log.h"
#include "runtime_fixture.h"

namespace {

using omra::test::read_file;

using omra::test::mask_times;

// Uses the runtime fixture unchanged; each test starts with an empty error store and log.
class ErrorsTest : public omra::test::RuntimeTest {};

TEST_F(ErrorsTest, GetBeforeAnySetGivesCodeZeroAndNoText) {
  int code = 99;
  // The null text and the code 0 are both stored by no earlier call.
  EXPECT_EQ(ipc_getset_last_error(0, &code, nullptr), nullptr);
  EXPECT_EQ(code, 0);
}

// Mode 1 sets the code and takes its text from the error table, ignoring the text passed in. 705,
// 700 and 723 get their family texts; 724, 1201 and 699 are each expected to give an empty string.
TEST_F(ErrorsTest, SetFromTheTableTakesTheFamilyTextOrTheEmptyText) {
  struct Case {
    int code;
    const char *text;
  } cases[] = {{705, "Did not received expected OK packet for multiple packet message."},
               {700, "Previous PACK error caused problems"},
               {723, "Server error."},
               {724, ""},
               {1201, ""},
               {699, ""}};
  for (const Case &c : cases) {
    int code = c.code;
    // Streaming the code names the failing case in the message.
    EXPECT_STREQ(ipc_getset_last_error(1, &code, "ignored"), c.text) << c.code;
    int read = 0;
    EXPECT_STREQ(ipc_getset_last_error(0, &read, nullptr), c.text);
    EXPECT_EQ(read, c.code);
  }
}

// Mode -1 keeps the caller's text. The stored pointer differs from the caller's buffer, and
// changing that buffer afterwards leaves the stored text unchanged.
TEST_F(ErrorsTest, SetWithATextStoresACopyAndAcceptsItsOwnText) {
  char text[] = "own words";
  int code = 601;
  const char *stored = ipc_getset_last_error(-1, &code, text);
  EXPECT_NE(stored, text);
  text[0] = 'X';
  EXPECT_STREQ(stored, "own words");
  // Handing the stored text back must not read released memory.
  code = 602;
  // The new text is the store's own current text, so it has to be copied before the old copy is
  // released.
  EXPECT_STREQ(ipc_getset_last_error(-1, &code, ipc_getset_last_error(0, &code, nullptr)), "own words");
  code = 603;
  // A null text in mode -1 stores an empty string.
  EXPECT_STREQ(ipc_getset_last_error(-1, &code, nullptr), "");
}

// The counts are the number of codes in each family. 1110 lies past the pipe family, so its lookup
// gives null.
TEST_F(ErrorsTest, FamiliesHaveEveryCodeAndNothingElse) {
  EXPECT_EQ(trl::kIpcErrors.count, 24);
  EXPECT_EQ(trl::kSocketErrors.count, 25);
  EXPECT_EQ(trl::kPipeErrors.count, 10);
  EXPECT_STREQ(trl::kSocketErrors.text(619),
               "Received no data through socket. Most likely the other side has a problem.");
  EXPECT_STREQ(trl::kPipeErrors.text(1109), "Can't peek at pipe.");
  EXPECT_EQ(trl::kPipeErrors.text(1110), nullptr);
}

TEST_F(ErrorsTest, ReportWritesOneEntryAndReturnsReported) {
  // errno is cleared so the entry's errno line is always (0).
  errno = 0;
  EXPECT_EQ(trl::ipc_report_error(705), IPC_REPORTED);
  // mask_times replaces the timestamp with TIME so the whole entry can be compared exactly.
  EXPECT_EQ(mask_times(log_text()),
            "====================================================\n"
            "TIME\n"
            "IPC  error\n"
            "        ipcerr = (705) Did not received expected OK packet for multiple packet message.\n"
            "        errno = (0)\n"
            "=====================================================\n");
  int code = 0;
  ipc_getset_last_error(0, &code, nullptr);
  EXPECT_EQ(code, 705);
}

// 720 and 1203 come back unchanged; 1203 still sets the store, with an empty text. 701, 0 and
// IPC_REPORTED change neither the log nor the store. 20501 is logged and becomes IPC_REPORTED but
// leaves 1203 in the store.
TEST_F(ErrorsTest, PassThroughAndSilentCodes) {
  EXPECT_EQ(trl::ipc_report_error(720), 720);
  EXPECT_EQ(trl::ipc_report_error(1203), 1203);
  int code = 0;
  EXPECT_STREQ(ipc_getset_last_error(0, &code, nullptr), "");
  EXPECT_EQ(code, 1203);
  std::string before = log_text();
  EXPECT_EQ(trl::ipc_report_error(701), 701);
  EXPECT_EQ(trl::ipc_report_error(0), 0);
  EXPECT_EQ(trl::ipc_report_error(IPC_REPORTED), IPC_REPORTED);
  EXPECT_EQ(log_text(), before);
  ipc_getset_last_error(0, &code, nullptr);
  EXPECT_EQ(code, 1203);
  EXPECT_EQ(trl::ipc_report_error(20501), IPC_REPORTED);
  EXPECT_NE(log_text().find("        ipcerr = (20501) Trelio Zentrix received an unknown request message from the "
                            "client.\n"),
            std::string::npos);
  ipc_getset_last_error(0, &code, nullptr);
  EXPECT_EQ(code, 1203);
}

TEST_F(ErrorsTest, ChannelLostIsFatalOncePerProcess) {
  EXPECT_EQ(trl::ipc_report_error(714), IPC_REPORTED);
  EXPECT_EQ(trl::ipc_report_error(714), IPC_REPORTED);
  const std::string message =
      "The server unexpectedly shut down.\n\nSee the client ipc log file or the server ntrx log file for more "
      "information.\n\n";
  EXPECT_EQ(trl::fatal_state().code, 714);
  EXPECT_EQ(std::string(trl::fatal_state().user_message), message);
  EXPECT_EQ(read_file("pardex.log"), message);
  std::string log = log_text();
  size_t first = log.find("ipcerr = (714)");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("ipcerr = (714)", first + 1), std::string::npos);
}

TEST_F(ErrorsTest, AnUnwritableLogLosesTheEntryButSetsTheStore) {
  // A directory at the log's path makes the log impossible to open. The report still returns
  // IPC_REPORTED and sets the code and text.
  ASSERT_EQ(mkdir(trl::ipc_log_name(), 0700), 0);  // a directory where the file would be
  EXPECT_EQ(trl::ipc_report_error(719), IPC_REPORTED);
  int code = 0;
  EXPECT_STREQ(ipc_getset_last_error(0, &code, nullptr), "Cannot reconnect to server.");
  EXPECT_EQ(code, 719);
}

}  // namespace

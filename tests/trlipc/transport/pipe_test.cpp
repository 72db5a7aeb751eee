// The pipe transport against real child processes.
#include "transport/pipe.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "groups/groups.h"
#include "test_support.h"
#include "trlipc.h"
#include "transport/errors.h"
#include "transport/log.h"
#include "runtime_fixture.h"

using namespace trl;
using omra::test::read_file;

namespace {

using omra::test::count;
using omra::test::open_descriptors;

// The pipe transport's operation table, shared by every test here.
const TransportOps &ops = pipe_transport();

// Mode 0 of tp_error_text reads the pipe family's last error code without changing it.
int last_pipe_error() {
  int code = 0;
  ops.tp_error_text(0, &code, nullptr);
  return code;
}

// A script in the current directory; children run it with the arguments the transport gives them.
std::string script(const std::string &name, const std::string &body) {
  // Writes a bash script into the test's temporary directory and marks it executable with 0755, so
  // the transport can start it as a child.
  std::string path = omra::test::temp_dir() + "/" + name;
  std::ofstream(path) << "#!/bin/bash\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

// Copies what it reads from the pipe it was given back into the other pipe.
std::string echo_program() {
  // The second argument has the form "rrrrrrrr/wwwwwwww". The script takes the part before the
  // slash as the read descriptor and the part after it as the write descriptor, converts each from
  // base 16, and cat copies one to the other. For example "00000005/00000008" gives r=5 and w=8.
  return script("echo_child.sh", "h=$2; r=$((16#${h%/*})); w=$((16#${h#*/})); exec cat <&$r >&$w");
}

// The program text is copied because tp_connect takes a mutable char *. On success the slot number
// comes back; otherwise the error code. The packet length must stay at 32767.
int connect(const std::string &program, const char *host = "") {
  tp_endpoint endpoint = -1;
  uint16_t max = 32767;
  std::string copy = program;
  int result = ops.tp_connect(host, copy.data(), &endpoint, &max);
  EXPECT_EQ(max, 32767) << "a pipe channel keeps its packet length";
  return result == 0 ? endpoint.handle : result;
}

class PipeTest : public omra::test::RuntimeTest {};

}  // namespace

// Slots are handed out from 128 downwards, and a freed 128 is taken again before any lower slot.
TEST_F(PipeTest, ClientsTakeTheHighestFreeSlot) {
  EXPECT_EQ(connect("/bin/true"), 128);
  EXPECT_EQ(connect("/bin/true"), 127);
  EXPECT_EQ(ops.tp_shutdown(128), 0);
  EXPECT_EQ(connect("/bin/true"), 128);
  EXPECT_EQ(connect("/bin/true", "$host"), 126) << "a host beginning with $ is allowed";
}

// Once all 128 slots are filled, the next connect fails with 1104 and sets the endpoint to 0.
// reset_process_state closes every slot, which brings the descriptor count back to its starting
// value.
TEST_F(PipeTest, AllSlotsInUseFailsWith1104AndEndpoint0) {
  int before = open_descriptors();
  for (int slot = 128; slot >= 1; --slot) ASSERT_EQ(connect("/bin/true"), slot);
  tp_endpoint endpoint = -1;
  uint16_t max = 32767;
  char program[] = "/bin/true";
  EXPECT_EQ(ops.tp_connect("", program, &endpoint, &max), IPC_REPORTED);
  EXPECT_EQ(endpoint, 0);
  EXPECT_EQ(last_pipe_error(), 1104);
  trl::reset_process_state();
  EXPECT_EQ(open_descriptors(), before) << "closing the slots releases every descriptor";
}

// A host that does not begin with '$' fails before a slot is taken: slot 128's read handle stays
// -1, and exactly one pipe error entry is written.
TEST_F(PipeTest, HostTextNotBeginningWithDollarFailsWith1104) {
  tp_endpoint endpoint = -1;
  uint16_t max = 32767;
  char program[] = "/bin/true";
  EXPECT_EQ(ops.tp_connect("localhost", program, &endpoint, &max), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1104);
  int r = 0, w = 0;
  pipe_slot_handles(128, &r, &w);
  EXPECT_EQ(r, -1) << "the slot stays free";
  std::string log = read_file(ipc_log_name());
  EXPECT_EQ(count(log, "IPC PIPE error\n"), 1);
  EXPECT_NE(log.find("        ipcwpipeerr = (1104) Can't connect to named pipe.\n"), std::string::npos) << log;
}

// Valid slots run from 1 to 128, so 0 and 129 fail with 1105. Closing a free slot that is in range
// succeeds, but send, receive and sense on it fail. Two shutdowns plus these three failures make
// five log entries.
TEST_F(PipeTest, ShutdownChecksTheSlotNumber) {
  EXPECT_EQ(ops.tp_shutdown(0), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1105);
  EXPECT_EQ(ops.tp_shutdown(129), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1105);
  EXPECT_EQ(ops.tp_shutdown(5), 0) << "closing a free slot in range succeeds";
  ipc_buffer empty = {nullptr, 0, 0};
  int32_t flag = -1;
  EXPECT_EQ(ops.tp_send(5, &empty), IPC_REPORTED) << "a free slot has no handles";
  EXPECT_EQ(ops.tp_receive(5, &empty), IPC_REPORTED);
  EXPECT_EQ(ops.tp_sense(5, &flag), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1105);
  EXPECT_EQ(count(read_file(ipc_log_name()), "IPC PIPE error\n"), 5);
}

TEST_F(PipeTest, TheChildGetsTheMarkerAndItsTwoHandles) {
  std::string program = script("args_child.sh", "printf '%s\\n' \"$@\" > \"$0.args\"");
  ASSERT_EQ(connect(program), 128);
  // "\"<program>\" WPIPE rrrrrrrr/wwwwwwww"
  const std::string &line = pipe_last_command_line();
  // The program is quoted and followed by the WPIPE marker and the two handles.
  const std::string prefix = "\"" + program + "\" WPIPE ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  std::string handles = line.substr(prefix.size());
  // 17 characters: 8 hex digits, a slash, and 8 hex digits.
  ASSERT_EQ(handles.size(), 17u) << line;
  EXPECT_EQ(handles[8], '/');
  EXPECT_EQ(handles.find_first_not_of("0123456789abcdef/"), std::string::npos) << line;
  std::string args;
  // The child writes its argument file on its own schedule, so the file is polled every 10 ms
  // until it is non-empty.
  for (int i = 0; i < 200 && args.empty(); ++i) {  // bounded: about 2 seconds
    usleep(10000);
    args = read_file(program + ".args");
  }
  EXPECT_EQ(args, "WPIPE\n" + handles + "\n");
}

TEST_F(PipeTest, BytesGoThereAndBackThroughAChild) {
  int slot = connect(echo_program());
  ASSERT_EQ(slot, 128);
  std::vector<unsigned char> out(32767), in(32767);
  // i*7 taken mod 256 varies from byte to byte, so any byte that is lost or moved makes the echoed
  // buffer differ.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 7);
  ipc_buffer send = {out.data(), 32767, 0};
  ipc_buffer receive = {in.data(), 32767, 0};
  ASSERT_EQ(ops.tp_send(slot, &send), 0);
  ASSERT_EQ(ops.tp_receive(slot, &receive), 0);
  EXPECT_EQ(in, out);

  int32_t flag = -1;
  // Nothing is waiting yet, so sense gives 0. Once the echo child returns the single byte, sense
  // gives 1.
  EXPECT_EQ(ops.tp_sense(slot, &flag), 0);
  EXPECT_EQ(flag, 0);
  unsigned char byte = 42;
  ipc_buffer one = {&byte, 1, 0};
  ASSERT_EQ(ops.tp_send(slot, &one), 0);
  for (int i = 0; i < 100 && flag != 1; ++i) ASSERT_EQ(ops.tp_sense(slot, &flag), 0);  // 20 ms each
  EXPECT_EQ(flag, 1);
}

// Whether child is still ours to wait for (running, or ended and not yet reaped); nothing is reaped.
bool not_yet_reaped(pid_t child) {
  // WNOWAIT leaves the child reapable and WNOHANG returns at once. waitid returns 0 while the
  // child is still ours, running or a zombie, and fails once it has been reaped elsewhere.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Whether child is reaped (by someone else) within about seconds; polls without any pipe call.
bool reaped_within_seconds(pid_t child, int seconds) {
  // seconds*100 polls of 10 ms each, plus one final check.
  for (int i = 0; i < seconds * 100; ++i) {
    if (!not_yet_reaped(child)) return true;
    usleep(10000);
  }
  return !not_yet_reaped(child);
}

TEST_F(PipeTest, AChildIsReapedWhenItsSlotClosesAndOneThatRunsOnIsNotWaitedFor) {
  int slot = connect(echo_program());
  ASSERT_EQ(slot, 128);
  // The slot records the child's process ID; shutdown clears it to 0.
  pid_t echo = pipe_slot_child(slot);
  ASSERT_GT(echo, 0);
  EXPECT_TRUE(not_yet_reaped(echo));
  ASSERT_EQ(ops.tp_shutdown(slot), 0);
  EXPECT_EQ(pipe_slot_child(slot), 0);
  // Reaped by the close, or, when it took longer to end than the close waits, as soon as it ended.
  EXPECT_TRUE(reaped_within_seconds(echo, 5)) << "the child ended with its pipes and was not reaped";

  // A child that does not end with its pipes: the close returns while it runs on.
  slot = connect(script("stays_child.sh", "exec sleep 60"));
  pid_t stays = pipe_slot_child(slot);
  ASSERT_GT(stays, 0);
  ASSERT_EQ(ops.tp_shutdown(slot), 0);
  // Signal 0 only checks that the process exists.
  EXPECT_EQ(kill(stays, 0), 0) << "still running";
  ASSERT_TRUE(not_yet_reaped(stays));
  // Once it has ended it is reaped, without any further pipe call.
  ASSERT_EQ(kill(stays, SIGKILL), 0);
  EXPECT_TRUE(reaped_within_seconds(stays, 5)) << "a zombie until the next pipe call";
}

// /bin/true exits at once and closes its write end, so reading the 11-byte header fails with 1108.
TEST_F(PipeTest, AWriterThatIsGoneEndsTheReceiveWith1108) {
  int slot = connect("/bin/true");
  ASSERT_EQ(slot, 128);
  unsigned char bytes[11];
  ipc_buffer header = {bytes, 11, 0};
  EXPECT_EQ(ops.tp_receive(slot, &header), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1108);
}

TEST_F(PipeTest, AReaderThatIsGoneFailsTheSendWithoutASignal) {
  int slot = connect("/bin/true");
  ASSERT_EQ(slot, 128);
  // Wait until the child has ended: its end of the reply pipe then reads as closed.
  unsigned char byte = 0;
  ipc_buffer one = {&byte, 1, 0};
  // The one-byte receive fails only once the child has gone, so the send that follows meets a pipe
  // with no reader. It must fail with 1106 rather than kill the test with SIGPIPE.
  ASSERT_EQ(ops.tp_receive(slot, &one), IPC_REPORTED);
  std::vector<unsigned char> data(1000, 1);
  ipc_buffer send = {data.data(), 1000, 0};
  EXPECT_EQ(ops.tp_send(slot, &send), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1106);
}

// The missing program still takes slot 128, which is reported as the endpoint. The code is 1102,
// every descriptor opened for the attempt is closed again, both handles are reset to -1, and the
// log records errno 2.
TEST_F(PipeTest, AProgramThatCannotStartFailsWith1102AndLeavesNothingOpen) {
  int before = open_descriptors();
  tp_endpoint endpoint = -1;
  uint16_t max = 32767;
  char program[] = "/nonexistent/zentrixd";
  EXPECT_EQ(ops.tp_connect("", program, &endpoint, &max), IPC_REPORTED);
  EXPECT_EQ(endpoint, 128);
  EXPECT_EQ(last_pipe_error(), 1102);
  EXPECT_EQ(open_descriptors(), before);
  int r = 0, w = 0;
  pipe_slot_handles(128, &r, &w);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(w, -1);
  std::string log = read_file(ipc_log_name());
  EXPECT_NE(log.find("        ipcwpipeerr = (1102) Can't create server process.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("        errno = (2) No such file or directory\n"), std::string::npos) << log;
}

TEST_F(PipeTest, AChannelWhosePipeConnectFailedClosesNothingOfTheSlotsNextOwner) {
  // The failed channel stays for its caller to close; meanwhile another connection takes slot 128.
  rpi_login_record login{};
  char program[] = "/nonexistent/zentrixd";
  int failed = -1;
  char *message = nullptr;
  // Protocol 2 selects the pipe path. The failed connect returns 1102 but keeps its instance for
  // the caller to close.
  ASSERT_EQ(ipc_connect("", program, &login, 2, 2, 0, const_cast<rpi_group *>(trlrpi_group()), &failed, &message), 1102);
  ASSERT_EQ(dbirpi_find_instance(failed), 1);
  int slot = connect(echo_program());
  ASSERT_EQ(slot, 128);
  // Freeing the failed channel must leave slot 128, now owned by the echo connection, open.
  EXPECT_EQ(ipc_diskumbobulate(failed), 0);
  EXPECT_EQ(dbirpi_find_instance(failed), 0);
  int r = -1, w = -1;
  pipe_slot_handles(slot, &r, &w);
  EXPECT_GE(r, 0) << "the other connection's pipes were closed";
  EXPECT_GE(w, 0);
  EXPECT_EQ(ops.tp_shutdown(slot), 0);
}

// The handle text is written in the same %08lx/%08lx form the transport gives its children.
// Listening adopts those handles as slot 1 and refuses a second adoption with 1104.
TEST_F(PipeTest, ListenAdoptsTheHandlesAsSlot1) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  char text[40];
  std::snprintf(text, sizeof text, "%08lx/%08lx", static_cast<unsigned long>(fds[0]),
                static_cast<unsigned long>(fds[1]));
  tp_endpoint endpoint = 0;
  uint16_t max = 32767;
  ASSERT_EQ(ops.tp_listen(text, &endpoint, &max), 0);
  EXPECT_EQ(endpoint, 1);
  int r = 0, w = 0;
  pipe_slot_handles(1, &r, &w);
  EXPECT_EQ(r, fds[0]);
  EXPECT_EQ(w, fds[1]);
  EXPECT_EQ(ops.tp_listen(text, &endpoint, &max), IPC_REPORTED) << "slot 1 is taken";
  EXPECT_EQ(last_pipe_error(), 1104);

  // What goes into the write handle comes out of the read handle.
  unsigned char out[3] = {1, 2, 3}, in[3] = {};
  ipc_buffer send = {out, 3, 0}, receive = {in, 3, 0};
  // Both handles belong to one pipe, so the bytes sent come straight back.
  ASSERT_EQ(ops.tp_send(1, &send), 0);
  ASSERT_EQ(ops.tp_receive(1, &receive), 0);
  EXPECT_EQ(in[2], 3);
  EXPECT_EQ(ops.tp_close(1), 0);
  pipe_slot_handles(1, &r, &w);
  EXPECT_EQ(r, -1);
}

// Each of these texts is rejected with 1103. The null text is only checked for IPC_REPORTED.
TEST_F(PipeTest, ListenRejectsUnreadableHandleTexts) {
  tp_endpoint endpoint = 0;
  uint16_t max = 32767;
  for (const char *text : {"", "12", "zz/zz", "7fffff00/7fffff01", "ffffffffffff/3"}) {
    std::string copy = text;
    EXPECT_EQ(ops.tp_listen(copy.data(), &endpoint, &max), IPC_REPORTED) << text;
    EXPECT_EQ(last_pipe_error(), 1103) << text;
  }
  EXPECT_EQ(ops.tp_listen(nullptr, &endpoint, &max), IPC_REPORTED);
}

TEST_F(PipeTest, TheReportSetsTheStoreWhetherOrNotItWritesItsEntry) {
  // 0 and IPC_REPORTED pass straight through without creating the log file.
  EXPECT_EQ(pipe_report(0), 0);
  EXPECT_EQ(pipe_report(IPC_REPORTED), IPC_REPORTED);
  EXPECT_FALSE(omra::test::file_exists(ipc_log_name())) << "0 and -32766 write nothing";

  // With the log unopenable, the 1106 entry is lost but the store still gets 1106.
  ASSERT_EQ(mkdir(ipc_log_name(), 0700), 0);  // the log cannot be opened
  EXPECT_EQ(pipe_report(1106), IPC_REPORTED);
  EXPECT_EQ(last_pipe_error(), 1106);
  ASSERT_EQ(rmdir(ipc_log_name()), 0);

  // errno 0 makes the entry's errno line end with an empty system text after "(0) ".
  errno = 0;
  EXPECT_EQ(pipe_report(1107), IPC_REPORTED);
  int code = 0;
  EXPECT_STREQ(ops.tp_error_text(0, &code, nullptr), "Failed to send correct amount of info through the pipe.");
  EXPECT_EQ(code, 1107);
  const std::string expected_tail =
      "IPC PIPE error\n"
      "        ipcwpipeerr = (1107) Failed to send correct amount of info through the pipe.\n"
      "        errno = (0) \n"
      "====================================================\n";
  std::string log = read_file(ipc_log_name());
  // rfind at position 0 checks that the log starts with the separator line.
  EXPECT_EQ(log.rfind("====================================================\n", 0), 0u) << log;
  ASSERT_GE(log.size(), expected_tail.size());
  EXPECT_EQ(log.substr(log.size() - expected_tail.size()), expected_tail) << log;
}

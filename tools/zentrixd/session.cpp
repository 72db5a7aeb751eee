// The server side of the packet protocol for one client.
#include "session.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "handlers.h"
#include "pack/buffer.h"
#include "pack/memory.h"
#include "pack/pack.h"
#include "pack/packet.h"

namespace zentrixd {
namespace {

constexpr int kStop = IPC_MSG_STOP;
constexpr int kOk = IPC_MSG_OK;
constexpr int kResend = IPC_MSG_RESEND;
constexpr int kLogin = IPC_MSG_LOGIN;
// Replies to message numbers below this one always go out plainly in send_reply; the scenario
// faults there apply only from this number up.
constexpr int kFirstFunction = 20;
constexpr int kSessionAcceptMs = 10000;  // how long a named session port waits for its client
// answer_login reserves and listens on at most this many session ports before it gives up with
// status 723.
constexpr int kReservedPortTries = 50;

// When a signal interrupts nanosleep, it writes the time still left back into t, so the loop
// sleeps only the remainder; for example, 1500 ms becomes {1 s, 500000000 ns}.
void sleep_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// A fixed-size record field may fill its array without a terminator, so strnlen caps the text at
// size bytes, and a terminator inside the field cuts it short.
std::string field(const char *bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

// Into out: packet's header with the length field 5, which no packet can have.
bool bad_header(const ipc_buffer *packet, ipc_buffer *out) {
  int group = 0, message = 0, sequence = 0, number = 0;
  return trl::packet_group(packet, &group) == 0 && trl::packet_message_number(packet, &message) == 0 &&
         trl::packet_sequence_number(packet, &sequence) == 0 && trl::packet_number(packet, &number) == 0 &&
         trl::packet_write_header(out, group, message, sequence, number, 5) == 0;
}

// Into out: a copy of packet with another group number.
bool with_group(const ipc_buffer *packet, int group, ipc_buffer *out) {
  int message = 0, sequence = 0, number = 0;
  int32_t length = 0;
  // Besides the group, the header copy keeps the old length field, and the body bytes after the
  // header are appended unchanged; a packet shorter than a header fails at once.
  return packet->length >= trl::kPacketHeaderSize && trl::packet_message_number(packet, &message) == 0 &&
         trl::packet_sequence_number(packet, &sequence) == 0 && trl::packet_number(packet, &number) == 0 &&
         trl::packet_length(packet, &length) == 0 &&
         trl::packet_write_header(out, group, message, sequence, number, length) == 0 &&
         trl::buffer_append(out, packet->data + trl::kPacketHeaderSize, packet->length - trl::kPacketHeaderSize) == 0;
}

// Releases its buffer when it leaves scope unless b has been set to null, which is how
// receive_message hands a packet over to its parts list; buffer_new may give null, so callers test
// b first.
struct Owned {
  ipc_buffer *b;
  explicit Owned(int32_t capacity = 0) : b(trl::buffer_new(capacity)) {}
  ~Owned() { trl::buffer_release(b); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};

}  // namespace

Session::Session(const Config &config, const trl::TransportOps &ops, trl::tp_endpoint endpoint,
                 uint16_t max_packet_length)
    : config_(config), ops_(ops), endpoint_(endpoint), max_packet_length_(max_packet_length) {}

// endpoint_ may by now be the session port that answer_login swapped in, and that is the one shut
// down here.
Session::~Session() {
  trl::buffer_release(last_sent_);
  if (endpoint_ >= 0) ops_.tp_shutdown(endpoint_);
}

void Session::log_packet(const char *direction, const ipc_buffer *packet) const {
  if (!config_.log) return;
  // Starting at -1 means a header field that cannot be read shows as -1 in the log line instead of
  // stopping it.
  int group = -1, message = -1, sequence = -1, number = -1;
  int32_t length = -1;
  trl::packet_group(packet, &group);
  trl::packet_message_number(packet, &message);
  trl::packet_sequence_number(packet, &sequence);
  trl::packet_number(packet, &number);
  trl::packet_length(packet, &length);
  std::fprintf(stderr, "zentrixd[%d] %s group %d message %d sequence %d packet %d length %d (%d bytes)\n",
               static_cast<int>(getpid()), direction, group, message, sequence, number, length,
               packet ? packet->length : 0);
}

// Keeps a copy of the last packet that went out without error so receive_message can repeat it
// when the client asks for a resend; a failed send leaves the earlier copy in place.
bool Session::send_packet(const ipc_buffer *packet) {
  log_packet("send", packet);
  if (ops_.tp_send(endpoint_, packet) != 0) return false;
  trl::buffer_release(last_sent_);
  last_sent_ = trl::buffer_new_from(packet->length, packet->data);
  if (last_sent_) last_sent_->length = packet->length;
  return true;
}

// The header is read first and its length field checked against the header size and
// kMaxPacketLength before the body is read; for a length of header plus 100000 bytes, the body
// comes in pieces of 65536 and 34464 bytes.
bool Session::receive_packet(ipc_buffer *out) {
  unsigned char header_bytes[trl::kPacketHeaderSize];
  ipc_buffer header{header_bytes, trl::kPacketHeaderSize, 0};
  if (ops_.tp_receive(endpoint_, &header) != 0) return false;
  int32_t length = 0;
  trl::packet_length(&header, &length);
  if (length < trl::kPacketHeaderSize || length > trl::kMaxPacketLength) return false;
  // Whatever out held before is discarded, so the packet starts at its first byte.
  out->length = 0;
  if (trl::buffer_append(out, header_bytes, trl::kPacketHeaderSize) != 0) return false;
  // The body arrives in pieces, each backed by bytes before the buffer grows further.
  unsigned char piece[64 * 1024];
  while (out->length < length) {
    int32_t n = length - out->length;
    if (n > static_cast<int32_t>(sizeof piece)) n = sizeof piece;
    ipc_buffer chunk{piece, n, 0};
    if (ops_.tp_receive(endpoint_, &chunk) != 0 || trl::buffer_append(out, piece, n) != 0) return false;
  }
  log_packet("recv", out);
  return true;
}

// Reads packets until a whole message is in out. A resend request (kResend, packet number 0)
// repeats last_sent_ and reading goes on. A packet numbered above 0 is a part with more to come
// and is answered with OK. Number 0 either is the whole message or, after parts, is the last part,
// and then packgen_join builds out.
bool Session::receive_message(ipc_buffer *out) {
  ipc_buffer **parts = nullptr;
  int collected = 0;
  bool ok = false;
  for (;;) {
    Owned packet;
    if (!packet.b || !receive_packet(packet.b)) break;
    int message = 0, number = 0;
    trl::packet_message_number(packet.b, &message);
    trl::packet_number(packet.b, &number);
    // The session's group comes from the first packet it receives and is then used by every
    // control and reply packet it builds.
    if (group_ == 0) trl::packet_group(packet.b, &group_);
    if (message == kResend && number == 0) {
      if (!last_sent_ || !send_packet(last_sent_)) break;
      continue;
    }
    if (number > 0 || parts) {
      if (!parts) {
        // The list is sized from the first part's number and cleared, so slots not yet filled read
        // as null.
        parts = static_cast<ipc_buffer **>(trl::memory_get_clear(number + 2, sizeof(ipc_buffer *)));
        if (!parts) break;
      } else if (collected > 65536) {
        break;
      }
      parts[collected++] = packet.b;
      packet.b = nullptr;
      if (number > 0) {
        // The scenario fires once per session: a reply packet goes back where OK was expected, and
        // the connection is then drained and ended.
        if (config_.scenario.kind == ScenarioKind::kWrongAck && !fault_done_) {
          // A part answered with something other than an OK message.
          fault_done_ = true;
          Owned other(15);
          void *none[Call::kMaxArgs] = {};
          if (other.b && trl::packbld_reply(group_, message, counter_++, 0, other.b, none) == 0) send_packet(other.b);
          drain();
          break;
        }
        if (!send_control(kOk)) break;
        continue;
      }
      ok = trl::packgen_join(parts, out) == 0;
      break;
    }
    out->length = 0;
    ok = trl::buffer_append(out, packet.b->data, packet.b->length) == 0;
    break;
  }
  // Every collected part is released here, whether the join succeeded, failed or never happened.
  if (parts) {
    for (int i = 0; i < collected; ++i) trl::buffer_release(parts[i]);
    trl::raw_release(parts);
  }
  return ok;
}

// A message that fits one packet goes out as it is. A longer one is split into a null-terminated
// list, and after each part but the last an OK message must come back before the next part is
// sent; any other answer stops the send.
bool Session::send_message(const ipc_buffer *message) {
  if (message->length <= max_packet_length_) return send_packet(message);
  ipc_buffer **parts = nullptr;
  if (trl::packgen_split(message, max_packet_length_, &parts) != 0) return false;
  bool ok = true;
  for (int i = 0; ok && parts[i]; ++i) {
    ok = send_packet(parts[i]);
    if (ok && parts[i + 1]) {
      Owned ack;
      int answer = 0;
      ok = ack.b && receive_message(ack.b) && trl::packet_message_number(ack.b, &answer) == 0 && answer == kOk;
    }
  }
  trl::packgen_release_parts(parts);
  return ok;
}

bool Session::send_control(int message) {
  Owned packet(12);
  // counter_ advances for every packet the session builds, whether or not the send then succeeds.
  return packet.b && trl::packbld_control(group_, message, counter_++, packet.b) == 0 && send_packet(packet.b);
}

// The rest of the connection is read and dropped until the client goes away.
void Session::drain() {
  unsigned char scratch[4096];
  for (;;) {
    // One byte per receive, so whatever the client still sends is consumed until the transport
    // reports an error.
    ipc_buffer one{scratch, 1, 0};
    if (ops_.tp_receive(endpoint_, &one) != 0) return;
  }
}

bool Session::answer_login(ipc_buffer *request) {
  Call call;
  if (!unpack_request(request, &call) || !call.values[0]) return false;
  const auto *login = static_cast<const rpi_login_record *>(call.values[0]);
  std::string service = field(login->service, sizeof login->service);
  std::string user = field(login->user, sizeof login->user);
  std::string password = field(login->password, sizeof login->password);

  int32_t status = 0;
  std::string message = "Welcome to the simulated Zentrix server, " + user + ".";
  // A login is known when no accounts are configured, or when the first account with the same
  // service and user has the same password; an account whose service or user differs leaves known
  // false.
  bool known = config_.accounts.empty();
  for (const Account &a : config_.accounts) {
    if (a.service == service && a.user == user) {
      known = a.password == password;
      if (!known) message = "Login refused: wrong password for user " + user + ".";
      break;
    }
    message = "Login refused: no account for user " + user + " and service " + service + ".";
  }
  if (!known) status = config_.refused_status;
  if (config_.scenario.kind == ScenarioKind::kRefuseLogin) {
    // The scenario's number overrides any status found above, with 1203 passed to number().
    status = config_.scenario.number(1203);
    message = "Login refused by request.";
  }

  std::string reconnect;
  trl::tp_endpoint session_listener = -1;
  if (config_.scenario.kind == ScenarioKind::kReconnectText) {
    reconnect = config_.scenario.arg;
  } else if (status == 0 && config_.reconnect && ops_.tp_reserve_port && ops_.tp_listen && ops_.tp_accept) {
    for (int i = 0; i < kReservedPortTries && session_listener < 0; ++i) {
      // The reserved port name is written after the '#', and the whole text is used both as the
      // listen address and as the reconnect text sent to the client.
      char text[16] = "#";
      uint16_t max_length = 0;
      if (ops_.tp_reserve_port(text + 1) != 0) break;
      if (ops_.tp_listen(text, &session_listener, &max_length) != 0) session_listener = -1;
      else reconnect = text;
    }
    if (session_listener < 0) {
      // 723 is IPCERR_SERVER in the ipcerr table; the login is then refused like any other.
      status = 723;
      message = "The server could not open a session port.";
    }
  }

  call.set_out_text(1, reconnect);
  call.set_out_i32(2, status);
  call.set_out_text(3, message);
  Owned reply;
  // The reply header's status is 0; the login status travels to the client as output argument 2.
  if (!reply.b || trl::packbld_reply(call.group, kLogin, counter_++, 0, reply.b, call.values) != 0) return false;
  if (!send_message(reply.b)) return false;
  // A refused login still receives its reply, and the connection is then drained and the session
  // ends.
  if (status != 0) {
    drain();
    return false;
  }
  // Logged in: the session is no longer bound by the login time-out.
  alarm(0);
  if (session_listener < 0) return true;

  // The client leaves the dispatcher's connection and comes back on the session port.
  pollfd p{session_listener, POLLIN, 0};
  trl::tp_endpoint next = -1;
  bool accepted = poll(&p, 1, kSessionAcceptMs) == 1 && ops_.tp_accept(session_listener, &next) == 0;
  ops_.tp_close(session_listener);
  if (!accepted) return false;
  ops_.tp_shutdown(endpoint_);
  endpoint_ = next;
  return true;
}

bool Session::send_reply(ipc_buffer *reply, int message) {
  const Scenario &s = config_.scenario;
  // The delay applies before every reply, not only the first, with 100 passed to number().
  if (s.kind == ScenarioKind::kDelay) sleep_ms(s.number(100));
  // Each of the other scenarios fires once, on the first reply to a message numbered
  // kFirstFunction or higher.
  if (fault_done_ || message < kFirstFunction) return send_message(reply);
  fault_done_ = true;
  switch (s.kind) {
    case ScenarioKind::kCloseInHeader:
    case ScenarioKind::kCloseInBody: {
      // The cut goes through tp_send directly, so it is neither logged nor kept as last_sent_.
      // Returning false ends the session, and with it the connection.
      int32_t n = s.kind == ScenarioKind::kCloseInHeader ? 5 : trl::kPacketHeaderSize + 3;
      if (n > reply->length) n = reply->length;
      ipc_buffer cut{reply->data, n, 0};
      ops_.tp_send(endpoint_, &cut);
      return false;
    }
    case ScenarioKind::kStopInstead:
      send_control(kStop);
      drain();
      return false;
    case ScenarioKind::kResendFirst: {
      // The client answers with its last packet, the request, and then waits again for the reply.
      Owned again;
      // What the client sends back is read and ignored, and the real reply then follows.
      if (!send_control(kResend) || !again.b || !receive_message(again.b)) return false;
      return send_message(reply);
    }
    case ScenarioKind::kBadHeaderThenResend:
    case ScenarioKind::kGarbageHeaders: {
      // Headers whose length describes no packet: one followed by a resend request of our own, or six,
      // for which the client asks for a resend five times and then gives up.
      Owned bad(trl::kPacketHeaderSize);
      if (!bad.b || !bad_header(reply, bad.b)) return false;
      int count = s.kind == ScenarioKind::kGarbageHeaders ? 6 : 1;
      // These headers also bypass send_packet, so a later resend could only repeat the packet sent
      // before them.
      for (int i = 0; i < count; ++i) ops_.tp_send(endpoint_, bad.b);
      if (s.kind == ScenarioKind::kBadHeaderThenResend) send_control(kResend);
      drain();
      return false;
    }
    case ScenarioKind::kWrongGroup: {
      Owned other(reply->length);
      // The group 2 becomes 3, and any other group becomes 2, so the copy never carries the
      // session's own group.
      if (other.b && with_group(reply, group_ == 2 ? 3 : 2, other.b)) send_packet(other.b);
      drain();
      return false;
    }
    case ScenarioKind::kOutOfSequence: {
      ipc_buffer **parts = nullptr;
      if (trl::packgen_split(reply, max_packet_length_, &parts) != 0) return false;
      Owned ack;
      // Nothing is sent unless the reply splits into at least three parts; the content of the
      // acknowledgement is not checked.
      bool ok = parts[0] && parts[1] && parts[2] && send_packet(parts[0]) && ack.b && receive_message(ack.b);
      if (ok) send_packet(parts[2]);  // the part numbered one less is left out
      trl::packgen_release_parts(parts);
      drain();
      return false;
    }
    case ScenarioKind::kRequestFirst: {
      // A request the client does not know; it answers with status -1 and still waits for its reply.
      Owned request(12);
      unsigned char async_flag = 0;
      // The header's length field is kRequestArgsOffset, and one zero flag byte follows it; the
      // message number is the scenario's number, with 200 passed to number().
      if (!request.b ||
          trl::packet_write_header(request.b, group_, s.number(200), counter_++, 0, trl::kRequestArgsOffset) != 0 ||
          trl::buffer_append(request.b, &async_flag, 1) != 0 || !send_message(request.b)) {
        return false;
      }
      Owned answer;
      if (!answer.b || !receive_message(answer.b)) return false;
      return send_message(reply);
    }
    default:
      return send_message(reply);
  }
}

// A stop is answered with a stop and ends run with 0. Other requests go to the handler for their
// group and message. When unpacking fails or no handler exists, a reply is still sent with status
// -1, built with the session's group, not call.group.
bool Session::serve(ipc_buffer *request) {
  int message = 0;
  trl::packet_message_number(request, &message);
  if (message == kStop) {
    send_control(kStop);
    stopped_ = true;
    return false;
  }
  if (message == kLogin) return answer_login(request);
  Call call;
  int32_t status = -1;
  if (unpack_request(request, &call)) {
    if (Handler handler = find_handler(call.group, call.message)) status = handler(*this, call);
  }
  Owned reply;
  if (!reply.b || trl::packbld_reply(group_, message, counter_++, status, reply.b, call.values) != 0) return false;
  return send_reply(reply.b, message);
}

// Returns 0 only after a stop message and 1 for every other end: a failed receive, a refused
// login, a failed send or a fired scenario.
int Session::run() {
  for (;;) {
    Owned request;
    if (!request.b || !receive_message(request.b)) return stopped_ ? 0 : 1;
    if (!serve(request.b)) return stopped_ ? 0 : 1;
  }
}

}  // namespace zentrixd

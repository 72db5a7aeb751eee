// The pair server that answers on the client's thread.
#include "testing/peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "pack/buffer.h"
#include "pack/memory.h"
#include "pack/pack.h"
#include "pack/packet.h"
#include "trlipc.h"

namespace trl {
namespace {

// A packet's header length; serve needs this many buffered bytes before it can read a packet's
// total length.
constexpr size_t kHeader = 11;

// The fields of a packet's header; false when the bytes are not one.
bool header_of(const std::string &bytes, int *group, int *message, int *number, int32_t *length) {
  // The string's bytes are wrapped in place, without copying, for the packet header readers.
  ipc_buffer b{reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data())), static_cast<int32_t>(bytes.size()), 0};
  return packet_group(&b, group) == 0 && packet_message_number(&b, message) == 0 && packet_number(&b, number) == 0 &&
         packet_length(&b, length) == 0;
}

}  // namespace

PeerServer::~PeerServer() { close_all(); }

void PeerServer::accepted(int fd) { connections_.push_back(Connection{fd, {}}); }

void PeerServer::close_all() {
  for (Connection &c : connections_) ::close(c.fd);
  connections_.clear();
}

void PeerServer::send_bytes(Connection &c, const void *bytes, size_t n) {
  // Once a send failed or this side was shut down, nothing more is sent; MSG_NOSIGNAL turns a
  // closed client end into an error instead of SIGPIPE, and MSG_DONTWAIT keeps the client's thread
  // from blocking.
  if (c.ended) return;
  // The client reads everything before it sends again, so the socket pair's buffer never fills.
  if (::send(c.fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) c.ended = true;
}

void PeerServer::send_control(Connection &c, int group, int message) {
  ipc_buffer *packet = buffer_new(12);
  // sequence_ is shared by every connection and counts each control and reply packet sent.
  if (packet && packbld_control(group, message, sequence_++, packet) == 0) {
    send_bytes(c, packet->data, static_cast<size_t>(packet->length));
  }
  buffer_release(packet);
}

void PeerServer::sent(int fd) {
  // The peer's own allocations stay out of the way of a test that makes the client's allocations fail.
  const Allocator *client_allocator = set_allocator(nullptr);
  // The previous allocator comes back after serving, so the client's own allocations still follow
  // it.
  serve(fd);
  set_allocator(client_allocator);
}

void PeerServer::serve(int fd) {
  for (Connection &c : connections_) {
    if (c.fd != fd) continue;
    char chunk[4096];
    // Drains whatever arrived without blocking; recv returning 0 (end of stream) or -1 (nothing
    // waiting) ends the loop.
    for (;;) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) break;
      c.inbox.append(chunk, static_cast<size_t>(n));
      bytes_received_ += n;
    }
    while (c.inbox.size() >= kHeader) {
      int group = 0, message = 0, number = 0;
      int32_t length = 0;
      // Stops at an unreadable header, at a length shorter than a header (which could never
      // advance the inbox), or at a packet not yet complete. Example: 30 buffered bytes with a
      // length of 20 give one packet, and 10 bytes wait for the next send.
      if (!header_of(c.inbox.substr(0, kHeader), &group, &message, &number, &length) ||
          length < static_cast<int32_t>(kHeader) || c.inbox.size() < static_cast<size_t>(length)) {
        break;
      }
      std::string packet = c.inbox.substr(0, static_cast<size_t>(length));
      c.inbox.erase(0, static_cast<size_t>(length));
      ++packets_received_;
      answer(c, packet);
    }
    return;
  }
}

void PeerServer::answer(Connection &c, const std::string &packet) {
  int group = 0, message = 0, number = 0;
  int32_t length = 0;
  header_of(packet, &group, &message, &number, &length);
  // After login this answers every packet, control packets included, with a resend request.
  if (c.logged_in && behaviour == Behaviour::kResendForever) {
    ++resends_sent_;
    send_control(c, group, IPC_MSG_RESEND);
    return;
  }
  if (message == IPC_MSG_OK || message == IPC_MSG_RESEND) return;
  // A non-final part adds its payload to collected and is acknowledged with OK. Example: two parts
  // of 100 bytes then a final 50 give collected 89 + 89 = 178 and whole 228.
  if (number > 0) {
    c.collected += length - static_cast<int32_t>(kHeader);
    send_control(c, group, IPC_MSG_OK);
    return;
  }
  int32_t whole = c.collected + length;
  c.collected = 0;
  if (message == IPC_MSG_STOP) {
    send_control(c, group, IPC_MSG_STOP);
    return;
  }
  ipc_buffer *reply = buffer_new(0);
  void *values[4] = {};
  char empty[] = "";
  char server_message[] = "peer";
  char *reconnect_text = empty;
  char *message_text = server_message;
  int32_t login_status = 0;
  int32_t status = whole;
  if (message == IPC_MSG_LOGIN) {
    // Login reply arguments fill elements 1 to 3; element 0 stays null.
    values[1] = &reconnect_text;
    values[2] = &login_status;
    values[3] = &message_text;
    status = 0;
    c.logged_in = true;
  } else if (behaviour == Behaviour::kRawReply) {
    send_bytes(c, raw_reply.data(), raw_reply.size());
    if (!keep_open) {
      ::shutdown(c.fd, SHUT_WR);
      c.ended = true;
    }
    buffer_release(reply);
    return;
  }
  if (reply && packbld_reply(group, message, sequence_++, status, reply, values) == 0) {
    size_t n = static_cast<size_t>(reply->length);
    // The login reply is always sent whole, so login completes before the header-only behaviour
    // starts.
    if (message != IPC_MSG_LOGIN && behaviour == Behaviour::kSilentAfterHeader) n = kHeader;
    send_bytes(c, reply->data, n);
  }
  buffer_release(reply);
}

}  // namespace trl

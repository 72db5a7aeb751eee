// A server for pair connections that runs on the client's thread: after every send of the client it
// reads what arrived and answers each complete packet the way the server of the exchange does, so that
// logins, calls, multi-packet requests and disconnects complete without a second thread or process.
//
// Answers: a login gets status 0, an empty reconnect text and the server message "peer"; each non-final
// part of a message gets an OK message; a stop message is answered with a stop message; any other
// request gets a reply with status = the request's whole length in bytes (all parts) and no arguments.
// A behaviour other than kAnswer replaces the answer to every request after the login.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/pair.h"

namespace trl {

class PeerServer : public PairServer {
 public:
  enum class Behaviour {
    kAnswer,             // as above
    kResendForever,      // answers every packet after the login with a resend request
    kSilentAfterHeader,  // sends the 11-byte header of the reply and then nothing
    kRawReply,           // sends raw_reply instead of the reply, then ends its side of the stream
  };
  Behaviour behaviour = Behaviour::kAnswer;
  std::string raw_reply;
  // With kRawReply: keep the stream open after raw_reply (a server that goes silent).
  bool keep_open = false;

  ~PeerServer() override;
  void accepted(int fd) override;
  void sent(int fd) override;

  // Closes every server end; the client's next receive sees the end of the stream.
  void close_all();
  // The server end of the latest connection, or -1.
  int last_fd() const { return connections_.empty() ? -1 : connections_.back().fd; }
  // How many resend requests it sent.
  int resends_sent() const { return resends_sent_; }
  // How many bytes it received.
  int64_t bytes_received() const { return bytes_received_; }
  // How many packets it received.
  int packets_received() const { return packets_received_; }

 private:
  struct Connection {
    int fd;
    std::string inbox;
    int32_t collected = 0;  // bytes of the parts of a message so far
    bool logged_in = false;
    bool ended = false;  // this side of the stream was shut down
  };
  void serve(int fd);
  void answer(Connection &c, const std::string &packet);
  void send_bytes(Connection &c, const void *bytes, size_t n);
  void send_control(Connection &c, int group, int message);
  std::vector<Connection> connections_;
  int32_t sequence_ = 1;
  int resends_sent_ = 0;
  int packets_received_ = 0;
  int64_t bytes_received_ = 0;
};

}  // namespace trl

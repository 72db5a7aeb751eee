// A fixture for tests that run the message layer over the pair transport (with or without the fault
// wrapper) against a PeerServer on the test's own thread, with the runtime's state reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "groups/groups.h"
#include "log_helpers.h"
#include "runtime_fixture.h"
#include "pack/descriptors.h"
#include "pack/memory.h"
#include "testing/fault.h"
#include "testing/pair.h"
#include "testing/peer.h"
#include "transport/channel.h"
#include "transport/errors.h"
#include "transport/log.h"
#include "transport/socket.h"

namespace omra::test {

inline constexpr int kPairProtocol = 40;
inline constexpr int kFaultProtocol = 41;
inline constexpr char kPeerService[] = "peer";
inline constexpr int kPing = 22;       // trlrpi_ping: the instance in, no out-arguments
inline constexpr int kDeleteRdf = 36;  // trlrpi_delete_rdf: the instance and a text in

class SeamsTest : public RuntimeTest {
 protected:
  void SetUp() override { fresh_process(); }
  void TearDown() override {
    peer_.close_all();
    RuntimeTest::TearDown();
  }
  // The state of a new process with an empty log, the test transports registered and the peer serving.
  void fresh_process() {
    trl::reset_process_state();
    unlink(trl::ipc_log_name());
    trl::transport_register(kPairProtocol, &trl::pair_transport());
    trl::transport_register(kFaultProtocol, &trl::fault_transport());
    trl::pair_serve(kPeerService, &peer_);
    // A fault in these tests must never leave a receive waiting for ever.
    trl::socket_set_receive_deadline_ms(10000);
  }

  // Empties the log and the ipc last error.
  static void reset_log() {
    trl::ipc_log_close();
    unlink(trl::ipc_log_name());
    trl::ipc_error_store().reset();
  }

  // ipc_connect over protocol to the peer, as trlrpi_connect does.
  int connect(int protocol, int *instance) {
    rpi_login_record login{};
    std::snprintf(login.service, sizeof login.service, "trl");
    std::snprintf(login.user, sizeof login.user, "seams");
    char service[] = "peer";
    char *message = nullptr;
    int rc = ipc_connect("", service, &login, 2, protocol, 0, const_cast<rpi_group *>(trl::trlrpi_group()), instance,
                         &message);
    memory_null_no_len(&message);
    return rc;
  }

  trl::PeerServer peer_;
};

// The codes of the error entries in the log, in order ("ipcerr", "ipcsocerr" and "ipcwpipeerr" lines).
inline std::vector<int> logged_codes() {
  std::string log = ipc_log_text();
  static const std::regex entry(R"((ipcerr|ipcsocerr|ipcwpipeerr) = \((-?\d+)\))");
  std::vector<int> codes;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator(); ++it) {
    codes.push_back(std::stoi((*it)[2]));
  }
  return codes;
}

inline std::string join(const std::vector<int> &codes) {
  std::string out;
  for (int c : codes) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

}  // namespace omra::test

// The connect request conversions, the connect state and the stripping of initialization variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portico.h"

namespace {

// Reads variable slot i as a string. Slots are 50 bytes apart in request.variables, so slot 9
// starts at byte 450. strnlen caps the read at 50, so a slot without a terminator still ends at
// its own boundary.
std::string slot(const rpi_connect_info &request, int i) {
  return std::string(request.variables + i * 50, strnlen(request.variables + i * 50, 50));
}

// InfoToConnectRequest copies each text only up to its field size. The 150-character server gives
// 100 characters and the 60-character service gives 50. The 50-character password fills its field
// exactly, while shorter texts are padded with NULs.
TEST(ConnectRequest, InfoToRequestCutsEveryFieldToItsSize) {
  CConnectInfo info;
  info.m_strServer = std::string(150, 's').c_str();
  info.m_strPortNumber = "#23341";
  info.m_strService = std::string(60, 'v').c_str();
  info.m_strUser = "user";
  info.m_strPassword = std::string(50, 'p').c_str();
  info.m_strPath = "/path";
  info.m_nDebugLevel = 1;
  info.m_nSelTestLevel = 2;
  info.m_nIpcClientDebug = 3;
  info.m_nIpcServerDebug = 4;
  info.m_nDspDebug = 5;
  info.AddVariable(std::string(30, 'n').c_str(), "dropped", std::string(30, 'v').c_str());
  // Adds V1 to V11, so with the long variable there are twelve, two more than the ten slots take.
  for (int i = 1; i < 12; ++i) info.AddVariable(("V" + std::to_string(i)).c_str(), "", "x");

  rpi_connect_info request;
  std::memset(&request, 0x55, sizeof request);  // the terminators and the protocol selector stay
  InfoToConnectRequest(info, &request);
  EXPECT_EQ(std::string(request.server, 100), std::string(100, 's'));
  // Byte 100 still holds the fill, so no terminator is written after the server's 100 characters.
  EXPECT_EQ(request.server[100], 0x55);
  EXPECT_EQ(std::string(request.service, 50), std::string(50, 'v'));
  EXPECT_EQ(std::string(request.password, 50), std::string(50, 'p'));
  EXPECT_EQ(std::string(request.user, 50), std::string("user") + std::string(46, '\0'));
  EXPECT_EQ(request.protocol_selector, 0x55555555);
  // The 30 name characters, the "=" and a value cut to 18 make 49. That leaves the slot's last
  // byte for the terminator checked next, and the description does not appear in the slot.
  EXPECT_EQ(slot(request, 0), std::string(30, 'n') + "=" + std::string(18, 'v'));
  EXPECT_EQ(request.variables[49], 0);
  // Slot 0 holds the long variable and V1 to V9 follow in slots 1 to 9, so V10 and V11 are not
  // written.
  EXPECT_EQ(slot(request, 9), "V9=x");  // the first ten only
  EXPECT_EQ(request.debug_level, 1);
  EXPECT_EQ(request.select_test_level, 2);
  EXPECT_EQ(request.ipc_client_debug_level, 3);
  EXPECT_EQ(request.ipc_server_debug_level, 4);
  EXPECT_EQ(request.dispatcher_debug_level, 5);
}

// ConnectRequestToInfo splits each slot at its first "=". It drops the name's leading spaces but
// keeps the space before "=", and trims the value on both sides. Blank and empty slots are
// skipped, and a slot without "=" gives an empty name with the whole text as the value. Five
// filled slots, one of them blank, give four variables.
TEST(ConnectRequest, RequestToInfoReadsTheSlots) {
  rpi_connect_info request;
  std::memset(&request, 0, sizeof request);
  std::strcpy(request.server, "host");
  std::memset(request.user, 'u', sizeof request.user);  // no terminator: read up to the field's end
  std::strcpy(request.variables + 0 * 50, "A=1");
  std::strcpy(request.variables + 1 * 50, " B = 2 ");
  std::strcpy(request.variables + 2 * 50, "   ");
  std::strcpy(request.variables + 3 * 50, "novalue");
  std::strcpy(request.variables + 4 * 50, "C=x=y");
  request.debug_level = -1;
  request.dispatcher_debug_level = 1;
  CConnectInfo info;
  ConnectRequestToInfo(&request, info);
  EXPECT_STREQ(info.m_strServer, "host");
  // The field has no terminator, so all 51 bytes of it are read.
  EXPECT_EQ(std::string(info.m_strUser), std::string(51, 'u'));
  // A negative level is carried over as it is.
  EXPECT_EQ(info.m_nDebugLevel, -1);
  EXPECT_EQ(info.m_nDspDebug, 1);
  ASSERT_EQ(info.m_nVarCount, 4);
  const auto &v = info.Variables();
  EXPECT_STREQ(v[0].name, "A");
  EXPECT_STREQ(v[0].value, "1");
  EXPECT_STREQ(v[1].name, "B ");
  EXPECT_STREQ(v[1].value, "2");
  EXPECT_STREQ(v[2].name, "");
  EXPECT_STREQ(v[2].value, "novalue");
  EXPECT_STREQ(v[3].value, "x=y");
}

// OmraRemoveConnectionVariables removes a variable whose name has a subkey under
// PORTICO_CONNECTION_VARIABLES. Without that key nothing changes. The match keeps case, so "INIT"
// goes and "init" stays, and the other fields of the info are untouched.
TEST(ConnectRequest, InitializationVariablesAreStripped) {
  CConnectInfo info;
  info.AddVariable("INIT", "", "1");
  info.AddVariable("init", "", "2");
  info.AddVariable("Other", "", "3");
  OmraRemoveConnectionVariables(info);  // no key: unchanged
  EXPECT_EQ(info.m_nVarCount, 3);
  CRegistry key;
  // CreateKey returns 1 when the key is made.
  ASSERT_EQ(key.CreateKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_VARIABLES "\\INIT"), 1);
  info.m_strServer = "kept";
  OmraRemoveConnectionVariables(info);
  ASSERT_EQ(info.m_nVarCount, 2);
  EXPECT_STREQ(info.Variables()[0].name, "init");  // names compare with case
  EXPECT_STREQ(info.m_strServer, "kept");
}

// PorticoGetConnectState hands out the same object on every call, so all callers share one state.
// It starts disconnected, with nothing unsaved and an empty last connection.
TEST(ConnectRequest, ConnectStateStartsEmpty) {
  PorticoConnectState &state = PorticoGetConnectState();
  EXPECT_EQ(&state, &PorticoGetConnectState());
  EXPECT_EQ(state.connected, 0);
  EXPECT_EQ(state.unsaved, 0);
  EXPECT_EQ(state.last_connect.m_nVarCount, 0);
}

}  // namespace

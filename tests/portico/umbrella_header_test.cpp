// A program that includes only the umbrella header portico.h reaches the library's exports: this file
// must compile with nothing else of Portico, and OmraConnect, called as such a program calls it, ends
// without a display as Cancel and hands back no connection.
#include "portico.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UmbrellaHeader, OmraConnectWithoutADisplayChoosesNothing) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  CConnectInfo info;
  EXPECT_EQ(OmraConnect(info, "", 1, PORTICO_CONNECT_PLAIN, nullptr, 0), 0);
  EXPECT_TRUE(info.m_strConnectName.IsEmpty());
}

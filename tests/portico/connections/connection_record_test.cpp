// OmraConnection: the copy rule, copies, and the environment entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portico.h"

namespace {

struct EnvVar {
  std::string name, description, value;
};

// Fetches one entry through GetEnvVar, which must return 1. The three texts are copied into
// std::string, a null becoming "", and only then is each released with OmraFreeText, since the
// caller owns what GetEnvVar hands out.
EnvVar get(const OmraConnection &record, int index) {
  char *name = nullptr, *description = nullptr, *value = nullptr;
  EXPECT_EQ(record.GetEnvVar(index, &name, &description, &value), 1);
  EnvVar result{name ? name : "", description ? description : "", value ? value : ""};
  OmraFreeText(name);
  OmraFreeText(description);
  OmraFreeText(value);
  return result;
}

// This is the setters' copy rule. Null, empty and all-space input store a null pointer, and
// trailing spaces are cut. Leading spaces and a trailing tab are kept, so only spaces at the end
// are dropped.
TEST(ConnectionRecord, CopyRuleDropsTrailingSpacesOnlyAndStoresEmptyAsNull) {
  struct Case {
    const char *in;
    const char *stored;  // null: the field is null
  } const cases[] = {
      {nullptr, nullptr}, {"", nullptr}, {"  ", nullptr}, {"ab  ", "ab"}, {" ab", " ab"}, {"ab\t", "ab\t"},
  };
  for (const Case &c : cases) {
    OmraConnection record;
    record.SetUserName(c.in);
    if (c.stored) {
      ASSERT_NE(record.m_pszUserName, nullptr) << c.in;
      EXPECT_STREQ(record.m_pszUserName, c.stored);
    } else {
      EXPECT_EQ(record.m_pszUserName, nullptr) << (c.in ? c.in : "(null)");
    }
  }
  // The constructor applies the same rule to each argument: "node  " becomes "node", "" becomes
  // null and " pw" keeps its leading space.
  OmraConnection constructed("node  ", "", " pw", nullptr);
  EXPECT_STREQ(constructed.m_pszNodeName, "node");
  EXPECT_EQ(constructed.m_pszUserName, nullptr);
  EXPECT_STREQ(constructed.m_pszPassword, " pw");
}

// A default record has all nine texts null, no variables, no hive and a zero reserved field.
TEST(ConnectionRecord, DefaultRecordIsEmpty) {
  OmraConnection record;
  for (char *text : {record.m_pszConnectName, record.m_pszNodeName, record.m_pszUserName, record.m_pszPortNumber,
                     record.m_pszService, record.m_pszPassword, record.m_pszDictPath, record.m_pszProtocol,
                     record.m_pszServerType}) {
    EXPECT_EQ(text, nullptr);
  }
  EXPECT_EQ(record.m_nEnvVarCount, 0);
  EXPECT_EQ(record.m_hHive, nullptr);
  EXPECT_EQ(record.m_nReserved, 0);
}

// The table holds ten entries; the eleventh AddEnvVar returns 0 and leaves the count at ten.
TEST(ConnectionRecord, AddEnvVarStopsAtTen) {
  OmraConnection record;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(record.AddEnvVar(("N" + std::to_string(i)).c_str(), "d", "v"), 1);
  EXPECT_EQ(record.AddEnvVar("N10", "d", "v"), 0);
  EXPECT_EQ(record.m_nEnvVarCount, 10);
  EXPECT_EQ(get(record, 9).name, "N9");
}

TEST(ConnectionRecord, SlotsAreCutToTheirSizes) {
  OmraConnection record;
  std::string name(30, 'n'), value(30, 'v');
  // A 30-character name, "=" and the value cut to 18 give 49 characters plus the terminator,
  // filling the 50-byte slot. The description keeps 99 characters.
  record.SetEnvVar(0, name.c_str(), std::string(99, 'd').c_str(), value.c_str());
  EXPECT_EQ(std::string(record.m_szEnvVars[0]), name + "=" + std::string(18, 'v'));
  EXPECT_EQ(std::strlen(record.m_szEnvVars[0]), 49u);
  EXPECT_EQ(std::string(record.m_szEnvVarDescs[0]), std::string(99, 'd'));
  record.SetEnvVar(1, "a", std::string(150, 'e').c_str(), "b");
  // A 150-character description is cut to the same 99.
  EXPECT_EQ(std::string(record.m_szEnvVarDescs[1]), std::string(99, 'e'));
  // A shorter text leaves nothing of the longer one behind.
  record.SetEnvVar(0, "x", "", "y");
  // All OMRA_ENV_VAR_SIZE bytes are compared: "x=y" followed by 47 NULs, so the slot is cleared
  // before it is written.
  EXPECT_EQ(std::string(record.m_szEnvVars[0], OMRA_ENV_VAR_SIZE), std::string("x=y") + std::string(47, '\0'));
  // Indexes outside the table are ignored rather than written.
  record.SetEnvVar(10, "out", "of", "range");
  record.SetEnvVar(-1, "out", "of", "range");
  // SetEnvVar writes slots without touching the count, which stays 0 after all the writes above.
  EXPECT_EQ(record.m_nEnvVarCount, 0);
}

TEST(ConnectionRecord, GetEnvVarSplitsAtTheFirstEquals) {
  OmraConnection record;
  record.AddEnvVar("A", "desc", "b=c");
  EnvVar v = get(record, 0);
  EXPECT_EQ(v.name, "A");
  EXPECT_EQ(v.value, "b=c");
  EXPECT_EQ(v.description, "desc");
  // A sentinel pointer shows that a failing GetEnvVar, for an index at or past the count, writes
  // none of its outputs.
  char *untouched = reinterpret_cast<char *>(0x1);
  EXPECT_EQ(record.GetEnvVar(1, &untouched, &untouched, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<char *>(0x1));
  EXPECT_EQ(record.GetEnvVar(42, &untouched, &untouched, &untouched), 0);
}

// DeleteEnvVar moves each later entry and its description up one place, zeroes the slot that
// becomes free and lowers the count. Index 5, past the count of 2, changes nothing.
TEST(ConnectionRecord, DeleteEnvVarMovesLaterEntriesUp) {
  OmraConnection record;
  record.AddEnvVar("A", "a", "1");
  record.AddEnvVar("B", "b", "2");
  record.AddEnvVar("C", "c", "3");
  record.DeleteEnvVar(0);
  EXPECT_EQ(record.m_nEnvVarCount, 2);
  EXPECT_EQ(get(record, 0).name, "B");
  EXPECT_EQ(get(record, 1).description, "c");
  EXPECT_EQ(std::string(record.m_szEnvVars[2], OMRA_ENV_VAR_SIZE), std::string(OMRA_ENV_VAR_SIZE, '\0'));
  record.DeleteEnvVar(5);  // outside the count: nothing happens
  EXPECT_EQ(record.m_nEnvVarCount, 2);
}

// Duplicate copies every text, including the server type, along with the levels, flags and hive,
// but resets m_nReserved to 0. Set copies the same except the server type, which stays null.
TEST(ConnectionRecord, DuplicateCopiesServerTypeAndSetDoesNot) {
  OmraConnection source("host", "user", "pw", "/dict");
  source.SetConnectName("name");
  source.SetServerType("DOVEV");
  source.SetProtocol("SOCKETS");
  source.AddEnvVar("A", "a", "1");
  source.m_nDebugLevel = 7;
  source.m_nIgnoreVars = 1;
  source.m_nModified = 1;
  source.m_nReserved = 5;
  source.m_hHive = HKEY_CURRENT_USER;

  OmraConnection *copy = source.Duplicate();
  EXPECT_STREQ(copy->m_pszServerType, "DOVEV");
  EXPECT_STREQ(copy->m_pszConnectName, "name");
  EXPECT_STREQ(copy->m_pszPassword, "pw");
  EXPECT_EQ(copy->m_nEnvVarCount, 1);
  EXPECT_EQ(copy->m_nDebugLevel, 7);
  EXPECT_EQ(copy->m_nIgnoreVars, 1);
  EXPECT_EQ(copy->m_nModified, 1);
  EXPECT_EQ(copy->m_nReserved, 0);
  EXPECT_EQ(copy->m_hHive, HKEY_CURRENT_USER);
  // The copy is allocated by Duplicate and released with OmraFreeConnection.
  OmraFreeConnection(copy);

  OmraConnection target;
  target.Set(&source);
  EXPECT_EQ(target.m_pszServerType, nullptr);
  EXPECT_STREQ(target.m_pszDictPath, "/dict");
  EXPECT_EQ(target.m_nReserved, 0);
  // Copying a record onto itself leaves its texts in place.
  target.Set(&target);  // a copy of itself keeps its texts
  EXPECT_STREQ(target.m_pszNodeName, "host");
}

// Each release function accepts null. The list ends at its first null pointer, here the
// value-initialised third slot.
TEST(ConnectionRecord, ReleasesTakeNull) {
  OmraFreeText(nullptr);
  OmraFreeConnection(nullptr);
  OmraFreeConnectionList(nullptr);
  auto **list = new OmraConnection *[3]();
  list[0] = new OmraConnection("a");
  list[1] = new OmraConnection("b");
  OmraFreeConnectionList(list);  // the sanitizer build checks that everything went
}

}  // namespace

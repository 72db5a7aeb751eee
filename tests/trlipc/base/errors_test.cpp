// The error code tables: every family's rows, names and texts, gaps included.
#include "base/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// For each family the test checks its first code, its row count, the last row's code, one known
// code found by name and text, and one nearby code that is absent. Every row is then looked up by
// its own code.
TEST(ErrorTables, EveryFamilyFindsItsRowsByCodeAndNothingElse) {
  struct Case {
    const trl::ErrorFamily &family;
    int32_t first, last, count;
    int32_t code;  // a code of the family
    const char *name;
    const char *text;
    int32_t missing;  // a code inside or next to the range that is not the family's
  };
  // Count can be smaller than the span of codes. Pack runs from 800 to 818, which is 19 codes, but
  // has only 16 rows. IPC (700..723, 24 rows) and socket (600..624, 25 rows) fill their spans.
  const Case cases[] = {
      {trl::kIpcErrors, 700, 723, 24, trl::IPCERR_CHANNEL_LOST, "IPCERR_CHANNEL_LOST",
       "Problem with communication channel or other side terminated communications.", 724},
      {trl::kSocketErrors, 600, 624, 25, 624, "SOCERR_SEND_DATA", "Cannot send data through socket.", 599},
      {trl::kPipeErrors, 1100, 1109, 10, trl::PIPEERR_CREATE, "PIPEERR_CREATE", "Can't create pipe.", 1110},
      {trl::kPackErrors, 800, 818, 16, trl::PACKERR_TOO_LONG, "PACKERR_TOO_LONG",
       "a packet would be longer than 2,000,000,000 bytes", 811},
      {trl::kMemoryErrors, 17000, 17003, 4, trl::MEMERR_REALLOC_CLEAR, "MEMERR_REALLOC_CLEAR",
       "memory reallocate clear", 17004},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.family.first, c.first);
    EXPECT_EQ(c.family.count, c.count);
    // The last row must hold the range's last code.
    EXPECT_EQ(c.family.entries[c.family.count - 1].code, c.last);
    const trl::ErrorEntry *row = c.family.find(c.code);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, c.name);
    EXPECT_STREQ(c.family.text(c.code), c.text);
    EXPECT_EQ(c.family.find(c.missing), nullptr);
    EXPECT_EQ(c.family.text(c.missing), nullptr);
    std::set<std::string> names;
    for (int32_t i = 0; i < c.family.count; ++i) {
      // find must return the address of the row inside the table itself.
      EXPECT_EQ(c.family.find(c.family.entries[i].code), &c.family.entries[i]);
      // insert(...).second is false for a name already seen, so a name shared by two rows fails
      // here.
      EXPECT_TRUE(names.insert(c.family.entries[i].name).second) << c.family.entries[i].name;
      EXPECT_NE(std::string(c.family.entries[i].text), "");
    }
  }
  // These three codes lie inside the pack range but have no row: they are its gaps.
  for (int32_t unused : {811, 814, 815}) EXPECT_EQ(trl::kPackErrors.find(unused), nullptr) << unused;
}

}  // namespace

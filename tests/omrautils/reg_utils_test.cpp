// COmraRegUtils over the real SQLite store of the test's folder.
#include "omrautils/reg_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Walks the list from its head; GetNext hands back the element at pos and moves pos on, and a null
// pos ends the walk, so the vector keeps the list's order for exact comparisons.
std::vector<std::string> items(const CStringList &list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(list.GetNext(pos));
  return out;
}

// Writes a value straight through the registry calls, bypassing COmraRegUtils, so a test can store
// types and sizes that COmraRegUtils would refuse or never write. RegCreateKeyEx opens the key or
// creates it. The helper returns void because ASSERT_EQ can only be used in a function that
// returns nothing.
void put_raw(const char *sub, const char *name, DWORD type, const void *data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

// Four ways of naming one key reach the same value: a single path, the same path in brackets, a
// root name with a subkey, and an HKEY with a subkey. Subkey paths and value names match without
// regard to case, so "VALUE" and "software\\omra\\forms" still find "value".
TEST(COmraRegUtils, TheThreeFormsNameTheSameKey) {
  CString data = "one";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\OMRA\\Forms", "value", &data));
  CString read;
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData("[HKEY_CURRENT_USER\\SOFTWARE\\OMRA\\Forms]", "value", &read));
  EXPECT_STREQ(read, "one");
  // Reset before each read so that a call which succeeded without writing the output would still
  // fail the next check.
  read = "stale";
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER", "SOFTWARE\\OMRA\\Forms", "VALUE", &read));
  EXPECT_STREQ(read, "one");
  read = "stale";
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(HKEY_CURRENT_USER, "software\\omra\\forms", "Value", &read));
  EXPECT_STREQ(read, "one");
  // A bracket on one side only is accepted as well as both.
  EXPECT_TRUE(COmraRegUtils::KeyExists("[HKEY_CURRENT_USER\\SOFTWARE\\OMRA\\Forms"));
  EXPECT_TRUE(COmraRegUtils::KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\OMRA\\Forms]"));
  EXPECT_TRUE(COmraRegUtils::KeyExists("HKEY_CURRENT_USER", "SOFTWARE\\OMRA\\Forms"));
  EXPECT_TRUE(COmraRegUtils::KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\OMRA\\Forms"));
  EXPECT_FALSE(COmraRegUtils::KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\OMRA\\Other"));
  EXPECT_FALSE(COmraRegUtils::KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\OMRA\\Forms"));
}

TEST(COmraRegUtils, RootNamesAreExactAndAloneNameTheRootKey) {
  CString data = "x";
  // Root names must match exactly in upper case; the failing put also clears the caller's string,
  // though that string was input.
  EXPECT_FALSE(COmraRegUtils::PutRegistryStringData("hkey_current_user\\SOFTWARE\\Lower", "v", &data));
  EXPECT_STREQ(data, "");
  EXPECT_FALSE(COmraRegUtils::CreateRegistryKey("Hkey_Current_User\\SOFTWARE\\Lower"));
  EXPECT_FALSE(COmraRegUtils::KeyExists("HKEY_CURRENT_USER", "SOFTWARE\\Lower"));
  data = "stale";
  // An abbreviated root name is not recognised, and the failed read clears the output.
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKCU", "SOFTWARE", "v", &data));
  EXPECT_STREQ(data, "");

  // A root name alone names the root key itself: EnumerateKeys lists its direct subkeys and first
  // drops what the list held ("left over").
  ASSERT_TRUE(COmraRegUtils::CreateRegistryKey("HKEY_CURRENT_USER\\Top Level"));
  CStringList keys;
  keys.AddTail("left over");
  ASSERT_TRUE(COmraRegUtils::EnumerateKeys("HKEY_CURRENT_USER", keys));
  EXPECT_EQ(items(keys), (std::vector<std::string>{"SOFTWARE", "Top Level"}));
  EXPECT_TRUE(COmraRegUtils::KeyExists("HKEY_CURRENT_USER"));
  // The roots without a store exist but take nothing.
  data = "x";
  // HKEY_USERS is a known root but takes no writes; the failure clears data as other failures do.
  EXPECT_FALSE(COmraRegUtils::PutRegistryStringData("HKEY_USERS\\S", "v", &data));
  EXPECT_STREQ(data, "");
}

TEST(COmraRegUtils, DefaultValuesExpandableStringsAndOtherTypes) {
  CString data = "the default";
  // "(Default)" in any case and the empty name all address the key's unnamed value. The raw read
  // gives 12 bytes: the 11 characters of "the default" plus the terminating zero.
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\Types", "(Default)", &data));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
  char raw[32];
  DWORD size = sizeof raw;
  EXPECT_EQ(RegQueryValueEx(key, "", nullptr, nullptr, reinterpret_cast<BYTE *>(raw), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);  // written with its terminating zero
  RegCloseKey(key);
  for (const char *name : {"(default)", "(DEFAULT)", "(Default)", ""}) {
    CString read;
    EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\Types", name, &read)) << name;
    EXPECT_STREQ(read, "the default") << name;
  }

  // REG_EXPAND_SZ values have their %NAME% references replaced from the environment on read; the
  // backslash after the reference is kept as it stands.
  setenv("OMRA_REG_UTILS_HOME", "/home/tester", 1);
  const char expand[] = "%OMRA_REG_UTILS_HOME%\\data";
  put_raw("SOFTWARE\\Types", "expand", REG_EXPAND_SZ, expand, sizeof expand);
  CString read;
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Types", "expand", &read));
  EXPECT_STREQ(read, "/home/tester\\data");

  // An expansion longer than its 10,000-character buffer.
  setenv("OMRA_REG_UTILS_LONG", std::string(6000, 'l').c_str(), 1);
  // Two 6,000-character expansions make 12,000 characters, which do not fit the 10,000-character
  // buffer, so the read fails and clears the output rather than returning a cut text.
  const char twice[] = "%OMRA_REG_UTILS_LONG%%OMRA_REG_UTILS_LONG%";
  put_raw("SOFTWARE\\Types", "too long", REG_EXPAND_SZ, twice, sizeof twice);
  read = "stale";
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Types", "too long", &read));
  EXPECT_STREQ(read, "");

  // A REG_DWORD value is not read as text, and a missing value fails alike; both leave the output
  // empty.
  const DWORD number = 7;
  put_raw("SOFTWARE\\Types", "number", REG_DWORD, &number, sizeof number);
  read = "stale";
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Types", "number", &read));
  EXPECT_STREQ(read, "");
  read = "stale";
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Types", "missing", &read));
  EXPECT_STREQ(read, "");
  // Stored without a terminating zero, the text ends with the data.
  put_raw("SOFTWARE\\Types", "bare", REG_SZ, "bare", 4);
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Types", "bare", &read));
  EXPECT_STREQ(read, "bare");
}

TEST(COmraRegUtils, TheOneThousandAndTwentyFourByteBuffers) {
  // 1,023 characters plus the terminating zero fill the 1,024-byte buffer exactly; 1,024
  // characters would need 1,025 bytes.
  CString fits(std::string(1023, 'f'));
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "fits", &fits));
  CString read;
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "fits", &read));
  EXPECT_EQ(read.GetLength(), 1023);
  // Too long for the copy buffer: refused whole, not cut.
  CString too_long(std::string(1024, 't'));
  EXPECT_FALSE(COmraRegUtils::PutRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "too long", &too_long));
  EXPECT_STREQ(too_long, "");
  // The refused put stored nothing, so the value cannot be read back.
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "too long", &read));
  // A longer value written by someone else cannot be read, and hides none of the values after it.
  std::string big(2000, 'b');
  // 2,001 bytes with the zero: too big to read, yet the listing still shows it between the values
  // written before and after it, in the order they were written.
  put_raw("SOFTWARE\\Sizes", "big", REG_SZ, big.c_str(), static_cast<DWORD>(big.size() + 1));
  CString after = "after";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "after", &after));
  EXPECT_FALSE(COmraRegUtils::GetRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "big", &read));
  CStringList names;
  ASSERT_TRUE(COmraRegUtils::EnumerateEntries("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", names));
  EXPECT_EQ(items(names), (std::vector<std::string>{"fits", "big", "after"}));
  // Value names are matched without regard to case when deleting too.
  EXPECT_TRUE(COmraRegUtils::DeleteRegistryKeyData("HKEY_CURRENT_USER\\SOFTWARE\\Sizes", "AFTER"));
}

// Value names of 1,024 characters or more do not fit the name buffer: reading, listing and deleting
// all pass them over alike, while a 1,023-character name is read as any other.
TEST(COmraRegUtils, ValueNamesLongerThanTheNameBufferAreNeverMatched) {
  // The name buffer holds 1,024 bytes, so a 1,023-character name plus its zero fits and 1,024 or
  // 1,500 do not.
  struct Case {
    size_t length;
    bool seen;
  };
  for (const Case &c : {Case{1023, true}, Case{1024, false}, Case{1500, false}}) {
    SCOPED_TRACE(c.length);
    std::string name(c.length, 'n');
    // Each case writes its name into a key that the previous case left empty (see RegDeleteValue
    // below), so the listing holds at most this one name.
    put_raw("SOFTWARE\\Names", name.c_str(), REG_SZ, "text", 5);
    CString read = "stale";
    EXPECT_EQ(COmraRegUtils::GetRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\Names", name.c_str(), &read), c.seen);
    EXPECT_STREQ(read, c.seen ? "text" : "");
    CStringList names;
    ASSERT_TRUE(COmraRegUtils::EnumerateEntries(HKEY_CURRENT_USER, "SOFTWARE\\Names", names));
    EXPECT_EQ(items(names), c.seen ? std::vector<std::string>{name} : std::vector<std::string>{});
    EXPECT_EQ(COmraRegUtils::DeleteRegistryKeyData(HKEY_CURRENT_USER, "SOFTWARE\\Names", name.c_str()), c.seen);
    // The value itself is still there when it was passed over.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Names", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // When the name was seen, DeleteRegistryKeyData removed it; when it was passed over, the value
    // is still there.
    EXPECT_EQ(RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, nullptr),
              c.seen ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    RegDeleteValue(key, name.c_str());
    RegCloseKey(key);
  }
}

TEST(COmraRegUtils, DeletingKeysValuesAndSubkeys) {
  CString data = "v";
  // Builds Del\A\A1, Del\A\A2\Deep and Del\B, each with a value "v", plus a value of Del's own, so
  // the deletions below have nested subkeys to remove and a value that must survive.
  for (const char *path : {"HKEY_CURRENT_USER\\SOFTWARE\\Del\\A\\A1", "HKEY_CURRENT_USER\\SOFTWARE\\Del\\A\\A2\\Deep",
                           "HKEY_CURRENT_USER\\SOFTWARE\\Del\\B"}) {
    data = "v";
    ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(path, "v", &data)) << path;
  }
  data = "kept";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData("HKEY_CURRENT_USER\\SOFTWARE\\Del", "own", &data));

  // "V" matches "v" without regard to case. The second call then fails because that value is
  // already gone, and a key that does not exist fails too.
  EXPECT_TRUE(COmraRegUtils::DeleteRegistryKeyData("HKEY_CURRENT_USER\\SOFTWARE\\Del\\B", "V"));
  EXPECT_FALSE(COmraRegUtils::DeleteRegistryKeyData("HKEY_CURRENT_USER", "SOFTWARE\\Del\\B", "v"));
  EXPECT_FALSE(COmraRegUtils::DeleteRegistryKeyData(HKEY_CURRENT_USER, "SOFTWARE\\Del\\Missing", "v"));

  // DeleteRegistryKey removes A with A1 and A2\Deep under it; a key that was never there still
  // counts as success.
  EXPECT_TRUE(COmraRegUtils::DeleteRegistryKey("HKEY_CURRENT_USER\\SOFTWARE\\Del\\A"));
  EXPECT_FALSE(COmraRegUtils::KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\Del\\A"));
  EXPECT_TRUE(COmraRegUtils::DeleteRegistryKey("HKEY_CURRENT_USER\\SOFTWARE\\Del\\Never There"));
  EXPECT_TRUE(COmraRegUtils::CreateRegistryKey("HKEY_CURRENT_USER\\SOFTWARE\\Del\\C\\C1"));
  // DeleteSubKeys removes B and the new C with C1, but keeps Del and its own value "own";
  // EnumerateKeys drops the "stale" entry before listing.
  EXPECT_TRUE(COmraRegUtils::DeleteSubKeys("HKEY_CURRENT_USER", "SOFTWARE\\Del"));
  CStringList keys, values;
  keys.AddTail("stale");
  EXPECT_TRUE(COmraRegUtils::EnumerateKeys(HKEY_CURRENT_USER, "SOFTWARE\\Del", keys));
  EXPECT_TRUE(keys.IsEmpty());
  EXPECT_TRUE(COmraRegUtils::EnumerateEntries(HKEY_CURRENT_USER, "SOFTWARE\\Del", values));
  EXPECT_EQ(items(values), std::vector<std::string>{"own"});
  EXPECT_FALSE(COmraRegUtils::DeleteSubKeys("HKEY_CURRENT_USER\\SOFTWARE\\Del\\Missing"));

  // A key that does not open: EnumerateKeys empties the list, EnumerateEntries leaves it.
  keys.AddTail("stale");
  values.AddTail("stale");
  EXPECT_FALSE(COmraRegUtils::EnumerateKeys("HKEY_CURRENT_USER\\SOFTWARE\\Missing", keys));
  EXPECT_FALSE(COmraRegUtils::EnumerateEntries("HKEY_CURRENT_USER\\SOFTWARE\\Missing", values));
  EXPECT_TRUE(keys.IsEmpty());
  EXPECT_EQ(items(values), (std::vector<std::string>{"own", "stale"}));
}

// CopyRegTree copies the string values of the source key and then its subkeys, down through
// Sub\Deeper.
TEST(COmraRegUtils, CopyRegTreeCopiesStringsAndStopsAtTheFirstOtherValue) {
  CString data;
  for (const char *name : {"one", "two"}) {
    data = name;
    ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\From", name, &data));
  }
  data = "deep";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\From\\Sub\\Deeper", "d", &data));
  ASSERT_TRUE(COmraRegUtils::CopyRegTree(HKEY_CURRENT_USER, "SOFTWARE\\From", "SOFTWARE\\To"));
  CString read;
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\To", "two", &read));
  EXPECT_STREQ(read, "two");
  EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\To\\Sub\\Deeper", "d", &read));
  EXPECT_STREQ(read, "deep");

  const DWORD number = 1;
  // The REG_DWORD value comes after "one" and "two" in the key, so the copy stops there: "after"
  // is never copied, and Sub is never reached either, since values are copied before subkeys.
  put_raw("SOFTWARE\\From", "number", REG_DWORD, &number, sizeof number);
  data = "after";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_CURRENT_USER, "SOFTWARE\\From", "after", &data));
  EXPECT_FALSE(COmraRegUtils::CopyRegTree(HKEY_CURRENT_USER, "SOFTWARE\\From", "SOFTWARE\\Stopped"));
  CStringList names;
  ASSERT_TRUE(COmraRegUtils::EnumerateEntries(HKEY_CURRENT_USER, "SOFTWARE\\Stopped", names));
  EXPECT_EQ(items(names), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(COmraRegUtils::KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Stopped\\Sub"));

  // Into its own subtree it would never end.
  EXPECT_FALSE(COmraRegUtils::CopyRegTree(HKEY_CURRENT_USER, "SOFTWARE\\To", "software\\to\\Inner"));
  EXPECT_FALSE(COmraRegUtils::KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\To\\Inner"));
}

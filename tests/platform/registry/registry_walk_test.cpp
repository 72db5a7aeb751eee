// Walking a key's subkeys and values index by index: a walk goes on from the item it returned last, so
// items added or removed between calls make it skip nothing and repeat nothing; any other index is
// counted from the start.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "omraplatform/registry.h"
#include "registry_test_util.h"

using omra::test::KeyHandle;
using omra::test::set_string;

namespace {

// What a walk enumerates: values or subkeys of one key.
struct Items {
  const char *kind;
  // The name at index, or the result code when there is none.
  LONG (*at)(HKEY key, DWORD index, std::string *name, DWORD buffer);
  LONG (*add)(HKEY key, const std::string &name);
  LONG (*remove)(HKEY key, const std::string &name);
};

// The index-th value or subkey name, read through a buffer of the given size.
LONG name_at(bool values, HKEY key, DWORD index, std::string *name, DWORD buffer) {
  std::vector<char> text(buffer);
  DWORD length = buffer;
  LONG status = values ? RegEnumValue(key, index, text.data(), &length, nullptr, nullptr, nullptr, nullptr)
                       : RegEnumKeyEx(key, index, text.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) name->assign(text.data(), length);
  return status;
}

LONG value_at(HKEY key, DWORD index, std::string *name, DWORD buffer) { return name_at(true, key, index, name, buffer); }
LONG subkey_at(HKEY key, DWORD index, std::string *name, DWORD buffer) { return name_at(false, key, index, name, buffer); }

LONG add_value(HKEY key, const std::string &name) { return set_string(key, name.c_str(), "data"); }

LONG add_subkey(HKEY key, const std::string &name) {
  HKEY made = nullptr;
  LONG status = RegCreateKeyEx(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(made);
  return status;
}

LONG remove_value(HKEY key, const std::string &name) { return RegDeleteValue(key, name.c_str()); }
LONG remove_subkey(HKEY key, const std::string &name) { return RegDeleteKey(key, name.c_str()); }

const std::string kPrefix = "an item with a longer name ";

const Items kValues{"values", value_at, add_value, remove_value};
const Items kSubkeys{"subkeys", subkey_at, add_subkey, remove_subkey};

class Walk : public testing::TestWithParam<Items> {
 protected:
  void SetUp() override {
    // A key of its own for every test, also when they all run in one process.
    static int tests = 0;
    m_path = "SOFTWARE\\Walk " + std::to_string(++tests);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_key.out(),
                             nullptr),
              ERROR_SUCCESS);
    // Names that sort as they are created, so values (creation order) and subkeys (name order) agree;
    // long enough to be kept apart from the string objects that hold them.
    for (int i = 0; i < 40; ++i) {
      m_names.push_back(kPrefix + std::string(i < 10 ? "0" : "") + std::to_string(i));
      ASSERT_EQ(GetParam().add(m_key, m_names.back()), ERROR_SUCCESS);
    }
  }

  // Walks from index 0 until the end, calling between(index, name) after each item.
  std::vector<std::string> walk(const std::function<void(DWORD, const std::string &)> &between = {}) {
    std::vector<std::string> seen;
    for (DWORD i = 0; i < 1000; ++i) {
      std::string name;
      LONG status = GetParam().at(m_key, i, &name, 256);
      if (status != ERROR_SUCCESS) {
        EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
        break;
      }
      seen.push_back(name);
      if (between) between(i, name);
    }
    return seen;
  }

  std::string m_path;
  KeyHandle m_key;
  std::vector<std::string> m_names;
};

TEST_P(Walk, AStableKeyGivesEveryItemOnceInOrderWhateverTheOrderOfTheCalls) {
  EXPECT_EQ(walk(), m_names);
  // Any index, in any order, names the item at that position.
  for (DWORD i : {17u, 3u, 4u, 4u, 39u, 0u, 38u, 22u, 21u}) {
    std::string name;
    ASSERT_EQ(GetParam().at(m_key, i, &name, 256), ERROR_SUCCESS) << i;
    EXPECT_EQ(name, m_names[i]) << i;
  }
  std::string name;
  EXPECT_EQ(GetParam().at(m_key, 40, &name, 256), ERROR_NO_MORE_ITEMS);
  // Two handles on one key walk apart.
  KeyHandle other;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, m_path.c_str(), 0, KEY_READ, other.out()), ERROR_SUCCESS);
  std::vector<std::string> first, second;
  for (DWORD i = 0; i < 40; ++i) {
    ASSERT_EQ(GetParam().at(m_key, i, &name, 256), ERROR_SUCCESS);
    first.push_back(name);
    ASSERT_EQ(GetParam().at(other, i, &name, 256), ERROR_SUCCESS);
    second.push_back(name);
  }
  EXPECT_EQ(first, m_names);
  EXPECT_EQ(second, m_names);
}

TEST_P(Walk, AShortBufferAndItsRetryGiveTheSameItemAndTheWalkGoesOn) {
  std::vector<std::string> seen;
  for (DWORD i = 0;; ++i) {
    std::string name;
    LONG status = GetParam().at(m_key, i, &name, 4);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_MORE_DATA) << i;
    ASSERT_EQ(GetParam().at(m_key, i, &name, 256), ERROR_SUCCESS) << i;
    seen.push_back(name);
  }
  EXPECT_EQ(seen, m_names);
}

TEST_P(Walk, RemovingEachItemAsItIsReadSkipsNone) {
  EXPECT_EQ(walk([&](DWORD, const std::string &name) { EXPECT_EQ(GetParam().remove(m_key, name), ERROR_SUCCESS); }),
            m_names);
  std::string name;
  EXPECT_EQ(GetParam().at(m_key, 0, &name, 256), ERROR_NO_MORE_ITEMS);
}

TEST_P(Walk, RemovingItemsAlreadyReadOrNotYetReadMidWalk) {
  // After item 10: the first item (read) and item 30 (not read yet) go.
  std::vector<std::string> seen = walk([&](DWORD index, const std::string &) {
    if (index != 10) return;
    EXPECT_EQ(GetParam().remove(m_key, m_names[0]), ERROR_SUCCESS);
    EXPECT_EQ(GetParam().remove(m_key, m_names[30]), ERROR_SUCCESS);
  });
  std::vector<std::string> expected = m_names;
  expected.erase(expected.begin() + 30);
  EXPECT_EQ(seen, expected);
}

TEST_P(Walk, ItemsAddedMidWalkComeOnceWhenTheyLieAhead) {
  // After item 10: "...05a" sorts among the items read, "...25a" and "zz" ahead of the walk.
  const std::string before = kPrefix + "05a", ahead = kPrefix + "25a";
  std::vector<std::string> seen = walk([&](DWORD index, const std::string &) {
    if (index != 10) return;
    for (const std::string &name : {before, ahead, std::string("zz")}) {
      EXPECT_EQ(GetParam().add(m_key, name), ERROR_SUCCESS);
    }
  });
  std::set<std::string> unique(seen.begin(), seen.end());
  EXPECT_EQ(unique.size(), seen.size()) << "an item came twice";
  for (const std::string &name : m_names) EXPECT_EQ(unique.count(name), 1u) << name;
  EXPECT_EQ(unique.count(ahead), 1u);
  EXPECT_EQ(unique.count("zz"), 1u);
  // Values come in creation order, so every new value lies ahead; a subkey sorting before the walk's
  // place is not met by this walk.
  EXPECT_EQ(unique.count(before), std::string(GetParam().kind) == "values" ? 1u : 0u);
}

TEST_P(Walk, AWalkBackwardsRemovingEveryItemRemovesThemAll) {
  for (DWORD i = 40; i-- > 0;) {
    std::string name;
    ASSERT_EQ(GetParam().at(m_key, i, &name, 256), ERROR_SUCCESS) << i;
    EXPECT_EQ(name, m_names[i]);
    ASSERT_EQ(GetParam().remove(m_key, name), ERROR_SUCCESS);
  }
  std::string name;
  EXPECT_EQ(GetParam().at(m_key, 0, &name, 256), ERROR_NO_MORE_ITEMS);
}

TEST_P(Walk, AKeyRemovedMidWalkEndsItWithKeyDeleted) {
  std::string name;
  ASSERT_EQ(GetParam().at(m_key, 0, &name, 256), ERROR_SUCCESS);
  KeyHandle other;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, m_path.c_str(), 0, KEY_ALL_ACCESS, other.out()), ERROR_SUCCESS);
  for (const std::string &item : m_names) ASSERT_EQ(GetParam().remove(other, item), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, m_path.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(GetParam().at(m_key, 1, &name, 256), ERROR_KEY_DELETED);
  EXPECT_EQ(GetParam().at(m_key, 0, &name, 256), ERROR_KEY_DELETED);
}

INSTANTIATE_TEST_SUITE_P(ValuesAndSubkeys, Walk, testing::Values(kValues, kSubkeys),
                         [](const testing::TestParamInfo<Items> &param) { return std::string(param.param.kind); });

}  // namespace

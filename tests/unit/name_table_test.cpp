#include "name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Polinom.h"

namespace {

Polinom* add(NameTable& table, std::string name, float constant) {
  NameTable::Found found = table.findOrAdd(std::move(name));
  EXPECT_TRUE(found.added);
  found.value->dodajkoef(constant);
  return found.value;
}

float constantOf(const Polinom* value) { return value->koef().at(0); }

TEST(NameTable, FindsOnlyWhatWasAdded) {
  NameTable table;
  EXPECT_EQ(table.find("ab"), nullptr);
  Polinom* ab = add(table, "ab", 1);
  EXPECT_EQ(table.find("ab"), ab);
  EXPECT_EQ(table.find("abc"), nullptr);
  EXPECT_EQ(table.find("a"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.size(), 1U);
}

TEST(NameTable, FindOrAddOfAPresentNameKeepsItsValueAndLeavesTheTextAlone) {
  NameTable table;
  Polinom* ab = add(table, "ab", 7);
  std::string again = "ab";
  NameTable::Found found = table.findOrAdd(std::move(again));
  EXPECT_FALSE(found.added);
  EXPECT_EQ(found.value, ab);
  EXPECT_EQ(constantOf(found.value), 7);
  // Only an added variable takes the text: the caller's buffer keeps its storage for reuse.
  EXPECT_EQ(again, "ab");  // NOLINT(bugprone-use-after-move)
  *found.value = Polinom();
  EXPECT_TRUE(table.find("ab")->koef().empty());
  EXPECT_EQ(table.size(), 1U);
}

// Every length on both sides of the short-key boundaries (2, 4, 8, 16 bytes), and for each
// name every single-byte change: a name must never be taken for another that has the same
// length and differs in one byte, wherever that byte is.
TEST(NameTable, NamesThatDifferInOneByteAreDifferentAtEveryLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    NameTable table;
    std::string base(length, 'q');
    Polinom* baseValue = add(table, base, -1);
    for (std::size_t at = 0; at < length; ++at) {
      for (char other : {'r', '\0', '\xff'}) {
        std::string changed = base;
        changed[at] = other;
        ASSERT_EQ(table.find(changed), nullptr) << "length " << length << " byte " << at;
      }
    }
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'r';
      add(table, changed, static_cast<float>(at));
    }
    ASSERT_EQ(table.find(base), baseValue) << "length " << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'r';
      ASSERT_EQ(constantOf(table.find(changed)), static_cast<float>(at)) << "length " << length;
    }
  }
}

// Names that are prefixes of one another, down to the empty name, are different variables.
TEST(NameTable, PrefixesOfOneAnotherAreDifferentNames) {
  NameTable table;
  std::string name;
  for (int length = 0; length <= 40; ++length) {
    add(table, name, static_cast<float>(length));
    name += static_cast<char>('a' + length % 26);
  }
  name.clear();
  for (int length = 0; length <= 40; ++length) {
    ASSERT_EQ(constantOf(table.find(name)), static_cast<float>(length));
    name += static_cast<char>('a' + length % 26);
  }
}

// Many long names that agree on their first 10,000 bytes, as in a session whose names
// differ only at their ends; the table grows several times on the way.
TEST(NameTable, LongNamesThatDifferOnlyLateAreAllKept) {
  NameTable table;
  const std::string prefix(10000, 'n');
  std::vector<std::string> names;
  names.reserve(300);
  for (int i = 0; i < 300; ++i) names.push_back(prefix + std::to_string(i) + "_end");
  for (std::size_t i = 0; i < names.size(); ++i) add(table, names[i], static_cast<float>(i));
  EXPECT_EQ(table.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(constantOf(table.find(names[i])), static_cast<float>(i)) << i;
  EXPECT_EQ(table.find(prefix + "300_end"), nullptr);
  EXPECT_EQ(table.find(prefix), nullptr);
}

// A statement borrows a variable's value by address and may add another variable while it
// holds it: growth moves the slots, never the values.
TEST(NameTable, ValuesKeepTheirAddressesWhileTheTableGrows) {
  NameTable table;
  std::vector<std::pair<std::string, Polinom*>> added;
  for (int i = 0; i < 100000; ++i) {
    std::string name = "va" + std::to_string(i);
    added.emplace_back(name, add(table, name, static_cast<float>(i)));
  }
  EXPECT_EQ(table.size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    ASSERT_EQ(table.find(added[i].first), added[i].second) << added[i].first;
    ASSERT_EQ(constantOf(added[i].second), static_cast<float>(i));
  }
  EXPECT_EQ(table.find("va100000"), nullptr);
}

}  // namespace

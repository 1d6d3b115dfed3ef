// The export table's rows as the library and its tools see them: the
// catalogue's ordinals, their twins and aliases, held against the other
// generated lists of the same table.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>

#include "api/catalogue/rows.h"
#include "table_ordinals.h"

namespace td {
namespace {

const CatalogueRow* FindRow(int32_t ordinal) {
  for (const CatalogueRow& row : kExportRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

TEST(CatalogueRows, NoOrdinalIsExportedTwice) {
  const std::multimap<int32_t, test::OrdinalSource> all = test::TableOrdinals();
  for (auto it = all.begin(); it != all.end(); it = all.upper_bound(it->first)) {
    EXPECT_EQ(all.count(it->first), 1u)
        << "ordinal " << it->first << ": " << test::SourceName(it->second) << " and "
        << test::SourceName(std::next(it)->second);
  }
  EXPECT_GE(all.begin()->first, 1);
}

TEST(CatalogueRows, TheCatalogueIsItsRowsOfTheWholeTable) {
  std::set<int32_t> seen;
  for (const CatalogueRow& row : kCatalogueRows) {
    SCOPED_TRACE(row.ordinal);
    EXPECT_TRUE(seen.insert(row.ordinal).second);
    const CatalogueRow* same = FindRow(row.ordinal);
    ASSERT_NE(same, nullptr);
    EXPECT_STREQ(same->name, row.name);
    EXPECT_STREQ(same->signature, row.signature);
    EXPECT_EQ(same->pattern, row.pattern);
    EXPECT_EQ(same->command, row.command);
  }
  EXPECT_GT(seen.size(), 0u);
}

// An alias line is the function of its lower ordinal: the same name and row.
TEST(CatalogueRows, AliasesAreTheirLowerOrdinal) {
  std::map<std::string, int32_t> own;  // function name → its row's ordinal
  for (const CatalogueRow& row : kExportRows) {
    if (row.aliasOf != 0) continue;
    EXPECT_TRUE(own.emplace(row.name, row.ordinal).second) << row.name << " has two rows";
  }
  for (const CatalogueRow& row : kExportRows) {
    if (row.aliasOf == 0) continue;
    SCOPED_TRACE(row.ordinal);
    EXPECT_LT(row.aliasOf, row.ordinal);
    const CatalogueRow* lower = FindRow(row.aliasOf);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->aliasOf, 0) << "an alias of an alias";
    EXPECT_STREQ(lower->name, row.name);
    EXPECT_STREQ(lower->signature, row.signature);
    EXPECT_EQ(lower->pattern, row.pattern);
    EXPECT_EQ(lower->slot, row.slot);
    EXPECT_EQ(lower->command, row.command);
    EXPECT_EQ(lower->twin, row.twin);
  }
}

// The twin list holds 1000 + N for exactly the rows with a twin, aliases
// included.
TEST(CatalogueRows, TwinsAreTheRowsWithATwin) {
  std::map<int32_t, int32_t> twins;  // twin ordinal → N
#define TD_TWIN_ROW(twinOrdinal, name, ordinal) twins.emplace(twinOrdinal, ordinal);
#include "twin_rows.inc"
  size_t withTwin = 0;
  for (const CatalogueRow& row : kExportRows) {
    if (!row.twin) {
      EXPECT_EQ(twins.count(TwinOrdinal(row)), 0u) << row.ordinal;
      continue;
    }
    ++withTwin;
    ASSERT_EQ(twins.count(TwinOrdinal(row)), 1u) << row.ordinal;
    EXPECT_EQ(twins[TwinOrdinal(row)], row.ordinal);
  }
  EXPECT_EQ(twins.size(), withTwin);
}

}  // namespace
}  // namespace td

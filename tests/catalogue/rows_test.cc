// The export table's rows as the library and its tools see them: the
// catalogue's ordinals, their twins and aliases.
#include <gtest/gtest.h>

#include <set>

#include "api/catalogue/rows.h"

namespace td {
namespace {

std::set<int> Range(std::initializer_list<std::pair<int, int>> spans) {
  std::set<int> out;
  for (auto [a, b] : spans)
    for (int i = a; i <= b; ++i) out.insert(i);
  return out;
}

TEST(CatalogueRows, CoverTheCatalogueAndTheHandWrittenExports) {
  std::set<int> want = Range({{1, 65},
                              {67, 72},
                              {88, 90},
                              {219, 228},
                              {233, 262},
                              {286, 317},
                              {320, 328},
                              {330, 339},
                              {342, 344},
                              {350, 353},
                              {355, 355},
                              {362, 362},
                              {367, 375}});
  want.insert({87, 217, 218, 356, 357, 402});
  std::set<int> got;
  for (const CatalogueRow& row : kCatalogueRows)
    EXPECT_TRUE(got.insert(row.ordinal).second) << row.ordinal;
  EXPECT_EQ(got, want);
}

TEST(CatalogueRows, AliasesAreTheirLowerOrdinal) {
  for (const CatalogueRow& row : kCatalogueRows) {
    int lower = 0;
    if (row.ordinal >= 234 && row.ordinal <= 254) lower = row.ordinal - 220;
    if (row.ordinal >= 255 && row.ordinal <= 258) lower = row.ordinal - 248;
    if (row.ordinal >= 259 && row.ordinal <= 262) lower = row.ordinal - 204;
    EXPECT_EQ(row.aliasOf, lower) << row.ordinal;
  }
}

TEST(CatalogueRows, TwinsExistExceptForTheFewWithout) {
  const std::set<int> without =
      Range({{87, 87}, {217, 218}, {290, 290}, {355, 357}, {368, 375}, {402, 402}});
  for (const CatalogueRow& row : kCatalogueRows)
    EXPECT_EQ(row.twin, without.count(row.ordinal) == 0) << row.ordinal;
}

}  // namespace
}  // namespace td

// The export table and the command table agree: every catalogue row that
// names a command names one of the table, with the argument count the
// command's row expects, and every command of the table is sent by some row.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "connection/commands.h"

namespace td {
namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) out.push_back(Trim(part));
  return out;
}

// Arguments of a row: items separated by commas, joined groups by "+".
int ArgumentCount(std::string args) {
  size_t arrow = args.find("\xe2\x86\x92");  // "→ count"
  if (arrow != std::string::npos) args = args.substr(0, arrow);
  args = Trim(args);
  if (args == "none" || args.empty()) return 0;
  int n = 0;
  for (const std::string& item : Split(args, ','))
    n += static_cast<int>(Split(item, '+').size());
  return n;
}

struct CatalogueRow {
  int ordinal;
  std::string arguments, pattern, command;
};

std::vector<CatalogueRow> ReadCatalogue(bool* present) {
  std::vector<CatalogueRow> rows;
  std::ifstream table(TD_SOURCE_DIR "/src/api/exports.tbl");
  *present = static_cast<bool>(table);
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> c = Split(line, '|');
    if (c.size() < 6 || c[0].empty() || !isdigit(static_cast<unsigned char>(c[0][0]))) continue;
    rows.push_back({std::stoi(c[0]), c[2], c[3], c[5]});
  }
  return rows;
}

bool IsCommand(const std::string& cmd) {
  return !cmd.empty() && isdigit(static_cast<unsigned char>(cmd[0]));
}

TEST(CatalogueRows, EveryCommandNamedHasARowWithItsArguments) {
  bool present = false;
  std::vector<CatalogueRow> rows = ReadCatalogue(&present);
  if (!present) GTEST_SKIP() << "no export table in this tree";
  ASSERT_FALSE(rows.empty());
  for (const CatalogueRow& r : rows) {
    if (!IsCommand(r.command)) continue;
    SCOPED_TRACE("ordinal " + std::to_string(r.ordinal) + " command " + r.command);
    const CommandRow* row = FindCommandRow(static_cast<uint16_t>(std::stoi(r.command)));
    ASSERT_NE(row, nullptr);
    // Variants with a fixed argument, and functions with rules of their own,
    // call their command with other arguments than their own.
    bool ownArguments =
        r.pattern.rfind("as ", 0) != 0 && r.pattern != "hand-written" && r.pattern != "own rule";
    if (ownArguments) {
      EXPECT_EQ(ArgumentCount(r.arguments), row->arity) << r.arguments;
    }
  }
}

TEST(CatalogueRows, EveryCommandOfTheTableIsSent) {
  bool present = false;
  std::vector<CatalogueRow> rows = ReadCatalogue(&present);
  if (!present) GTEST_SKIP() << "no export table in this tree";
  std::set<int> used, ordinals;
  for (const CatalogueRow& r : rows) {
    ordinals.insert(r.ordinal);
    if (IsCommand(r.command)) used.insert(std::stoi(r.command));
  }
  std::string unused;
  for (const CommandRow& row : kCommandRows)
    if (!used.count(row.code)) unused += " " + std::to_string(row.code);
  // The sub-object functions (73 to 86) and the host services (66, 345,
  // 346, 354, 359, 364, 366) send the rest; until their rows are in the
  // table there is nothing to hold the command table against.
  for (int ordinal : {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 66, 345, 346, 354, 359,
                      364, 366})
    if (!ordinals.count(ordinal))
      GTEST_SKIP() << "ordinal " << ordinal << " is not in the export table yet; unused:" << unused;
  EXPECT_EQ(unused, "");
}

}  // namespace
}  // namespace td

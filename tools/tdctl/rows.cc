#include "tools/tdctl/rows.h"

#include <cctype>
#include <deque>
#include <string>

#include "tools/tdctl/parse.h"

namespace tdctl {

namespace {

struct TwinEntry {
  int32_t ordinal;
  int32_t of;  // the ordinal whose twin it is (an alias names its own)
  const char* name;
};

#define TD_TWIN_ROW(twinOrdinal, name, ordinal) {twinOrdinal, ordinal, #name},
constexpr TwinEntry kTwins[] = {
#include "twin_rows.inc"
};
#undef TD_TWIN_ROW

// A twin's signature: the handle, then its row's arguments.
const char* TwinSignature(const char* rowSignature) {
  static std::deque<std::string> texts;  // the rows point into it for good
  const std::string row = rowSignature;
  // A deque does not move its elements when it grows at the end, so pointers from earlier calls
  // stay good; a vector would move short strings and leave those pointers dangling.
  texts.push_back(row.rfind("none", 0) == 0 ? "link" : "link, " + row);
  return texts.back().c_str();
}

const td::CatalogueRow* TableRow(int32_t ordinal) {
  for (const td::CatalogueRow& row : td::kExportRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

std::vector<td::CatalogueRow> BuildTwinRows() {
  std::vector<td::CatalogueRow> rows;
  for (const TwinEntry& t : kTwins) {
    const td::CatalogueRow* of = TableRow(t.of);
    // A twin is dropped when its base row is not in the table or has no room for one more
    // argument. This keeps the highest index written below at kMaxRowArgs - 1.
    if (!of || of->argc + 1 > td::kMaxRowArgs) continue;
    // Fields not set below keep the base row's value; command is one, and CommandForRow relies on
    // it to recognise the twins of the alarm rows.
    td::CatalogueRow twin = *of;
    twin.ordinal = t.ordinal;
    twin.name = t.name;
    twin.signature = TwinSignature(of->signature);
    // Zero means no alias and must stay zero; otherwise the twin is an alias of the other row's
    // twin, not of the row itself.
    twin.aliasOf = of->aliasOf ? td::kTwinOffset + of->aliasOf : 0;
    twin.twin = false;
    twin.argc = of->argc + 1;
    twin.args[0] = {td::kLink, 0};
    for (int i = 0; i < of->argc; ++i) twin.args[i + 1] = of->args[i];
    rows.push_back(twin);
  }
  return rows;
}

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == 0;
}

}  // namespace

const std::vector<td::CatalogueRow>& TwinRows() {
  static const std::vector<td::CatalogueRow> rows = BuildTwinRows();
  return rows;
}

const td::CatalogueRow* RowByOrdinal(int32_t ordinal) {
  if (const td::CatalogueRow* row = TableRow(ordinal)) return row;
  for (const td::CatalogueRow& row : TwinRows())
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

const td::CatalogueRow* FindRow(const std::string& ordinalOrName, std::string* error) {
  int64_t ordinal = 0;
  // A number in range is never tried as a name. One outside it, such as 70000, falls through to
  // the name search and is reported as an unknown name.
  if (ParseInteger(ordinalOrName, 0, 0xFFFF, &ordinal)) {
    if (const td::CatalogueRow* row = RowByOrdinal(static_cast<int32_t>(ordinal))) return row;
    *error = "no export with ordinal " + std::to_string(ordinal) + " (see tdctl list)";
    return nullptr;
  }
  const td::CatalogueRow* found = nullptr;
  auto consider = [&](const td::CatalogueRow& row) {
    // Comparing ordinals instead of stopping at the first match makes the result independent of
    // the order of the rows.
    if (SameName(ordinalOrName, row.name) && (!found || row.ordinal < found->ordinal)) found = &row;
  };
  for (const td::CatalogueRow& row : td::kExportRows) consider(row);
  for (const td::CatalogueRow& row : TwinRows()) consider(row);
  if (!found) *error = "no export named " + ordinalOrName + " (see tdctl list)";
  return found;
}

std::string ArgKindText(const td::RowArg& arg) {
  // The notation as the table writes it; the functions' kinds share one item.
  switch (arg.kind) {
    case td::kBuf:
    case td::kRec:
    case td::kOutRec:
    case td::kArr:
      break;
    case td::kFn:
      return "fn";
    default: {
#define TD_ARG_KIND(name, notation) \
  if (arg.kind == td::name) return notation;
#include "row_kinds.inc"
      return "kind " + std::to_string(static_cast<int>(arg.kind));
    }
  }
  const char* base = arg.kind == td::kBuf      ? "buf"
                     : arg.kind == td::kRec    ? "rec"
                     : arg.kind == td::kOutRec ? "&rec"
                                               : "arr";
  return base + ("<" + std::to_string(arg.size) + ">");
}

const char* CommandForRow(const td::CatalogueRow& row) {
  // The rows that take what only a command of tdctl can give: an alarm
  // receiver of this process, a transfer with its completion function, an
  // array of directory records.
  struct Served {
    int32_t first, last;
    const char* command;
  };
  static constexpr Served kServed[] = {
      {421, 421, "upload"},     {422, 426, "upload or download"},
      {433, 434, "download"},   {435, 439, "upload or download"},
      {440, 442, "query-file"}, {365, 366, "ls"},
  };
  if (row.command == td::kRemoteAlarmRegister || row.command == td::kRemoteAlarmUnregister)
    return "alarms";
  for (int32_t ordinal : {row.ordinal, row.ordinal - td::kTwinOffset})
    for (const Served& s : kServed)
      if (ordinal >= s.first && ordinal <= s.last) return s.command;
  return nullptr;
}

}  // namespace tdctl

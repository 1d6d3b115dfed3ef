/*
 * Tests a catalogue row against the user's filter, first as a number and then as text, and words
 * its command column.
 */
#include "tools/tdctl/list_filter.h"

#include <cctype>

#include "tools/tdctl/parse.h"

namespace tdctl {

namespace {

std::string Lower(std::string text) {
  // tolower takes no negative char, hence the step through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool RowMatches(const td::CatalogueRow& row, const std::string& filter) {
  if (filter.empty()) return true;
  int64_t number = 0;
  // A number that equals none of the codes still goes on to the text search, so 39 also finds a
  // name that contains "39".
  if (ParseInteger(filter, 0, INT32_MAX, &number)) {
    if (number == row.ordinal || (row.twin && number == td::TwinOrdinal(row)) ||
        (row.command >= 0 && number == row.command))
      return true;
  }
  const std::string wanted = Lower(filter);
  return Lower(row.name).find(wanted) != std::string::npos ||
         Lower(row.signature).find(wanted) != std::string::npos;
}

std::string CommandColumn(const td::CatalogueRow& row) {
  // Negative values are markers instead of command codes.
  if (row.command >= 0) return std::to_string(row.command);
  if (row.command == td::kRemoteAlarmRegister) return "alarm+";
  if (row.command == td::kRemoteAlarmUnregister) return "alarm-";
  return "-";
}

}  // namespace tdctl

#include <ctime>
#include <vector>

#include "api/hostsvc/dir_record.h"
#include "platform/dir_search.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/service_session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// Entries listed at most: as many as one reply can carry, since the
// connection's 1 MiB buffer holds 1,941 records and a larger reply would be
// refused and asked for again.
constexpr int32_t kMaxEntries = 1900;
// 100-ns intervals per second, and seconds from 1601 to 1970.
constexpr uint64_t kIntervalsPerSecond = 10000000ull;
constexpr uint64_t kEpochDifference = 11644473600ull;

// Turns 100-ns intervals since 1601 into UTC text, dropping fractions of a second.
// 116444736000000000 intervals are 11644473600 seconds, which leaves 0 and gives "1970-01-01
// 00:00:00". Earlier times, and those gmtime cannot convert, give "-".
std::string TimeText(uint64_t intervals) {
  const uint64_t seconds = intervals / kIntervalsPerSecond;
  // Checked before the subtraction, which would wrap around on unsigned values.
  if (seconds < kEpochDifference) return "-";
  const std::time_t t = static_cast<std::time_t>(seconds - kEpochDifference);
  const std::tm* utc = std::gmtime(&t);
  if (!utc) return "-";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", utc);
  return text;
}

}  // namespace

int RunLs(const Options& o) {
  if (o.operands.size() > 1)
    return Refuse(o, kExitUsage, "ls takes at most one DIR (see tdctl help ls)");
  const std::string dir = o.operands.empty() ? (o.local ? "." : "") : o.operands[0];
  tdtext wide;
  if (!td::platform::Utf8ToWide(dir, &wide)) return Refuse(o, kExitUsage, "ls: DIR is not UTF-8");
  CServiceSession session;
  int exitCode = kExitOk;
  if (!session.Open(o, false, &exitCode)) return exitCode;

  std::vector<td::DirEntryRecord> records(kMaxEntries);
  int32_t count = 0;
  const int32_t result =
      o.local ? ListLocalDirRecords(wide.c_str(), kMaxEntries, records.data(), &count)
              : ListDirRecords(wide.c_str(), kMaxEntries, records.data(), &count);
  if (count < 0 || count > kMaxEntries) count = 0;  // a count the host made up
  std::vector<std::string> entries;
  for (int32_t i = 0; i < count; ++i) {
    const td::DirEntryRecord& r = records[static_cast<size_t>(i)];
    const bool directory = (r.attributes & td::platform::kAttributeDirectory) != 0;
    const uint64_t size = static_cast<uint64_t>(r.sizeHigh) << 32 | r.sizeLow;
    const std::string time =
        TimeText(static_cast<uint64_t>(r.writeTimeHigh) << 32 | r.writeTimeLow);
    const std::string name =
        TerminatedToUtf8(reinterpret_cast<const TDCHAR*>(r.name), td::kDirRecordNameChars);
    if (o.json) {
      entries.push_back(CJsonObject()
                            .Text("type", directory ? "dir" : "file")
                            .Number("size", static_cast<int64_t>(size))
                            .Text("time", time)
                            .Text("name", name)
                            .str());
    } else {
      char line[64];
      std::snprintf(line, sizeof line, "%-4s %15llu  %s  ", directory ? "dir" : "file",
                    static_cast<unsigned long long>(size), time.c_str());
      // The names are the host's: shown so that none can steer the terminal.
      PrintLine(line + Printable(name));
    }
  }
  const bool full = result != TD_S_OK && count == kMaxEntries;
  const std::string failure =
      full ? "ls: the list stops at " + std::to_string(kMaxEntries) + " entries; there may be more"
           : "ls: " + dir + " cannot be listed: " + ResultWords(result);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, result == TD_S_OK, result);
    object.Text("directory", dir).Raw("entries", JsonArray(entries));
    if (result != TD_S_OK) object.Text("error", failure);
    PrintJson(object);
  }
  if (result == TD_S_OK) return kExitOk;
  PrintReason(failure);
  return kExitFailed;
}

}  // namespace tdctl

// Ordinals 358 and 365 (listings of a directory of this machine) and their
// dispatched forms 359 and 366, which ask the controller host in remote mode.
#include "api/hostsvc/listing.h"

#include <algorithm>

#include "api/core/dispatch.h"
#include "api/core/remote_branch.h"
#include "api/hostsvc/dir_record.h"
#include "platform/dir_search.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// The remote forms of 359 and 366.
constexpr int kListTextCommand = 177;
constexpr int kListRecordsCommand = 182;
// The directory followed by "\" (unless it ends with one) and "*", as long
// as that makes it, whatever the directory's length.
tdstring SearchPattern(const tdchar* directory) {
  tdstring pattern(directory);
  if (pattern.empty() || pattern.back() != TD_TEXT('\\')) pattern += TD_TEXT('\\');
  pattern += TD_TEXT('*');
  return pattern;
}

bool IsDotEntry(const platform::DirEntry& e) {
  return (e.attributes & platform::kAttributeDirectory) &&
         (e.name == TD_TEXT(".") || e.name == TD_TEXT(".."));
}

// Length of the caller's text, or -1 when it has no terminator inside capacity.
int32_t TextInside(const tdchar* buffer, int32_t capacity) {
  for (int32_t i = 0; i < capacity; ++i)
    if (buffer[i] == 0) return i;
  return -1;
}

}  // namespace

Result ListLocalDirText(const tdchar* directory, tdchar* buffer, int32_t capacity) {
  if (!directory || !buffer || capacity <= 0) return kE_FAIL;
  int32_t length = TextInside(buffer, capacity);
  if (length < 0) return kE_FAIL;
  // The pattern and each entry's text are built in work buffers of capacity
  // characters: a pattern that does not fit there cannot be searched.
  const tdstring pattern = SearchPattern(directory);
  if (pattern.size() + 1 > static_cast<size_t>(capacity)) return kE_FAIL;
  platform::DirEntry entry;
  platform::DirSearchHandle search = platform::FindFirstEntry(pattern.c_str(), &entry);
  if (!search) return kE_FAIL;
  Result result = kS_OK;
  for (;;) {
    if (!IsDotEntry(entry)) {
      const size_t add = 1 + entry.name.size();
      if (static_cast<size_t>(length) + add + 1 > static_cast<size_t>(capacity)) {
        result = kE_FAIL;  // the list does not fit: it keeps the whole entries before
        break;
      }
      buffer[length] = TD_TEXT('|');
      std::copy(entry.name.begin(), entry.name.end(), buffer + length + 1);
      length += static_cast<int32_t>(add);
      buffer[length] = 0;
    }
    bool noMore = false;
    if (!platform::FindNextEntry(search, &entry, &noMore)) {
      result = noMore ? kS_OK : kE_FAIL;
      break;
    }
  }
  platform::CloseDirSearch(search);
  return result;
}

Result ListLocalDirEntries(const tdchar* directory, int32_t n, void* records, int32_t* count) {
  if (count) *count = 0;
  if (!directory || n < 1 || !records || !count) return kE_FAIL;
  const tdstring pattern = SearchPattern(directory);
  platform::DirEntry entry;
  platform::DirSearchHandle search = platform::FindFirstEntry(pattern.c_str(), &entry);
  if (!search) return kE_FAIL;
  auto* out = static_cast<DirEntryRecord*>(records);
  out[0] = MakeDirRecord(entry);
  int32_t i = 1;
  // An array that fills up stops the search: further entries are not looked for.
  Result result = kE_FAIL;
  while (i < n) {
    bool noMore = false;
    if (!platform::FindNextEntry(search, &entry, &noMore)) {
      result = noMore ? kS_OK : kE_FAIL;
      break;
    }
    out[i++] = MakeDirRecord(entry);
  }
  platform::CloseDirSearch(search);
  *count = i;
  return result;
}

}  // namespace td

extern "C" {

TDAPI_EXPORT TDRESULT TDAPI_CALL ListLocalDir(const TDCHAR* directory, TDCHAR* buffer,
                                              int32_t capacity) {
  return td::ListLocalDirText(directory, buffer, capacity);
}

TDAPI_EXPORT TDRESULT TDAPI_CALL ListDir(const TDCHAR* directory, TDCHAR* buffer,
                                         int32_t capacity) {
  return td::DispatchLocalForm(
      [&] { return td::ListLocalDirText(directory, buffer, capacity); },
      [&] { return td::RemoteCommand<td::kListTextCommand>(directory, buffer, capacity); });
}

TDAPI_EXPORT TDRESULT TDAPI_CALL ListLocalDirRecords(const TDCHAR* directory, int32_t n,
                                                     void* records, int32_t* count) {
  return td::ListLocalDirEntries(directory, n, records, count);
}

TDAPI_EXPORT TDRESULT TDAPI_CALL ListDirRecords(const TDCHAR* directory, int32_t n, void* records,
                                                int32_t* count) {
  return td::DispatchLocalForm(
      [&] { return td::ListLocalDirEntries(directory, n, records, count); },
      [&] { return td::RemoteCommand<td::kListRecordsCommand>(directory, n, records, count); });
}

}  // extern "C"

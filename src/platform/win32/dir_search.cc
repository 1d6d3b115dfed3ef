// Directory search on Windows: FindFirstFileW / FindNextFileW.
#include "platform/dir_search.h"

#include <windows.h>

namespace td::platform {

struct DirSearchObject {
  HANDLE handle;
};

namespace {

void Fill(const WIN32_FIND_DATAW& data, DirEntry* entry) {
  entry->attributes = data.dwFileAttributes;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined;
  // high 1 and low 2 give 4294967298.
  entry->writeTime = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                     data.ftLastWriteTime.dwLowDateTime;
  entry->size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  entry->name = data.cFileName;
}

}  // namespace

// On failure the entry stays untouched and there is nothing to close; on success the first match
// is already in it.
DirSearchHandle FindFirstEntry(const tdchar* pattern, DirEntry* entry) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  Fill(data, entry);
  return new DirSearchObject{h};
}

// Writes *noMoreEntries only when returning false: true means the listing ran out, false a real
// error or a null search.
bool FindNextEntry(DirSearchHandle search, DirEntry* entry, bool* noMoreEntries) {
  WIN32_FIND_DATAW data;
  if (search && FindNextFileW(search->handle, &data)) {
    Fill(data, entry);
    return true;
  }
  *noMoreEntries = search && GetLastError() == ERROR_NO_MORE_FILES;
  return false;
}

void CloseDirSearch(DirSearchHandle search) {
  if (!search) return;
  FindClose(search->handle);
  delete search;
}

}  // namespace td::platform

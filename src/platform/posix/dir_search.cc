// Directory search on POSIX: opendir/readdir, each entry's attributes, size
// and last-write time from fstatat. The pattern is a directory followed by
// "\*" or "/*"; every entry matches ("." and ".." included), in readdir's
// order. Only directories carry an attribute (0x10); every other entry is
// "normal" (0x80). Names are decoded from UTF-8.
#include "platform/dir_search.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/posix/utf8.h"
#include "platform/text.h"

namespace td::platform {

struct DirSearchObject {
  DIR* dir;
};

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and 100-ns intervals per second.
constexpr uint64_t kEpochDifferenceSeconds = 11644473600ull;
constexpr uint64_t kIntervalsPerSecond = 10000000ull;

// The directory of a pattern "DIR\*" or "DIR/*"; false for any other pattern.
bool DirectoryOf(const tdchar* pattern, std::string* dir) {
  size_t n = TextLength(pattern);
  if (n < 2 || pattern[n - 1] != '*' || (pattern[n - 2] != '\\' && pattern[n - 2] != '/'))
    return false;
  dir->clear();
  posix::AppendUtf8(pattern, n - 2, dir);
  if (dir->empty()) *dir = "/";  // "\*": the root
  return true;
}

uint64_t FileTime(const timespec& t) {
  if (t.tv_sec < -static_cast<int64_t>(kEpochDifferenceSeconds)) return 0;
  return (static_cast<uint64_t>(t.tv_sec + static_cast<int64_t>(kEpochDifferenceSeconds))) *
             kIntervalsPerSecond +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

void Fill(DIR* dir, const dirent* e, DirEntry* entry) {
  entry->name = AnsiToWide(e->d_name);
  struct stat info;
  if (fstatat(dirfd(dir), e->d_name, &info, 0) != 0) {
    // A link to nothing: a normal entry without size or time.
    entry->attributes = kAttributeNormal;
    entry->size = 0;
    entry->writeTime = 0;
    return;
  }
  const bool directory = S_ISDIR(info.st_mode);
  entry->attributes = directory ? kAttributeDirectory : kAttributeNormal;
  entry->size = directory ? 0 : static_cast<uint64_t>(info.st_size);
  entry->writeTime = FileTime(info.st_mtim);
}

// The next entry, or false with *ended telling whether the directory simply
// had no more.
bool Next(DIR* dir, DirEntry* entry, bool* ended) {
  errno = 0;
  const dirent* e = readdir(dir);
  if (!e) {
    *ended = errno == 0;
    return false;
  }
  Fill(dir, e, entry);
  return true;
}

}  // namespace

DirSearchHandle FindFirstEntry(const tdchar* pattern, DirEntry* entry) {
  std::string path;
  if (!pattern || !DirectoryOf(pattern, &path)) return nullptr;
  DIR* dir = opendir(path.c_str());
  if (!dir) return nullptr;
  bool ended = false;
  if (!Next(dir, entry, &ended)) {
    closedir(dir);
    return nullptr;
  }
  return new DirSearchObject{dir};
}

bool FindNextEntry(DirSearchHandle search, DirEntry* entry, bool* noMoreEntries) {
  *noMoreEntries = false;
  if (!search) return false;
  return Next(search->dir, entry, noMoreEntries);
}

void CloseDirSearch(DirSearchHandle search) {
  if (!search) return;
  closedir(search->dir);
  delete search;
}

}  // namespace td::platform

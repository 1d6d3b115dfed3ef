// Ordinals 358, 359, 365 and 366 and twins 1359 and 1366 on real
// directories made by the tests, here and on the simulated host.
#include <chrono>
#include <cstring>

#include "api/hostsvc/dir_record.h"
#include "hostsvc_fixture.h"

namespace td::test {
namespace {

// A character that no listing writes: it marks the caller's buffer beyond
// what the library may touch.
constexpr TDCHAR kMark = 0x7E7E;

std::string NameOf(const Record& r) {
  std::string out;
  for (int i = 0; i < 260 && r.name[i]; ++i) out += static_cast<char>(r.name[i]);
  return out;
}

class Listing : public HostServiceTest {
 protected:
  // A directory with the file a.nc (3 bytes), the file part_two.nc and the
  // directory sub.
  fs::path Filled(const std::string& name, std::string* linux = nullptr) {
    const fs::path dir = WorkDir(name, linux);
    MakeFile(dir / "a.nc", 3);
    MakeFile(dir / "part_two.nc", 0);
    fs::create_directory(dir / "sub");
    return dir;
  }
  static tdstring Dir(const fs::path& p) { return Text(p.string()); }
  // A capacity that holds the search pattern of `directory` (which the
  // listing builds in a buffer of the capacity) and a short listing, however
  // deep the build tree lies.
  static int32_t RoomFor(const tdstring& directory) {
    return static_cast<int32_t>(directory.size()) + 128;
  }
};

TEST_F(Listing, TheLocalTextListsEveryEntryButTheDotsAfterTheCallersText) {
  const fs::path dir = Filled("text");
  struct Case {
    std::string start, dirSuffix;
  };
  for (const Case& c : {Case{"", ""}, Case{"x", ""}, Case{"", "\\"}}) {
    SCOPED_TRACE("text '" + c.start + "', directory" + c.dirSuffix);
    // A directory ending in "\" gets no second one.
    const tdstring name = Dir(dir) + Text(c.dirSuffix);
    const int32_t capacity = RoomFor(name);
    std::vector<TDCHAR> buffer(static_cast<size_t>(capacity), kMark);
    std::copy(c.start.begin(), c.start.end(), buffer.begin());
    buffer[c.start.size()] = 0;
    EXPECT_EQ(hs_->ListLocalDir(name.c_str(), buffer.data(), capacity), TD_S_OK);
    const std::string text = Ascii(buffer.data());
    ASSERT_EQ(text.substr(0, c.start.size()), c.start);
    EXPECT_EQ(Names(text.substr(c.start.size())),
              (std::multiset<std::string>{"a.nc", "part_two.nc", "sub"}));
  }
  EXPECT_EQ(controller_->callCount, 0) << "works uninitialised, on this machine";
}

TEST_F(Listing, OnlyDotsLeaveTheTextAsItWas) {
  const tdstring dir = Dir(WorkDir("empty"));
  std::vector<TDCHAR> buffer(512, kMark);
  const tdstring keep = Text("keep");
  std::copy(keep.c_str(), keep.c_str() + 5, buffer.begin());
  EXPECT_EQ(hs_->ListLocalDir(dir.c_str(), buffer.data(), 512), TD_S_OK);
  EXPECT_EQ(Ascii(buffer.data()), "keep");
  EXPECT_EQ(buffer[5], kMark);
}

TEST_F(Listing, ADirectoryThatCannotBeSearchedAppendsNothing) {
  const tdstring dir = Dir(WorkDir("gone") / "missing");
  // Room for the search pattern: the failure is the search's.
  const int32_t capacity = RoomFor(dir);
  std::vector<TDCHAR> buffer(static_cast<size_t>(capacity), kMark);
  buffer[0] = 'x';
  buffer[1] = 0;
  EXPECT_EQ(hs_->ListLocalDir(dir.c_str(), buffer.data(), capacity), TD_E_FAIL);
  EXPECT_EQ(Ascii(buffer.data()), "x");
  EXPECT_EQ(buffer[2], kMark);
  Record records[2];
  std::memset(records, 0x5A, sizeof records);
  int32_t count = 9;
  EXPECT_EQ(hs_->ListLocalDirRecords(dir.c_str(), 2, records, &count), TD_E_FAIL);
  EXPECT_EQ(count, 0);
}

// A list that does not fit keeps whole entries, stays terminated inside the
// capacity and fails; the library writes nothing past the capacity.
TEST_F(Listing, AListThatDoesNotFitKeepsWholeEntriesInsideTheCapacity) {
  const fs::path dir = Filled("capacity");
  // The search pattern is built in a work buffer of the capacity too: a
  // short relative name keeps it small.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.parent_path());
  struct Restore {
    fs::path to;
    ~Restore() { fs::current_path(to); }
  } restore{previous};
  const tdstring name = Text("capacity");
  const size_t full = std::string("|a.nc|part_two.nc|sub").size();
  const int32_t exact = static_cast<int32_t>(full + 1);
  struct Case {
    int32_t capacity;
    int32_t result;
  };
  for (const Case c : {Case{exact, TD_S_OK}, Case{exact - 1, TD_E_FAIL}, Case{exact - 4, TD_E_FAIL},
                       Case{12, TD_E_FAIL}}) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity));
    std::vector<TDCHAR> buffer(static_cast<size_t>(exact) + 8, kMark);
    buffer[0] = 0;
    EXPECT_EQ(hs_->ListLocalDir(name.c_str(), buffer.data(), c.capacity), c.result);
    for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], kMark) << "written at " << i;
    const std::string text = Ascii(buffer.data());
    ASSERT_LT(text.size(), static_cast<size_t>(c.capacity)) << "terminated inside the capacity";
    for (const std::string& n : Names(text))
      EXPECT_TRUE(n == "a.nc" || n == "part_two.nc" || n == "sub") << n;
    if (c.result == TD_S_OK) {
      EXPECT_EQ(text.size(), full);
    }
  }
  // The search pattern "capacity\*" must fit the capacity too.
  TDCHAR small[12];
  std::fill(std::begin(small), std::end(small), kMark);
  small[0] = 0;
  EXPECT_EQ(hs_->ListLocalDir(name.c_str(), small, 10), TD_E_FAIL);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[1], kMark);
}

TEST_F(Listing, RecordsCountEveryEntryUpToTheArraysEnd) {
  // ".", ".." and one file: three entries.
  const fs::path dir = WorkDir("three");
  MakeFile(dir / "only.nc", 5);
  const tdstring name = Dir(dir);
  struct Case {
    int32_t n, result, count;
  };
  for (const Case c : {Case{3, TD_E_FAIL, 3}, Case{4, TD_S_OK, 3}, Case{1, TD_E_FAIL, 1},
                       Case{0, TD_E_FAIL, 0}, Case{-1, TD_E_FAIL, 0}}) {
    SCOPED_TRACE("n " + std::to_string(c.n));
    Record records[5];
    std::memset(records, 0x5A, sizeof records);
    int32_t count = -9;
    EXPECT_EQ(hs_->ListLocalDirRecords(name.c_str(), c.n, records, &count), c.result);
    EXPECT_EQ(count, c.count);
    for (int i = c.count; i < 5; ++i)
      EXPECT_EQ(records[i].attributes, 0x5A5A5A5Au) << "record " << i << " written";
    if (c.n < 4) continue;
    std::multiset<std::string> names;
    for (int i = 0; i < c.count; ++i) names.insert(NameOf(records[i]));
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", "only.nc"}));
  }
}

TEST_F(Listing, ARecordHoldsAttributesTimeLowFirstAndSizeHighFirst) {
  const fs::path dir = WorkDir("records");
  constexpr uintmax_t kBig = (uintmax_t{1} << 32) + 7;  // sizeHigh 1, sizeLow 7
  MakeFile(dir / "big.bin", kBig);
  fs::create_directory(dir / "folder");
  const tdstring name = Dir(dir);
  Record records[8];
  int32_t count = 0;
  ASSERT_EQ(hs_->ListLocalDirRecords(name.c_str(), 8, records, &count), TD_S_OK);
  ASSERT_EQ(count, 4);
  // 100-ns intervals from 1601 to now: the file was just made.
  const int64_t unixNow = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const uint64_t now = (static_cast<uint64_t>(unixNow) + 11644473600ull) * 10000000ull;
  const uint64_t slack = 600ull * 10000000ull;
  bool sawBig = false, sawFolder = false;
  for (int i = 0; i < count; ++i) {
    const Record& r = records[i];
    const std::string n = NameOf(r);
    SCOPED_TRACE(n);
    if (n == "." || n == ".." || n == "folder") {
      EXPECT_NE(r.attributes & 0x10, 0u);
      sawFolder = sawFolder || n == "folder";
    }
    if (n != "big.bin") continue;
    sawBig = true;
    EXPECT_EQ(r.attributes & 0x10, 0u);
    EXPECT_EQ(r.sizeHigh, 1u);
    EXPECT_EQ(r.sizeLow, 7u);
    const uint64_t time = static_cast<uint64_t>(r.timeHigh) << 32 | r.timeLow;
    EXPECT_GT(time, now - slack);
    EXPECT_LT(time, now + slack);
  }
  EXPECT_TRUE(sawBig);
  EXPECT_TRUE(sawFolder);
}

// POSIX names may be longer than the record's field: they are cut inside it.
TEST(DirRecord, ALongNameIsCutInsideTheFieldAndTerminated) {
  for (size_t length : {size_t{0}, size_t{259}, size_t{260}, size_t{400}}) {
    SCOPED_TRACE(length);
    platform::DirEntry entry;
    entry.name.assign(length, 'n');
    entry.size = 0x0000000200000003ull;
    entry.writeTime = 0x0000000400000005ull;
    const DirEntryRecord r = MakeDirRecord(entry);
    size_t n = 0;
    while (n < 260 && r.name[n]) ++n;
    EXPECT_EQ(n, std::min<size_t>(length, 259));
    EXPECT_EQ(r.name[259], 0);
    EXPECT_EQ(r.sizeHigh, 2u);
    EXPECT_EQ(r.sizeLow, 3u);
    EXPECT_EQ(r.writeTimeLow, 5u);
    EXPECT_EQ(r.writeTimeHigh, 4u);
  }
}

TEST_F(Listing, TheDispatchedFormsFailUninitialisedAndListHereInLocalMode) {
  const tdstring name = Dir(Filled("dispatch"));
  const int32_t capacity = RoomFor(name);
  std::vector<TDCHAR> buffer(static_cast<size_t>(capacity), 0);
  Record records[6];
  int32_t count = 0;
  EXPECT_EQ(hs_->ListDir(name.c_str(), buffer.data(), capacity), TD_E_FAIL);
  EXPECT_EQ(hs_->ListDirRecords(name.c_str(), 6, records, &count), TD_E_FAIL);
  ASSERT_NO_FATAL_FAILURE(GoLocal());
  EXPECT_EQ(hs_->ListDir(name.c_str(), buffer.data(), capacity), TD_S_OK);
  EXPECT_EQ(Names(Ascii(buffer.data())),
            (std::multiset<std::string>{"a.nc", "part_two.nc", "sub"}));
  EXPECT_EQ(hs_->ListDirRecords(name.c_str(), 6, records, &count), TD_S_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(controller_->callCount, 0) << "no controller slot";
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

// The host lists a directory of its own: through globalLink and a handle.
TEST_F(Listing, RemotelyTheHostListsItsDirectory) {
  std::string linux;
  Filled("host", &linux);
  HostOk("host-listing " + linux);
  HostOk("@127.0.0.2 host-listing " + linux);
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDLINK h = Open(kHost2);
  const tdstring root = Text("");
  for (int twin = 0; twin < 2; ++twin) {
    SCOPED_TRACE(twin ? "twin" : "globalLink");
    TDCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), kMark);
    const int32_t r =
        twin ? hs_->Api1359(h, root.c_str(), buffer, 64) : hs_->ListDir(root.c_str(), buffer, 64);
    EXPECT_EQ(r, TD_S_OK);
    EXPECT_EQ(Names(Ascii(buffer)), (std::multiset<std::string>{"a.nc", "part_two.nc", "sub"}));
    Record records[6];
    int32_t count = 0;
    const int32_t rr = twin ? hs_->Api1366(h, root.c_str(), 6, records, &count)
                            : hs_->ListDirRecords(root.c_str(), 6, records, &count);
    EXPECT_EQ(rr, TD_S_OK);
    ASSERT_EQ(count, 5);
    std::multiset<std::string> names;
    for (int i = 0; i < count; ++i) names.insert(NameOf(records[i]));
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", "a.nc", "part_two.nc", "sub"}));
    for (int i = 0; i < count; ++i)
      if (NameOf(records[i]) == "a.nc") {
        EXPECT_EQ(records[i].sizeLow, 3u);
      }
    // An array that fills up fails, as locally, also when it holds exactly
    // the five entries: the host does not look past its end.
    struct Case {
      int32_t n, result, count;
    };
    for (const Case c : {Case{3, TD_E_FAIL, 3}, Case{5, TD_E_FAIL, 5}}) {
      SCOPED_TRACE("n " + std::to_string(c.n));
      EXPECT_EQ(twin ? hs_->Api1366(h, root.c_str(), c.n, records, &count)
                     : hs_->ListDirRecords(root.c_str(), c.n, records, &count),
                c.result);
      EXPECT_EQ(count, c.count);
    }
  }
  const tdstring missing = Text("\\no\\such");
  TDCHAR buffer[16] = {0};
  EXPECT_EQ(hs_->ListDir(missing.c_str(), buffer, 16), TD_E_FAIL);
  EXPECT_EQ(controller_->callCount, 0);
}

}  // namespace
}  // namespace td::test

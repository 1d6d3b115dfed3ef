// What the host service tests stand on: the remote fixture (library loaded
// per test, recording controller, simulated hosts), the host services bound
// by ordinal, directories of their own under the build tree (one Linux path,
// which the Windows build reaches through drive Z: and the native host by
// itself), and the helper programs: a holder of the "TDHost" mutex and a
// stand-in restart program that records its arguments.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace td::test {

struct HostServiceApi {
  explicit HostServiceApi(const LoadedLibrary& library) : library(library) {}
  const LoadedLibrary& library;
  TD_BIND(WaitHostExit, 66);
  TD_BIND(RestartController, 345);
  TD_BIND(GetOsVersion, 346);
  TD_BIND(GetControllerDir, 354);
  TD_BIND(ListLocalDir, 358);
  TD_BIND(ListDir, 359);
  TD_BIND(GetNcFilesFreeSpace, 364);
  TD_BIND(ListLocalDirRecords, 365);
  TD_BIND(ListDirRecords, 366);
  TD_BIND(Api1066, 1066);
  TD_BIND(Api1345, 1345);
  TD_BIND(Api1346, 1346);
  TD_BIND(Api1354, 1354);
  TD_BIND(Api1359, 1359);
  TD_BIND(Api1364, 1364);
  TD_BIND(Api1366, 1366);
};

// The record of the listing functions as the caller sees it.
struct Record {
  uint32_t attributes, timeLow, timeHigh, sizeHigh, sizeLow;
  TDCHAR name[260];
};
static_assert(sizeof(Record) == 540, "the record the library fills");

namespace fs = std::filesystem;

class HostServiceTest : public RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    if (HasFatalFailure()) return;
    hs_ = std::make_unique<HostServiceApi>(api_->library);
    ASSERT_NE(hs_->ListDirRecords, nullptr);
    ASSERT_NE(hs_->Api1366, nullptr);
  }
  void TearDown() override {
    hs_.reset();
    RemoteTest::TearDown();
  }

  // A new empty directory `name` of this test, as this program names it,
  // with its Linux path (what the native host is told) in *linux.
  fs::path WorkDir(const std::string& name, std::string* linux = nullptr);
  // Creates a file of `size` bytes of zeros (sparse where the file system allows).
  static void MakeFile(const fs::path& path, uintmax_t size);
  // The names of a listing text "|a|b", as a set.
  static std::multiset<std::string> Names(const std::string& listing);
  // InitLocal with the extension available, which must succeed.
  void GoLocal() { ASSERT_EQ(api_->InitLocal(), TD_S_OK); }

  std::unique_ptr<HostServiceApi> hs_;
};

// A helper program started by the test and awaited at the end.
class Holder {
 public:
  // Holds "TDHost" for `ms` milliseconds; returns once it holds it.
  explicit Holder(int ms);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  uint32_t pid() const { return pid_; }

 private:
  uint32_t pid_ = 0;
};

// Waits (bounded) for the file to appear; false when it does not.
bool AwaitFile(const fs::path& path, int limitMs);
// The lines of a text file.
std::vector<std::string> Lines(const fs::path& path);

}  // namespace td::test

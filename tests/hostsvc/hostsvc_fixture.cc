#include "hostsvc_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/named_mutex.h"
#include "platform/process_wait.h"
#include "platform/program_start.h"
#include "platform/thread.h"

namespace td::test {

namespace p = platform;

namespace {

// How long a helper program may take to start and to end.
constexpr int kHelperStartLimitMs = 10000;
constexpr uint32_t kHelperEndLimitMs = 20000;

}  // namespace

fs::path HostServiceTest::WorkDir(const std::string& name, std::string* linux) {
  const std::string linuxPath = std::string(TD_HOSTSVC_WORK_DIR) + "/" + name;
  const fs::path here = NativePath(linuxPath);
  std::error_code error;
  // The error is dropped because a first run has nothing to remove; the create below has no error
  // argument, so it throws on failure.
  fs::remove_all(here, error);
  fs::create_directories(here);
  if (linux) *linux = linuxPath;
  return here;
}

void HostServiceTest::MakeFile(const fs::path& path, uintmax_t size) {
  std::ofstream out(path, std::ios::binary);
  if (size == 0) return;
  // The last byte only: the file system leaves the rest as a hole.
  out.seekp(static_cast<std::streamoff>(size - 1));
  out.put('\0');
  EXPECT_TRUE(out.good()) << path.string();
}

std::multiset<std::string> HostServiceTest::Names(const std::string& listing) {
  std::multiset<std::string> out;
  if (listing.empty()) return out;
  EXPECT_EQ(listing[0], '|') << listing;
  std::string name;
  for (size_t i = 1; i <= listing.size(); ++i) {
    // The end of the text closes the last name as a bar would: "|a|b" gives a at index 2 and b at
    // index 4.
    if (i == listing.size() || listing[i] == '|') {
      out.insert(name);
      name.clear();
    } else {
      name += listing[i];
    }
  }
  return out;
}

Holder::Holder(int ms) {
  const fs::path ready = fs::path(NativePath(TD_HOSTSVC_WORK_DIR)) / "holder.ready";
  std::error_code error;
  fs::create_directories(ready.parent_path(), error);
  fs::remove(ready, error);
  const tdstring program = Text(NativePath(TD_HOSTSVC_HOLDER_PATH));
  const tdstring parameters = Text(std::to_string(ms) + " " + ready.string());
  EXPECT_TRUE(p::StartProgram(program.c_str(), parameters.c_str(), &pid_))
      << TD_HOSTSVC_HOLDER_PATH;
  EXPECT_TRUE(AwaitFile(ready, kHelperStartLimitMs)) << "the holder did not take the mutex";
}

Holder::~Holder() {
  p::ProcessHandle process = p::OpenProcessForWait(pid_);
  if (!process) return;
  EXPECT_EQ(p::WaitForProcessEnd(process, kHelperEndLimitMs), p::ProcessWait::kEnded);
  p::CloseProcessHandle(process);
  const tdchar name[] = {'T', 'D', 'H', 'o', 's', 't', 0};
  // The system drops the mutex with its last holder, a moment after its end.
  for (int i = 0; i < 200 && p::NamedMutexExists(name); ++i) p::SleepMs(10);
}

bool AwaitFile(const fs::path& path, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 10) {
    std::error_code error;
    if (fs::exists(path, error)) return true;
    p::SleepMs(10);
  }
  return false;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    // Binary mode keeps the carriage return of a Windows line ending, so it is cut here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace td::test

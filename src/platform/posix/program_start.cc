// Starting a program on POSIX: posix_spawn with an argument vector, never a
// shell. The Windows path is mapped first: "\DiskC\Shared\" is the
// controller's shared directory, on POSIX the directory that the registry
// file registers as "Shared"; backslashes become slashes and a final ".exe"
// is dropped. The parameters are split at blanks into the arguments.
#include "platform/program_start.h"

#include <errno.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/path.h"
#include "platform/registry.h"
#include "platform/text.h"

extern char** environ;

namespace td::platform {

namespace {

// The controller's shared directory as Windows paths name it.
constexpr char16_t kSharedPrefix[] = u"\\DiskC\\Shared\\";
// Where the installation registers its directories, and the shared one's name.
constexpr char16_t kDirsKey[] = u"Software\\Kelmar\\Tandrel\\Dirs";
constexpr char16_t kSharedName[] = u"Shared";
// Room for the registered directory.
constexpr uint32_t kDirCapacity = 1024;

bool StartsWith(const tdstring& text, const char16_t* prefix) {
  return text.compare(0, TextLength(prefix), prefix) == 0;
}

// The Windows program suffix that the POSIX path goes without.
constexpr char kProgramSuffix[] = ".exe";

// The POSIX path of a Windows program path; false when its shared directory
// is not registered.
bool MapPath(const tdchar* windowsPath, std::string* out) {
  tdstring path = windowsPath;
  out->clear();
  if (StartsWith(path, kSharedPrefix)) {
    tdchar shared[kDirCapacity];
    if (ReadMachineString(kDirsKey, kSharedName, shared, kDirCapacity) != RegistryStatus::kOk)
      return false;
    *out = WideToAnsi(shared);
    if (out->empty() || out->back() != '/') out->push_back('/');
    path.erase(0, TextLength(kSharedPrefix));
  }
  *out += posix::PosixPath(path.c_str());
  if (posix::EndsWithIgnoringCase(*out, kProgramSuffix)) {
    out->resize(out->size() - (sizeof kProgramSuffix - 1));
  }
  return !out->empty();
}

std::vector<std::string> Words(const tdchar* parameters) {
  const std::string text = WideToAnsi(parameters);
  std::vector<std::string> words;
  std::string word;
  for (char c : text + ' ') {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

// The programs started and not yet seen to end: each start collects those
// that have ended since, so that none stays behind as a zombie for long.
std::mutex startedLock;
std::vector<pid_t> started;

void CollectEnded() {
  std::lock_guard<std::mutex> lock(startedLock);
  for (size_t i = 0; i < started.size();) {
    const pid_t r = waitpid(started[i], nullptr, WNOHANG);
    if (r == started[i] || (r < 0 && errno == ECHILD)) {
      started.erase(started.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace

bool StartProgram(const tdchar* path, const tdchar* parameters, uint32_t* pid) {
  if (!path) return false;
  CollectEnded();
  std::string program;
  if (!MapPath(path, &program)) return false;
  std::vector<std::string> words = Words(parameters);
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  {
    std::lock_guard<std::mutex> lock(startedLock);
    started.push_back(child);
  }
  if (pid) *pid = static_cast<uint32_t>(child);
  return true;
}

}  // namespace td::platform

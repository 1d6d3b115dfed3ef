#include "tools/tdctl/extension.h"

#include <vector>

#include "platform/dynlib.h"
#include "tools/tdctl/text.h"

namespace tdctl {

namespace {

// The stand-in's place relative to the program; on POSIX the platform maps
// the file name to libtduser.so and the backslashes to slashes.
constexpr char kStandInBesideProgram[] = "extension\\TDUSER.DLL";

std::string& ProgramPath() {
  static std::string path;
  return path;
}

std::vector<std::string> Candidates() {
  std::vector<std::string> out;
  const std::string& program = ProgramPath();
  const size_t slash = program.find_last_of("/\\");
  if (slash != std::string::npos)
    out.push_back(program.substr(0, slash + 1) + kStandInBesideProgram);
#ifdef TD_CTL_STANDIN_PATH
  out.push_back(TD_CTL_STANDIN_PATH);  // where the build put it
#endif
  return out;
}

}  // namespace

void SetProgramPath(const std::string& path) { ProgramPath() = path; }

bool LoadStandInExtension() {
  static td::platform::LibraryHandle loaded = nullptr;
  if (loaded) return true;
  for (const std::string& path : Candidates()) {
    tdtext wide;
    if (!td::platform::Utf8ToWide(path, &wide)) continue;
    loaded = td::platform::LoadLibraryByPath(reinterpret_cast<const td::tdchar*>(wide.c_str()));
    if (loaded) return true;
  }
  return false;
}

}  // namespace tdctl

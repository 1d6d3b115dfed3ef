#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace td::test {

namespace {
std::atomic<unsigned> gNextDir{0};
}

TempDir::TempDir() {
  // The clock's count keeps apart the folders of test programs that run at
  // the same time (other build trees, other presets); the counter, those of
  // one program.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("tdfx-" + std::to_string(stamp) + "-" + std::to_string(gNextDir++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace td::test

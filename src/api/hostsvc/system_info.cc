// Ordinals 346 (the system's version), 354 (a directory of the controller)
// and 364 (free space of the NC program directory): the host's answer in
// remote mode, this machine's otherwise.
#include <cstring>

#include "api/core/dispatch.h"
#include "api/core/regdir.h"
#include "api/core/remote_branch.h"
#include "api/core/text_copy.h"
#include "platform/file.h"
#include "platform/system_version.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// The remote forms.
constexpr int kVersionCommand = 164;
constexpr int kControllerDirCommand = 176;
constexpr int kFreeSpaceCommand = 181;
// The NC program directory, looked up into a buffer of this many characters.
constexpr tdchar kNcFilesName[] = TD_TEXT("NcFiles");
constexpr int32_t kDirChars = 256;

Result LocalVersion(int32_t* major, int32_t* minor, tdchar* buffer, int32_t capacity) {
  uint32_t ma = 0, mi = 0;
  tdstring name;
  if (!platform::QuerySystemVersion(&ma, &mi, &name)) return kE_FAIL;
  if (major) *major = static_cast<int32_t>(ma);
  if (minor) *minor = static_cast<int32_t>(mi);
  if (buffer) CopyTextCut(buffer, capacity, name.data(), name.size());
  return kS_OK;
}

Result LocalFreeSpace(void* freeBytes) {
  tdchar dir[kDirChars];
  if (ReadRegisteredDir(kNcFilesName, dir, kDirChars) != kS_OK) return kE_FAIL;
  uint64_t bytes = 0;
  if (!freeBytes || !platform::CallerFreeBytes(dir, &bytes)) return kE_FAIL;
  std::memcpy(freeBytes, &bytes, sizeof bytes);
  return kS_OK;
}

}  // namespace

}  // namespace td

extern "C" {

TDAPI_EXPORT TDRESULT TDAPI_CALL GetOsVersion(int32_t* major, int32_t* minor, TDCHAR* buffer,
                                              int32_t capacity) {
  return td::DispatchLocalForm(
      [&] { return td::LocalVersion(major, minor, buffer, capacity); },
      [&] { return td::RemoteCommand<td::kVersionCommand>(major, minor, buffer, capacity); });
}

TDAPI_EXPORT TDRESULT TDAPI_CALL GetControllerDir(const TDCHAR* name, TDCHAR* buffer,
                                                  int32_t capacity) {
  return td::DispatchLocalForm(
      [&] { return td::ReadRegisteredDir(name, buffer, capacity); },
      [&] { return td::RemoteCommand<td::kControllerDirCommand>(name, buffer, capacity); });
}

TDAPI_EXPORT TDRESULT TDAPI_CALL GetNcFilesFreeSpace(void* freeBytes) {
  return td::DispatchLocalForm([&] { return td::LocalFreeSpace(freeBytes); },
                               [&] { return td::RemoteCommand<td::kFreeSpaceCommand>(freeBytes); });
}

}  // extern "C"

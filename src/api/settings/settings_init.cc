#include "api/settings/settings_init.h"

#include "api/core/library.h"
#include "api/core/lifecycle.h"
#include "api/core/regdir.h"
#include "connection/link.h"
#include "discovery/search.h"
#include "discovery/search_host.h"

namespace td {

namespace {

// InitFromSettings' own failure result (not a COM code).
constexpr Result kSettingsFailed = -1;

const tdchar kSharedDirName[] = TD_TEXT("Shared");

// Creates the controller component, or connects globalLink to the host the
// settings give or the search finds; 0 or the failure's result.
Result Start(LibraryState& lib, Settings& s) {
  if (!lib.Remote()) return CreateController(lib) < 0 ? kSettingsFailed : kS_OK;
  if (!EnsureExtensionLoaded(lib)) return kSettingsFailed;
  CTCPClientLink& link = GlobalLink();
  if (s.transferMode == kTransferSearch) {
    char answer[kSearchAnswerSize] = {};
    if (s.serialNoTooLong) return kSettingsFailed;  // no host can be found by a cut serial number
    if (const int r = SearchHost(link, s.serverIP, s.serialNo, answer)) return r;
    s.serverIPTooLong = false;  // the search wrote a found address
  }
  link.SetTimeout(s.timeOut);
  if (s.serverIPTooLong) return kE_FAIL;  // an address that did not fit is no address
  return link.Connect(s.serverIP) == kE_FAIL ? kE_FAIL : kS_OK;
}

}  // namespace

void ReadSettings(Settings* settings) {
  LibraryState& lib = Library();
  tdchar shared[kSettingsPathSize] = {};
  // A directory read is terminated inside the buffer.
  if (ReadRegisteredDir(kSharedDirName, shared, kSettingsPathSize) == kS_OK)
    ReadSettingsBelow(shared, settings);
  lib.SetRemote(IsRemoteMode(settings->transferMode));
  for (int i = 0; i < kSubObjectCount; ++i) {
    lib.remoteObjectIds[i] = 0;
    lib.remoteObjectInUse[i] = 0;
  }
}

Result InitialiseFromSettings() {
  LibraryState& lib = Library();
  if (lib.RaiseCount() != 1)
    return lib.Initialised() && lib.ExtensionLoaded() ? kS_OK : kSettingsFailed;
  Settings settings;
  lib.SetRemote(false);
  ReadSettings(&settings);
  if (!lib.Initialised()) {
    if (const Result r = Start(lib, settings)) {
      lib.LowerCount();
      return r;
    }
    lib.SetInitialised(true);
  }
  if (!EnsureExtensionLoaded(lib)) {
    lib.LowerCount();
    return kSettingsFailed;
  }
  return kS_OK;
}

}  // namespace td

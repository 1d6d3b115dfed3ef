// Ordinals 217, 356 and 357: initialisation from the settings file, the LAN
// search for the configured serial number, and both with a wait factor.
#include "api/core/library.h"
#include "api/core/text_copy.h"
#include "api/settings/settings_init.h"
#include "connection/link.h"
#include "discovery/search.h"
#include "discovery/search_host.h"
#include "platform/text.h"
#include "tdapi/tdapi.h"

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL InitFromSettings(int32_t unused) {
  (void)unused;
  return td::InitialiseFromSettings();
}

// The answer is cut to the buffer and always terminated inside it.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL SearchHostSerial(TDCHAR* buffer, int32_t capacity) {
  td::Settings settings;
  td::ReadSettings(&settings);
  if (settings.transferMode != td::kTransferSearch) return -1;
  char answer[td::kSearchAnswerSize] = {};
  const int r = settings.serialNoTooLong ? -1
                                         : td::SearchHost(td::GlobalLink(), settings.serverIP,
                                                          settings.serialNo, answer);
  if (buffer && capacity > 0) {
    const td::tdstring wide = td::platform::AnsiToWide(answer);
    td::CopyTextCut(buffer, capacity, wide.data(), wide.size());
  }
  return r;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL InitFromSettingsEx(int32_t waitFactor, int32_t unused) {
  td::GlobalLink().SetSearchWaitFactor(waitFactor);
  return InitFromSettings(unused);
}

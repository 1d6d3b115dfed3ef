// Initialisation from the settings file (ordinal 217) and the settings
// reader behind it, callable from inside the library.
#pragma once

#include <cstdint>

#include "discovery/settings.h"
#include "platform/types.h"

namespace td {

// Fills `settings` (holding the defaults) from the settings file below the
// registered "Shared" directory, then sets remoteMode from TransferMode and
// clears the remote sub-object ids and their in-use marks, whether or not a
// file was read.
void ReadSettings(Settings* settings);

// Ordinal 217's work: raises the initialisation count and, when that makes
// it 1, reads the settings and initialises the library locally, against the
// configured host, or against the host the LAN search finds. 0; -1 (count
// not 1 without a complete initialisation, component or extension failed,
// an unusable serial number); -2 to -6 (the search); E_FAIL (the connect or
// an unusable ServerIP). Every failure after the increment takes it back.
Result InitialiseFromSettings();

}  // namespace td

// The settings file "VarizeSettings.xml": which way the library reaches the
// controller, and the values that way needs. Read line by line; a line
// carries a value when it holds one of four tags.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td {

// The settings' fixed fields: 15 / 31 characters and a terminator.
constexpr int kServerIPSize = 16;
constexpr int kSerialNoSize = 32;
// Lines are read in pieces of at most 127 characters.
constexpr int kSettingsLineSize = 128;
// Only the first MiB of the file is read (as the registry file's size is
// bounded): the four values fit in far less, and a file that never ends (a
// link to a device) or a huge one must not hold up the initialisation.
constexpr uint32_t kSettingsFileLimit = 1048576;
// Directory and path buffers, in UTF-16 characters with the terminator.
constexpr int kSettingsPathSize = 256;
// The wait limit when the file gives none.
constexpr int32_t kDefaultTimeOutMs = 3000;

// TransferMode values: any other value is local.
constexpr int32_t kTransferLocal = 0;
constexpr int32_t kTransferRemote = 1;
constexpr int32_t kTransferSearch = 2;

struct Settings {
  int32_t transferMode = kTransferLocal;
  char serverIP[kServerIPSize] = {};
  int32_t timeOut = kDefaultTimeOutMs;
  char serialNo[kSerialNoSize] = {};
  // A value longer than its field was found: the field is then left empty
  // and the value must not be used (a connect or a search fails instead).
  bool serverIPTooLong = false;
  bool serialNoTooLong = false;
};

// Whether TransferMode asks for a controller host rather than the local one.
inline bool IsRemoteMode(int32_t transferMode) {
  return transferMode == kTransferRemote || transferMode == kTransferSearch;
}

// Whether `line` holds `tag` as a scattered subsequence: each character of
// the tag found in order along the line, not necessarily side by side.
bool LineHoldsTag(const char* line, const char* tag);

// Handles one line (or piece): the first of "<TransferMode>", "<ServerIP>",
// "<TimeOut>", "<SerialNo>" it holds sets its value. The line is changed (the
// "<" that ends the value becomes a terminator).
void ApplySettingsLine(char* line, Settings* settings);

// Signed decimal / unsigned 32-bit with automatic base (0x hex, 0 octal),
// white space skipped first, stopping at the first character that does not
// belong to the number; out-of-range values saturate as the C runtime's
// 32-bit conversions do.
int32_t SettingsDecimal(const char* text);
uint32_t SettingsUnsigned(const char* text);

// Reads the settings file below the shared directory `sharedDir`:
// "\TDRes\Common\VarizeSettings.xml", else "\StdMMIRes\Common\VarizeSettings.xml".
// A path that does not fit in kSettingsPathSize characters is not opened;
// of a file longer than kSettingsFileLimit bytes only those are read. True
// when a file was read; `settings` keeps what it held for values the file
// does not give.
bool ReadSettingsBelow(const tdchar* sharedDir, Settings* settings);

}  // namespace td

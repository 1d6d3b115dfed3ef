// The few texts the transport makes itself: notification step texts and the
// peer address in its narrow and UTF-16 forms.
#pragma once

#include <string>

#include "platform/types.h"

namespace td {

// UTF-16 text of an ASCII literal.
tdstring AsciiToText(const char* ascii);
// Narrow text to UTF-16 the way the C runtime's "C" locale does it: each
// byte becomes the character of the same value. A null text gives "".
tdstring NarrowToWide(const char* text);
// UTF-16 to narrow text: characters above 0xFF become '?'. A null text gives "".
std::string WideToNarrow(const tdchar* text);

}  // namespace td

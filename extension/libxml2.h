// libxml2 made ready for use by the reader and the writer, once per process.
#pragma once

namespace tduser {

// Initialises libxml2 on first use and keeps it loaded from then on.
void UseLibxml2();

}  // namespace tduser

#include "libxml2.h"

#include <dlfcn.h>
#include <libxml/parser.h>

#include <mutex>

namespace tduser {

namespace {

// libxml2 keeps process-wide state from its first use on, which it frees
// only in xmlCleanupParser, and that may not be called while anyone else in
// the process uses it. So the extension keeps libxml2 loaded once it has
// used it, even when the extension itself is unloaded and loaded again.
void Initialise() {
  dlopen("libxml2.so.2", RTLD_NOW | RTLD_NODELETE);
  xmlInitParser();
}

}  // namespace

void UseLibxml2() {
  static std::once_flag once;
  std::call_once(once, Initialise);
}

}  // namespace tduser

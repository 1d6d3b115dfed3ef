#include "xmllite.h"

namespace tduser::xmllite {

namespace {

template <class F>
bool Find(HMODULE module, const char* name, F* out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *out != nullptr;
}

const Functions* Load() {
  static Functions functions;
  // Only from the system folder: a xmllite.dll beside the application is
  // never taken instead.
  HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  if (Find(module, "CreateXmlReader", &functions.createReader) &&
      Find(module, "CreateXmlReaderInputWithEncodingName", &functions.createReaderInput) &&
      Find(module, "CreateXmlWriter", &functions.createWriter) &&
      Find(module, "CreateXmlWriterOutputWithEncodingName", &functions.createWriterOutput))
    return &functions;
  FreeLibrary(module);
  return nullptr;
}

}  // namespace

const Functions* Library() {
  // Kept for the life of the process: objects made by it may outlive any
  // one caller.
  static const Functions* loaded = Load();
  return loaded;
}

}  // namespace tduser::xmllite

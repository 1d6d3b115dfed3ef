// An application of the MSVC ABI (clang --target=i686-pc-windows-msvc),
// linked by lld-link through TDAPI.lib without any C runtime: it
// initialises the library against the recording controller and extension,
// then constructs, uses, assigns and destroys both XML classes as declared
// in tdapi_xml.h (members imported under their decorated names) and calls a
// few plain exports by name (bound by ordinal). Every member of both
// classes is used once, so the object file imports them all. Exit code 0
// when all went well, else the number of the step that failed.
#include <tdapi/tdapi.h>
#include <tdapi/tdapi_xml.h>

#include "userdll_control.h"

extern "C" {
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall LoadLibraryW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableW(const wchar_t* name,
                                                                      wchar_t* buffer,
                                                                      unsigned long size);
__declspec(dllimport) long __stdcall CoInitializeEx(void* reserved, unsigned long model);
}

namespace {

constexpr unsigned long kPathChars = 1024;

// The recording controller registers itself (DllRegisterServer) from the
// path in TD_CONTROLLER_FIXTURE.
bool RegisterController() {
  wchar_t path[kPathChars];
  unsigned long n = GetEnvironmentVariableW(L"TD_CONTROLLER_FIXTURE", path, kPathChars);
  if (n == 0 || n >= kPathChars) return false;
  void* server = LoadLibraryW(path);
  if (!server) return false;
  auto reg = reinterpret_cast<long(__stdcall*)()>(GetProcAddress(server, "DllRegisterServer"));
  return reg && reg() >= 0;
}

TdUserDllControl* Extension() {
  void* module = GetModuleHandleW(L"TDUSER.DLL");
  if (!module) return nullptr;
  auto block =
      reinterpret_cast<TdUserDllControlFn>(GetProcAddress(module, TD_USERDLL_CONTROL_EXPORT));
  return block ? block() : nullptr;
}

// Whether the wrapper holds an object (the one pointer it is).
template <class W>
bool Live(const W& w) {
  static_assert(sizeof(W) == sizeof(void*), "a wrapper is one pointer");
  return *reinterpret_cast<void* const*>(&w) != nullptr;
}

// Every forwarding member of a class on a wrapper, once (18 of the reader,
// 14 of the writer); the sum of the answers of those with one, or -1 when a
// wrapper without object answered other than its null values.
long UseReader(CTdXmlTextReader& r) {
  if (!Live(r)) {
    wchar_t buffer[2] = {L'x', 0};
    bool null = r.loadFile(L"f.xml", 1) == TD_E_FAIL && r.loadXML(L"<a/>", 1, 2) == TD_E_FAIL;
    r.rewind();
    null = null && r.isEmptyElement() == 0 && r.isStartElement() == 0 &&
           r.isStartElement(L"a", 0) == 0;
    null = null && r.hasAttributes() == 0 && r.moveToNextAttribute() == 0 &&
           r.moveToAttribute(L"b") == 0;
    r.moveToElement();
    null = null && r.read() == 0;
    r.skip();
    null = null && r.readString(buffer, 2) == 0 && r.readElementString(buffer, 2) == 0 &&
           r.readOuterXml(buffer, 2) == 0 && r.readInnerXml(buffer, 2) == 0;
    r.get_Name(buffer, 2);
    r.get_Value(buffer, 2);
    return null && buffer[0] == L'x' ? 0 : -1;
  }
  wchar_t buffer[8];
  long sum = r.loadFile(L"f.xml", 1) + r.loadXML(L"<a/>", 1, 2);
  r.rewind();
  sum += r.isEmptyElement() + r.isStartElement() + r.isStartElement(L"a", 0) + r.hasAttributes();
  sum += r.moveToNextAttribute() + r.moveToAttribute(L"b");
  r.moveToElement();
  sum += r.read();
  r.skip();
  sum += r.readString(buffer, 8) + r.readElementString(buffer, 8) + r.readOuterXml(buffer, 8) +
         r.readInnerXml(buffer, 8);
  r.get_Name(buffer, 8);
  r.get_Value(buffer, 8);
  return sum;
}

long UseWriter(CTdXmlTextWriter& w) {
  wchar_t buffer[8] = {L'x', 0};
  const wchar_t* text = nullptr;
  const unsigned char* bytes = nullptr;
  TDULONG length = 0;
  long sum = w.get_Indented() + w.get_SaveToFile();
  w.put_Indented(1);
  w.put_SaveToFile(0);
  w.get_FileName(buffer, 8);
  w.put_FileName(L"out.xml");
  w.get_Xml(&text, &length);
  w.get_XmlUTF8(&bytes, &length);
  w.WriteStartDocument(1);
  w.WriteStartElement(L"a");
  w.WriteAttributeString(L"b", L"c");
  w.WriteElementString(L"d", L"e");
  w.WriteEndElement();
  w.WriteEndDocument();
  return sum + (buffer[0] == L'x' ? 0 : 1000);
}

unsigned int Run() {
  if (CoInitializeEx(nullptr, 0) < 0) return 1;
  if (!RegisterController()) return 2;
  // Made before any initialisation: no object, for good.
  CTdXmlTextReader early;
  if (early.read() != 0 || early.loadFile(L"f.xml", 0) != TD_E_FAIL) return 3;
  if (Api265(1, 2, 3) != 0 || Api268(1, 2) != -1) return 4;  // no extension yet
  if (InitLocal() != TD_S_OK) return 5;
  TdUserDllControl* c = Extension();
  if (!c) return 6;
  c->results[0] = 265;
  for (int slot = 0; slot < TD_USER_READER_SLOTS; ++slot) c->readerResults[slot] = 1;
  for (int slot = 0; slot < TD_USER_WRITER_SLOTS; ++slot) c->writerResults[slot] = 1;
  if (Api265(1, 2, 3) != 265 || TdUserCallsOf(c, TD_USER_IFACE_DLL, 0, 0) != 1) return 7;
  wchar_t buffer[4] = {L'x', 0, 0, 0};
  c->results[22] = 22;
  if (Api202(1, 2, buffer) != 22 || TdUserCallsOf(c, TD_USER_IFACE_DLL, 22, 0) != 1) return 8;
  int calls = c->callCount;
  if (UseReader(early) != 0 || c->callCount != calls) return 9;
  {
    CTdXmlTextReader reader;
    CTdXmlTextWriter writer(7);
    if (c->objectsCreated != 2 || c->calls[c->callCount - 1].args[1] != 7) return 10;
    // 13 of the reader's members answer, each 1; the writer's two getters.
    if (UseReader(reader) != 13 || UseWriter(writer) != 2) return 11;
    if (TdUserCallsOf(c, TD_USER_IFACE_READER, 10, 0) != 1 ||
        TdUserCallsOf(c, TD_USER_IFACE_WRITER, 9, 0) != 1)
      return 12;
    // Assignment through the const& names shares: the target's own object
    // goes, both use the source's, which is destroyed once, with the last.
    CTdXmlTextReader other;
    CTdXmlTextWriter otherWriter(0);
    const CTdXmlTextReader& source = other;
    const CTdXmlTextWriter& writerSource = otherWriter;
    if (&(reader = source) != &reader || c->objectsDestroyed != 1) return 13;
    if (&(writer = writerSource) != &writer || c->objectsDestroyed != 2) return 14;
    if (UseReader(other) != 13 || UseWriter(otherWriter) != 2) return 15;
    if (reader.read() != 1) return 16;
  }
  if (c->objectsAlive != 0 || c->badDestroys != 0 || c->callsOnDead != 0) return 17;
  if (TdUserCallsOf(c, TD_USER_IFACE_DLL, 43, 0) != 2 ||
      TdUserCallsOf(c, TD_USER_IFACE_DLL, 45, 0) != 2)
    return 18;
  if (ReleaseLibrary() != 0) return 19;
  return 0;
}

}  // namespace

extern "C" void mainCRTStartup() { ExitProcess(Run()); }

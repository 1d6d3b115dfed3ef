// An application of the MSVC ABI (clang --target=i686-pc-windows-msvc),
// linked by lld-link through the installed TDAPI.lib without any C runtime,
// run beside the installed TDAPI.dll and TDUSER.DLL: it initialises remote
// mode on the controller host at 127.0.0.1, so that the library loads the
// reference extension, then constructs, uses, assigns (through the const&
// operator=) and destroys both XML classes as tdapi_xml.h declares them,
// and checks what the reference reader and writer answer. Exit code 0 when
// all went well, else the number of the step that failed.
#include <tdapi/tdapi.h>
#include <tdapi/tdapi_xml.h>

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

namespace {

constexpr int kTimeoutMs = 3000;

bool Same(const wchar_t* a, const wchar_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool Contains(const wchar_t* text, unsigned long length, const wchar_t* part) {
  for (unsigned long i = 0; i < length; ++i) {
    const wchar_t* p = part;
    unsigned long j = i;
    while (*p && j < length && text[j] == *p) ++p, ++j;
    if (!*p) return true;
  }
  return false;
}

unsigned int Run() {
  if (InitRemote(L"127.0.0.1", kTimeoutMs) != TD_S_OK) return 1;
  wchar_t buffer[64];
  {
    CTdXmlTextReader reader;
    if (reader.loadXML(L"<machine name='Mill'><axis id='X'/>text</machine>", 0, 0) != TD_S_OK)
      return 2;
    if (reader.read() != 1 || !reader.isStartElement() || !reader.hasAttributes()) return 3;
    reader.get_Name(buffer, 64);
    if (!Same(buffer, L"machine")) return 4;
    if (reader.moveToAttribute(L"name") != 1) return 5;
    reader.get_Value(buffer, 64);
    if (!Same(buffer, L"Mill")) return 6;
    reader.moveToElement();
    if (reader.readInnerXml(buffer, 64) != 18 || !Same(buffer, L"<axis id=\"X\"/>text")) return 7;

    // Assignment through the const& name: both wrappers then use one
    // reader object, destroyed once, with the last of them.
    CTdXmlTextReader other;
    const CTdXmlTextReader& source = reader;
    if (&(other = source) != &other) return 8;
    other.rewind();
    if (other.read() != 1 || reader.isStartElement(L"machine", 0) != 1) return 9;
    if (reader.loadFile(L"no such file.xml", 0) >= 0) return 10;
    reader.skip();
    other.readString(buffer, 64);
    other.readElementString(buffer, 64);
    other.readOuterXml(buffer, 64);
    other.isEmptyElement();
    other.isStartElement();
    other.moveToNextAttribute();
  }
  {
    CTdXmlTextWriter writer(0);
    writer.put_Indented(0);
    writer.put_SaveToFile(0);
    writer.put_FileName(L"unused.xml");
    writer.get_FileName(buffer, 64);
    if (!Same(buffer, L"unused.xml") || writer.get_Indented() != 0 || writer.get_SaveToFile() != 0)
      return 11;
    writer.WriteStartDocument(0);
    writer.WriteStartElement(L"machine");
    writer.WriteAttributeString(L"name", L"Mill & Co");
    writer.WriteElementString(L"axis", L"X");
    writer.WriteEndElement();
    writer.WriteEndDocument();
    const wchar_t* text = nullptr;
    TDULONG length = 0;
    writer.get_Xml(&text, &length);
    if (!text ||
        !Contains(text, length, L"<machine name=\"Mill &amp; Co\"><axis>X</axis></machine>"))
      return 12;
    const unsigned char* bytes = nullptr;
    TDULONG size = 0;
    writer.get_XmlUTF8(&bytes, &size);
    if (!bytes || size != length) return 13;  // ASCII: as many bytes as characters

    CTdXmlTextWriter other(1);
    const CTdXmlTextWriter& source = writer;
    if (&(other = source) != &other || other.get_Indented() != 0) return 14;
  }
  if (UninitRemote() != 1) return 15;
  return 0;
}

}  // namespace

extern "C" void mainCRTStartup() { ExitProcess(Run()); }

// The writer's sink on the system's XmlLite writer into a memory stream.
#include <objbase.h>

#include "sink.h"
#include "xmllite.h"

namespace tduser {

namespace {

using xmllite::Ref;

const WCHAR* Wide(const Text& text) { return reinterpret_cast<const WCHAR*>(text.c_str()); }

// Whether this XmlLite writes '&' in attribute values and in text as
// "&amp;", as the system's own does; some implementations (Wine's) write
// values as they are, and their output would not be XML. Tried once per
// process.
struct Escaping {
  bool attributes;
  bool text;
};
Escaping EscapingOf(const xmllite::Functions* xml);

// A qualified name "p:local" as XmlLite takes it: the prefix apart.
struct Name {
  explicit Name(const Text& qualified) {
    const size_t colon = qualified.find(u':');
    if (colon == Text::npos) {
      local = qualified;
    } else {
      prefix = qualified.substr(0, colon);
      local = qualified.substr(colon + 1);
    }
  }
  const WCHAR* Prefix() const { return prefix.empty() ? nullptr : Wide(prefix); }
  const WCHAR* Local() const { return Wide(local); }
  Text prefix, local;
};

class XmlLiteSink : public XmlSink {
 public:
  XmlLiteSink() = default;
  // `escape`: what this writer must escape itself.
  bool Open(const xmllite::Functions* xml, bool indented, Escaping escape) {
    escape_ = escape;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream_.out())) ||
        FAILED(xml->createWriter(__uuidof(IXmlWriter), writer_.out_void(), nullptr)))
      return false;
    writer_->SetProperty(XmlWriterProperty_Indent, indented ? TRUE : FALSE);
    // UTF-8 without a byte-order mark, as libxml2 writes it.
    writer_->SetProperty(XmlWriterProperty_ByteOrderMark, FALSE);
    Ref<IXmlWriterOutput> output;
    return SUCCEEDED(xml->createWriterOutput(stream_.get(), nullptr, L"UTF-8", output.out())) &&
           SUCCEEDED(writer_->SetOutput(output.get()));
  }

  void StartDocument(bool standalone) override {
    writer_->WriteStartDocument(standalone ? XmlStandalone_Yes : XmlStandalone_Omit);
  }
  void StartElement(const Text& name) override {
    const Name n(name);
    writer_->WriteStartElement(n.Prefix(), n.Local(), nullptr);
  }
  void Attribute(const Text& name, const Text& value) override {
    const Name n(name);
    writer_->WriteAttributeString(n.Prefix(), n.Local(), nullptr,
                                  Wide(escape_.attributes ? Escaped(value, true) : value));
  }
  // An element with its text and its end tag even when the text is empty
  // (<a></a>), as libxml2 writes it.
  void ElementString(const Text& name, const Text& value) override {
    StartElement(name);
    writer_->WriteString(Wide(escape_.text ? Escaped(value, false) : value));
    writer_->WriteFullEndElement();
  }
  void EndElement() override { writer_->WriteEndElement(); }
  void EndDocument() override { writer_->WriteEndDocument(); }
  std::string Bytes() override {
    writer_->Flush();
    LARGE_INTEGER zero{};
    ULARGE_INTEGER size{};
    HGLOBAL memory = nullptr;
    if (FAILED(stream_->Seek(zero, STREAM_SEEK_CUR, &size)) ||
        FAILED(GetHGlobalFromStream(stream_.get(), &memory)))
      return std::string();
    const void* bytes = GlobalLock(memory);
    if (!bytes) return std::string();
    std::string out(static_cast<const char*>(bytes), static_cast<size_t>(size.QuadPart));
    GlobalUnlock(memory);
    return out;
  }

 private:
  Ref<IStream> stream_;
  Ref<IXmlWriter> writer_;
  Escaping escape_ = {false, false};
};

Escaping EscapingOf(const xmllite::Functions* xml) {
  static const Escaping escaping = [xml] {
    XmlLiteSink probe;
    if (!probe.Open(xml, false, {false, false})) return Escaping{true, true};
    probe.StartElement(u"a");
    probe.Attribute(u"b", u"&");
    probe.ElementString(u"c", u"&");
    probe.EndDocument();
    const std::string bytes = probe.Bytes();
    return Escaping{bytes.find("b=\"&amp;\"") != std::string::npos,
                    bytes.find(">&amp;<") != std::string::npos};
  }();
  return escaping;
}

}  // namespace

std::unique_ptr<XmlSink> XmlSink::Create(bool indented) {
  const xmllite::Functions* xml = xmllite::Library();
  if (!xml) return nullptr;
  const Escaping done = EscapingOf(xml);
  auto sink = std::make_unique<XmlLiteSink>();
  if (!sink->Open(xml, indented, {!done.attributes, !done.text})) return nullptr;
  return sink;
}

}  // namespace tduser

// The writer's sink on the system's XmlLite writer into a memory stream.
#include <objbase.h>

#include "sink.h"
#include "xmllite.h"

namespace tduser {

namespace {

using xmllite::Ref;

const WCHAR* Wide(const Text& text) { return reinterpret_cast<const WCHAR*>(text.c_str()); }

class XmlLiteSink : public XmlSink {
 public:
  XmlLiteSink() = default;
  bool Open(const xmllite::Functions* xml, bool indented) {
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
    writer_->WriteStartElement(nullptr, Wide(name), nullptr);
  }
  void Attribute(const Text& name, const Text& value) override {
    writer_->WriteAttributeString(nullptr, Wide(name), nullptr, Wide(value));
  }
  void ElementString(const Text& name, const Text& value) override {
    writer_->WriteElementString(nullptr, Wide(name), nullptr, Wide(value));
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
};

}  // namespace

std::unique_ptr<XmlSink> XmlSink::Create(bool indented) {
  const xmllite::Functions* xml = xmllite::Library();
  if (!xml) return nullptr;
  auto sink = std::make_unique<XmlLiteSink>();
  if (!sink->Open(xml, indented)) return nullptr;
  return sink;
}

}  // namespace tduser

// The writer's sink on libxml2's xmlTextWriter into a memory buffer.
#include <libxml/xmlwriter.h>

#include "libxml2.h"
#include "sink.h"

namespace tduser {

namespace {

// Two spaces a level, as the XmlLite writer indents.
constexpr char kIndent[] = "  ";

// Owns the buffer and the writer that fills it. Each call converts its texts to UTF-8 and passes
// them straight on; libxml2 keeps track of the open elements.
class Libxml2Sink : public XmlSink {
 public:
  Libxml2Sink(xmlBufferPtr buffer, xmlTextWriterPtr writer) : buffer_(buffer), writer_(writer) {}
  ~Libxml2Sink() override {
    // The writer goes first: freeing it can still flush output into the buffer.
    xmlFreeTextWriter(writer_);
    xmlBufferFree(buffer_);
  }

  void StartDocument(bool standalone) override {
    // A null version makes libxml2 write "1.0".
    xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", standalone ? "yes" : nullptr);
  }
  void StartElement(const Text& name) override {
    xmlTextWriterStartElement(writer_, Utf8(name).get());
  }
  void Attribute(const Text& name, const Text& value) override {
    xmlTextWriterWriteAttribute(writer_, Utf8(name).get(), Utf8(value).get());
  }
  void ElementString(const Text& name, const Text& value) override {
    xmlTextWriterWriteElement(writer_, Utf8(name).get(), Utf8(value).get());
  }
  void EndElement() override { xmlTextWriterEndElement(writer_); }
  void EndDocument() override { xmlTextWriterEndDocument(writer_); }
  std::string Bytes() override {
    // The writer holds output back, so without the flush the buffer could lack the latest text.
    xmlTextWriterFlush(writer_);
    const xmlChar* content = xmlBufferContent(buffer_);
    return std::string(reinterpret_cast<const char*>(content), xmlBufferLength(buffer_));
  }

 private:
  // A text as libxml2 takes it, zero-terminated UTF-8.
  struct Utf8Text {
    std::string bytes;
    // Valid only while this object lives. The temporaries passed above last until the end of the
    // call's statement, so the pointer must not be kept.
    const xmlChar* get() const { return reinterpret_cast<const xmlChar*>(bytes.c_str()); }
  };
  static Utf8Text Utf8(const Text& text) { return Utf8Text{ToUtf8(text)}; }

  xmlBufferPtr buffer_;
  xmlTextWriterPtr writer_;
};

}  // namespace

std::unique_ptr<XmlSink> XmlSink::Create(bool indented) {
  UseLibxml2();
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return nullptr;
  xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
  if (!writer) {
    // No sink owns the buffer yet, so it is freed here.
    xmlBufferFree(buffer);
    return nullptr;
  }
  xmlTextWriterSetIndent(writer, indented ? 1 : 0);
  // Takes effect only when indenting is on.
  xmlTextWriterSetIndentString(writer, reinterpret_cast<const xmlChar*>(kIndent));
  return std::make_unique<Libxml2Sink>(buffer, writer);
}

}  // namespace tduser

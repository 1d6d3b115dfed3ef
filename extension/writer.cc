// The writer object: one document at a time through the XML library's
// writer (sink.h) into memory; the text stays readable once the document has
// ended, and goes to the named file then if the writer is to save it.
#include <memory>
#include <string>

#include "file.h"
#include "objects.h"
#include "sink.h"

namespace tduser {

namespace {

constexpr uint32_t kOptionIndented = 1;

struct Writer : IUserXmlWriter {
  bool indented = false;
  bool saveToFile = false;
  Text fileName;
  // The document being written; null before the first write and once it
  // has ended.
  std::unique_ptr<XmlSink> sink;
  std::string ended;  // the text of the document that ended last
  // What get_Xml and get_XmlUTF8 handed out last: valid until the next call.
  Text shownText;
  std::string shownBytes;

  // The sink of the document being written, a new document begun if none is.
  XmlSink* Sink() {
    if (!sink) {
      sink = XmlSink::Create(indented);
      if (sink) ended.clear();
    }
    return sink.get();
  }
  std::string Bytes() const { return sink ? sink->Bytes() : ended; }
};

Writer& Of(IUserXmlWriter* self) { return *static_cast<Writer*>(self); }

// Runs `step` on the sink of the document being written.
template <class F>
void Write(IUserXmlWriter* self, F step) {
  Guarded([&] {
    if (XmlSink* sink = Of(self).Sink()) step(sink);
  });
}

int32_t TDAPI_CALL GetIndented(IUserXmlWriter* self) { return Of(self).indented ? 1 : 0; }
void TDAPI_CALL PutIndented(IUserXmlWriter* self, int32_t indented) {
  Of(self).indented = indented != 0;
}
int32_t TDAPI_CALL GetSaveToFile(IUserXmlWriter* self) { return Of(self).saveToFile ? 1 : 0; }
void TDAPI_CALL PutSaveToFile(IUserXmlWriter* self, int32_t save) {
  Of(self).saveToFile = save != 0;
}
void TDAPI_CALL GetFileName(IUserXmlWriter* self, TDCHAR* buffer, uint32_t capacity) {
  CopyOut(Of(self).fileName, buffer, capacity);
}
void TDAPI_CALL PutFileName(IUserXmlWriter* self, const TDCHAR* fileName) {
  Guarded([&] { Of(self).fileName = FromInterface(fileName); });
}

void TDAPI_CALL GetXml(IUserXmlWriter* self, const TDCHAR** text, uint32_t* length) {
  Writer& w = Of(self);
  Guarded([&] { w.shownText = FromUtf8(w.Bytes()); });
  if (text) *text = ToInterface(w.shownText);
  if (length) *length = static_cast<uint32_t>(w.shownText.size());
}

void TDAPI_CALL GetXmlUtf8(IUserXmlWriter* self, const unsigned char** bytes, uint32_t* length) {
  Writer& w = Of(self);
  Guarded([&] { w.shownBytes = w.Bytes(); });
  if (bytes) *bytes = reinterpret_cast<const unsigned char*>(w.shownBytes.c_str());
  if (length) *length = static_cast<uint32_t>(w.shownBytes.size());
}

void TDAPI_CALL WriteStartDocument(IUserXmlWriter* self, int32_t standalone) {
  Write(self, [&](XmlSink* s) { s->StartDocument(standalone != 0); });
}
void TDAPI_CALL WriteStartElement(IUserXmlWriter* self, const TDCHAR* name) {
  Write(self, [&](XmlSink* s) { s->StartElement(FromInterface(name)); });
}
void TDAPI_CALL WriteAttributeString(IUserXmlWriter* self, const TDCHAR* name,
                                     const TDCHAR* value) {
  Write(self, [&](XmlSink* s) { s->Attribute(FromInterface(name), FromInterface(value)); });
}
void TDAPI_CALL WriteElementString(IUserXmlWriter* self, const TDCHAR* name, const TDCHAR* value) {
  Write(self, [&](XmlSink* s) { s->ElementString(FromInterface(name), FromInterface(value)); });
}
void TDAPI_CALL WriteEndElement(IUserXmlWriter* self) {
  Write(self, [](XmlSink* s) { s->EndElement(); });
}

// Ends the document: every element still open is closed, the text kept and,
// with SaveToFile set, written to the file.
void TDAPI_CALL WriteEndDocument(IUserXmlWriter* self) {
  Writer& w = Of(self);
  if (!w.sink) return;  // nothing begun
  Guarded([&] {
    w.sink->EndDocument();
    w.ended = w.sink->Bytes();
    w.sink.reset();
    if (w.saveToFile) WriteWholeFile(w.fileName, w.ended);
  });
}

const IUserXmlWriterVtbl kWriterTable = {
    GetIndented,
    PutIndented,
    GetSaveToFile,
    PutSaveToFile,
    GetFileName,
    PutFileName,
    GetXml,
    GetXmlUtf8,
    WriteStartDocument,
    WriteStartElement,
    WriteAttributeString,
    WriteElementString,
    nullptr,  // slot 12 is never called
    WriteEndElement,
    WriteEndDocument,
};

}  // namespace

IUserXmlWriter* NewWriter(uint32_t option) {
  Writer* writer = new (std::nothrow) Writer;
  if (!writer) return nullptr;
  writer->lpVtbl = &kWriterTable;
  writer->indented = (option & kOptionIndented) != 0;
  return writer;
}

void DeleteWriter(IUserXmlWriter* writer) { delete static_cast<Writer*>(writer); }

}  // namespace tduser

// The reader's parser on the system's XmlLite (IXmlReader over a memory
// stream).
#include <shlwapi.h>

#include <climits>

#include "parse.h"
#include "xmllite.h"

namespace tduser {

namespace {

using xmllite::Ref;

// The length is taken from the caller, not from a terminator. WCHAR is 16 bits wide on Windows, so
// the units are UTF-16 already and need no conversion.
Text Wide(const WCHAR* text, UINT length) {
  return text ? Text(reinterpret_cast<const char16_t*>(text), length) : Text();
}

// Answers for whatever the reader stands on, so `Element` uses it for the element and then for
// each attribute.
bool Name(IXmlReader* reader, Text* out) {
  const WCHAR* text = nullptr;
  UINT length = 0;
  if (FAILED(reader->GetQualifiedName(&text, &length))) return false;
  *out = Wide(text, length);
  return true;
}

bool Value(IXmlReader* reader, Text* out) {
  const WCHAR* text = nullptr;
  UINT length = 0;
  if (FAILED(reader->GetValue(&text, &length))) return false;
  *out = Wide(text, length);
  return true;
}

bool Element(IXmlReader* reader, DocumentBuilder* builder) {
  Text name;
  if (!Name(reader, &name)) return false;
  // Asked while the reader is still on the element, before the loop below moves it onto the
  // attributes.
  const bool empty = reader->IsEmptyElement() != FALSE;
  std::vector<Attribute> attributes;
  // The moves answer S_FALSE when there is no further attribute. That is a success code, so the
  // test must be for S_OK and not SUCCEEDED.
  for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK;
       hr = reader->MoveToNextAttribute()) {
    Attribute a;
    if (!Name(reader, &a.name) || !Value(reader, &a.value)) return false;
    attributes.push_back(std::move(a));
  }
  reader->MoveToElement();
  return builder->StartElement(std::move(name), empty, std::move(attributes));
}

bool Content(IXmlReader* reader, NodeKind kind, DocumentBuilder* builder) {
  Text value, name;
  if (!Value(reader, &value)) return false;
  // Only an instruction needs its name, the target; for the other kinds it stays empty.
  if (kind == NodeKind::kInstruction && !Name(reader, &name)) return false;
  builder->Content(kind, std::move(value), std::move(name));
  return true;
}

// The node the reader is on into `builder`; false for what is refused.
bool Take(IXmlReader* reader, XmlNodeType type, DocumentBuilder* builder) {
  switch (type) {
    case XmlNodeType_Element:
      return Element(reader, builder);
    case XmlNodeType_EndElement:
      return builder->EndElement();
    case XmlNodeType_Text:
      return Content(reader, NodeKind::kText, builder);
    case XmlNodeType_CDATA:
      return Content(reader, NodeKind::kCData, builder);
    case XmlNodeType_Whitespace:
      return Content(reader, NodeKind::kWhitespace, builder);
    case XmlNodeType_Comment:
      return Content(reader, NodeKind::kComment, builder);
    case XmlNodeType_ProcessingInstruction:
      return Content(reader, NodeKind::kInstruction, builder);
    case XmlNodeType_DocumentType:
      return false;
    default:  // the XML declaration is not a node of the document
      return true;
  }
}

}  // namespace

bool ParseDocument(const char* bytes, size_t size, bool utf8, std::vector<Node>* nodes) {
  const xmllite::Functions* xml = xmllite::Library();
  // The stream takes its size as a UINT, so a larger one is refused before the cast could cut it.
  if (!xml || size > UINT_MAX) return false;
  Ref<IStream> stream;
  *stream.out() = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes), static_cast<UINT>(size));
  Ref<IXmlReader> reader;
  if (!stream.get() || FAILED(xml->createReader(__uuidof(IXmlReader), reader.out_void(), nullptr)))
    return false;
  // With DTDs prohibited, a document type declaration makes `Read` fail, which ends the loop below
  // with an error code.
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  Ref<IXmlReaderInput> input;
  HRESULT hr;
  if (utf8) {
    // The encoding is not a hint: UTF-8 whatever the declaration says.
    hr = xml->createReaderInput(stream.get(), nullptr, L"utf-8", FALSE, nullptr, input.out());
    if (SUCCEEDED(hr)) hr = reader->SetInput(input.get());
  } else {
    // Without an input object that names an encoding, XmlLite works it out from the byte-order
    // mark or the declaration.
    hr = reader->SetInput(stream.get());
  }
  if (FAILED(hr)) return false;
  DocumentBuilder builder;
  XmlNodeType type;
  while ((hr = reader->Read(&type)) == S_OK) {
    // An early return leaves `nodes` untouched, since only `Finish` writes to it.
    if (!Take(reader.get(), type, &builder)) return false;
  }
  // S_FALSE is the regular end of input; any failure code also ends the loop, and the nodes
  // gathered until then are dropped.
  return hr == S_FALSE && builder.Finish(nodes);
}

}  // namespace tduser

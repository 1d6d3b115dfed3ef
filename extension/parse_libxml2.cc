// The reader's parser on libxml2's streaming reader (xmlTextReader).
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>

#include "libxml2.h"
#include "parse.h"

namespace tduser {

namespace {

// libxml2 would print its complaints on stderr; the reader's answer is the
// only report.
void Quiet(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

Text Utf8Text(const xmlChar* text) {
  if (!text) return Text();
  const char* s = reinterpret_cast<const char*>(text);
  return FromUtf8(s, xmlStrlen(text));
}

// One step of the walk: the node the reader is on into `builder`. False for
// what is refused.
bool Take(xmlTextReaderPtr reader, DocumentBuilder* builder) {
  switch (xmlTextReaderNodeType(reader)) {
    case XML_READER_TYPE_ELEMENT: {
      const Text name = Utf8Text(xmlTextReaderConstName(reader));
      const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
      std::vector<Attribute> attributes;
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        attributes.push_back(
            {Utf8Text(xmlTextReaderConstName(reader)), Utf8Text(xmlTextReaderConstValue(reader))});
      }
      xmlTextReaderMoveToElement(reader);
      return builder->StartElement(name, empty, std::move(attributes));
    }
    case XML_READER_TYPE_END_ELEMENT:
      return builder->EndElement();
    case XML_READER_TYPE_TEXT:
      builder->Content(NodeKind::kText, Utf8Text(xmlTextReaderConstValue(reader)));
      return true;
    case XML_READER_TYPE_CDATA:
      builder->Content(NodeKind::kCData, Utf8Text(xmlTextReaderConstValue(reader)));
      return true;
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      builder->Content(NodeKind::kWhitespace, Utf8Text(xmlTextReaderConstValue(reader)));
      return true;
    case XML_READER_TYPE_COMMENT:
      builder->Content(NodeKind::kComment, Utf8Text(xmlTextReaderConstValue(reader)));
      return true;
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
      builder->Content(NodeKind::kInstruction, Utf8Text(xmlTextReaderConstValue(reader)),
                       Utf8Text(xmlTextReaderConstName(reader)));
      return true;
    case XML_READER_TYPE_DOCUMENT_TYPE:
    case XML_READER_TYPE_ENTITY_REFERENCE:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool ParseDocument(const char* bytes, size_t size, bool utf8, std::vector<Node>* nodes) {
  UseLibxml2();
  if (size > static_cast<size_t>(INT_MAX)) return false;
  // No network, no complaints printed; a UTF-8 text ignores the encoding
  // its declaration names.
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (utf8) options |= XML_PARSE_IGNORE_ENC;
  xmlTextReaderPtr reader =
      xmlReaderForMemory(bytes, static_cast<int>(size), nullptr, utf8 ? "UTF-8" : nullptr, options);
  if (!reader) return false;
  xmlTextReaderSetErrorHandler(reader, Quiet, nullptr);
  DocumentBuilder builder;
  int step;
  bool taken = true;
  while (taken && (step = xmlTextReaderRead(reader)) == 1) taken = Take(reader, &builder);
  xmlFreeTextReader(reader);
  return taken && step == 0 && builder.Finish(nodes);
}

}  // namespace tduser

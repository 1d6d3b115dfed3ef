// Construction, destruction and assignment of the XML classes; the
// forwarding members are generated from the member table (xml_members.cc).
#include "api/extension/xml_inner.h"

CTdXmlTextReader::CTdXmlTextReader() : inner_(td::xml::CreateReader()) {}

CTdXmlTextReader::~CTdXmlTextReader() { td::xml::DestroyReader(inner_); }

CTdXmlTextReader& CTdXmlTextReader::operator=(const CTdXmlTextReader& other) {
  td::xml::ShareRecord<td::xml::DestroyReader>(inner_, other.inner_);
  return *this;
}

CTdXmlTextWriter::CTdXmlTextWriter(TDULONG option) : inner_(td::xml::CreateWriter(option)) {}

CTdXmlTextWriter::~CTdXmlTextWriter() { td::xml::DestroyWriter(inner_); }

CTdXmlTextWriter& CTdXmlTextWriter::operator=(const CTdXmlTextWriter& other) {
  td::xml::ShareRecord<td::xml::DestroyWriter>(inner_, other.inner_);
  return *this;
}

// The applications create the wrappers themselves: exactly one pointer each.
static_assert(sizeof(CTdXmlTextReader) == sizeof(void*), "a reader is one pointer");
static_assert(sizeof(CTdXmlTextWriter) == sizeof(void*), "a writer is one pointer");

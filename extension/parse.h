// The XML library behind the reader: libxml2's streaming reader on Linux,
// the system's XmlLite on Windows. It only parses; document.h walks.
#pragma once

#include <cstddef>
#include <vector>

#include "document.h"

namespace tduser {

// Parses `size` bytes of XML into `nodes`: in the encoding the document's
// byte-order mark or declaration gives, or with `utf8` as UTF-8 whatever
// the declaration says. False for a document that is not well-formed or
// that has a document type declaration (no DTD is read: no entity of the
// document's own is expanded, nothing is fetched).
bool ParseDocument(const char* bytes, size_t size, bool utf8, std::vector<Node>* nodes);

}  // namespace tduser

// The XML library behind the writer: libxml2's xmlTextWriter on Linux, the
// system's XmlLite writer on Windows, writing one document into memory.
#pragma once

#include <memory>
#include <string>

#include "text.h"

namespace tduser {

class XmlSink {
 public:
  // A sink for one document, indented or not; null when the library is not
  // available.
  static std::unique_ptr<XmlSink> Create(bool indented);
  virtual ~XmlSink() = default;

  // `standalone`: standalone="yes" in the declaration, else no such pseudo-attribute.
  virtual void StartDocument(bool standalone) = 0;
  virtual void StartElement(const Text& name) = 0;
  virtual void Attribute(const Text& name, const Text& value) = 0;
  virtual void ElementString(const Text& name, const Text& value) = 0;
  virtual void EndElement() = 0;
  // Closes every element still open.
  virtual void EndDocument() = 0;
  // The UTF-8 text written so far.
  virtual std::string Bytes() = 0;
};

}  // namespace tduser

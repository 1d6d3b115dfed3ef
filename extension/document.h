// A parsed XML document as the reader walks it: its nodes in document order,
// as the XML library reported them, and a cursor over them. The libraries
// only parse (parse.h); what the reader's members answer is worked out here,
// the same way on every platform.
#pragma once

#include <cstddef>
#include <vector>

#include "text.h"

namespace tduser {

enum class NodeKind {
  kElement,     // a start tag, or an empty element <a/>
  kEndElement,  // the end tag of an element that is not empty
  kText,
  kCData,
  kWhitespace,  // text of white space only, between markup
  kComment,
  kInstruction,  // a processing instruction: name the target, value the rest
};

struct Attribute {
  Text name;  // as written, prefix included ("xmlns:p", "p:id")
  Text value;
};

struct Node {
  NodeKind kind = NodeKind::kText;
  Text name;           // elements, end elements, instructions
  Text value;          // text, CDATA, white space, comments, instructions
  bool empty = false;  // an element written <a/>
  std::vector<Attribute> attributes;
  size_t end = 0;  // an element's end element, or the element itself when empty
};

// Collects the nodes a parser reports and pairs each element with its end.
class DocumentBuilder {
 public:
  // False for an element that names an attribute twice (some parsers let
  // that pass; it is not well-formed).
  bool StartElement(Text name, bool empty, std::vector<Attribute> attributes);
  // False when no element is open: the parser reported an end out of place.
  bool EndElement();
  void Content(NodeKind kind, Text value, Text name = Text());
  // The nodes, once every element has been closed; false otherwise.
  bool Finish(std::vector<Node>* nodes);

 private:
  std::vector<Node> nodes_;
  std::vector<size_t> open_;
};

// The reader's position in a document: on a node (or before the first, or
// past the last), and possibly on one of its element's attributes. Every
// member is what the reader object's member of the same name does.
class Cursor {
 public:
  void Reset(std::vector<Node> nodes);
  void Clear() { Reset({}); }
  void Rewind();

  // To the next node, white space between markup passed over: 1, or 0 past
  // the last node.
  int Read();
  int IsStartElement() const;
  // An element named `name`: the whole name, or with `localOnly` the part
  // after its prefix.
  int IsStartElement(const Text& name, bool localOnly) const;
  int IsEmptyElement() const;
  int HasAttributes() const;
  int MoveToNextAttribute();
  int MoveToAttribute(const Text& name);
  void MoveToElement() { attribute_ = kNone; }
  // On an element: to its end, so that the next Read leaves it.
  void Skip();

  // The texts of the reading members with their length in characters
  // (negative for readElementString's refusal); each leaves the cursor on
  // the last node it consumed, so that the next Read goes past it.
  Text ReadString(int* length);
  Text ReadElementString(int* length);
  Text ReadInnerXml();
  Text ReadOuterXml();

  Text Name() const;
  Text Value() const;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  const Node* Current() const;
  const Node* CurrentElement() const;
  // The node's markup, from node `first` up to and including node `last`.
  Text Markup(size_t first, size_t last) const;
  // Index of the last text-like node in the run starting at `from`, or kNone.
  size_t TextRunEnd(size_t from) const;

  std::vector<Node> nodes_;
  size_t position_ = kNone;  // kNone before the first node
  size_t attribute_ = kNone;
};

}  // namespace tduser

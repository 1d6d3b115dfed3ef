/*
 * Stores a document as a flat array of nodes in document order and answers the reader's questions
 * from it. `DocumentBuilder` keeps a stack of open elements so that each start learns the index of
 * its end; `Finish` hands the array over and `Cursor::Reset` takes it. From then on the cursor
 * moves just two indexes, one for the node and one for an attribute of it. The stored end indexes
 * let it pass a whole subtree in one step.
 */
#include "document.h"

#include <algorithm>
#include <utility>

namespace tduser {

namespace {

bool IsTextLike(NodeKind kind) {
  return kind == NodeKind::kText || kind == NodeKind::kCData || kind == NodeKind::kWhitespace;
}

// Writes no space in front: `Markup` puts one before each attribute, while `ReadOuterXml` returns
// a lone attribute without it.
void AppendAttribute(const Attribute& a, Text* out) {
  *out += a.name;
  *out += u"=\"";
  *out += Escaped(a.value, true);
  out->push_back(u'"');
}

// Cuts after the first colon: "p:id" has it at index 1 and gives "id"; a name without a colon
// comes back whole.
Text LocalPart(const Text& name) {
  const size_t colon = name.find(u':');
  return colon == Text::npos ? name : name.substr(colon + 1);
}

}  // namespace

bool DocumentBuilder::StartElement(Text name, bool empty, std::vector<Attribute> attributes) {
  // Sorted, a name given twice stands beside itself: an element with many
  // attributes costs n log n comparisons, not n squared.
  std::vector<const Text*> names;
  names.reserve(attributes.size());
  for (const Attribute& a : attributes) names.push_back(&a.name);
  std::sort(names.begin(), names.end(), [](const Text* a, const Text* b) { return *a < *b; });
  for (size_t i = 1; i < names.size(); ++i)
    if (*names[i] == *names[i - 1]) return false;
  // Nothing has been stored up to here, so a refused element leaves the builder as it was.
  Node node;
  node.kind = NodeKind::kElement;
  node.name = std::move(name);
  node.empty = empty;
  node.attributes = std::move(attributes);
  // The node's own index: final for an empty element, a placeholder for any other until
  // `EndElement` overwrites it. This and the push on `open_` need the size as it is before the
  // node is appended.
  node.end = nodes_.size();
  if (!empty) open_.push_back(nodes_.size());
  nodes_.push_back(std::move(node));
  return true;
}

bool DocumentBuilder::EndElement() {
  if (open_.empty()) return false;
  const size_t start = open_.back();
  open_.pop_back();
  Node node;
  node.kind = NodeKind::kEndElement;
  node.name = nodes_[start].name;
  // Taken before the append, so it is the end node's own index. For <a>x<b/>y</a> the nodes are a
  // 0, x 1, b 2, y 3 and the end tag 4: a and its end tag get 4, b keeps 2.
  node.end = nodes_[start].end = nodes_.size();
  nodes_.push_back(std::move(node));
  return true;
}

void DocumentBuilder::Content(NodeKind kind, Text value, Text name) {
  // Parsers differ in where they cut character data (at entity references,
  // between white space and text): adjacent pieces become one node, white
  // space only if all of it is.
  const bool textual = kind == NodeKind::kText || kind == NodeKind::kWhitespace;
  // CDATA is not merged: it stays a node of its own and separates the text before it from the text
  // after it.
  if (textual && !nodes_.empty()) {
    Node& last = nodes_.back();
    if (last.kind == NodeKind::kText || last.kind == NodeKind::kWhitespace) {
      last.value += value;
      // The kind changes only from white space to text: a blank piece followed by "x" is one text
      // node, and white space added later leaves it text.
      if (kind == NodeKind::kText) last.kind = NodeKind::kText;
      return;
    }
  }
  Node node;
  node.kind = kind;
  node.name = std::move(name);
  node.value = std::move(value);
  node.end = nodes_.size();
  nodes_.push_back(std::move(node));
}

bool DocumentBuilder::Finish(std::vector<Node>* nodes) {
  if (!open_.empty()) return false;
  *nodes = std::move(nodes_);
  // A moved-from vector has no promised content; clearing it leaves the builder empty.
  nodes_.clear();
  return true;
}

void Cursor::Reset(std::vector<Node> nodes) {
  nodes_ = std::move(nodes);
  Rewind();
}

void Cursor::Rewind() {
  position_ = kNone;
  attribute_ = kNone;
}

const Node* Cursor::Current() const {
  // `kNone` is the largest size_t, so this one comparison covers both before the first node and
  // past the last.
  return position_ < nodes_.size() ? &nodes_[position_] : nullptr;
}

const Node* Cursor::CurrentElement() const {
  const Node* node = Current();
  return node && node->kind == NodeKind::kElement ? node : nullptr;
}

int Cursor::Read() {
  attribute_ = kNone;
  size_t next = position_ == kNone ? 0 : position_ + 1;
  // Past the end the position stays at the node count, so repeated calls keep answering 0.
  if (position_ != kNone && position_ >= nodes_.size()) next = nodes_.size();
  while (next < nodes_.size() && nodes_[next].kind == NodeKind::kWhitespace) ++next;
  position_ = next;
  return next < nodes_.size() ? 1 : 0;
}

int Cursor::IsStartElement() const { return CurrentElement() ? 1 : 0; }

int Cursor::IsStartElement(const Text& name, bool localOnly) const {
  const Node* element = CurrentElement();
  if (!element) return 0;
  // With `localOnly` both sides lose their prefix, so asking for "q:id" matches an element "p:id".
  return (localOnly ? LocalPart(element->name) == LocalPart(name) : element->name == name) ? 1 : 0;
}

int Cursor::IsEmptyElement() const {
  const Node* element = CurrentElement();
  // On an attribute the answer is 0 even if its element is empty, whereas `IsStartElement` and
  // `HasAttributes` still answer for the element.
  return element && attribute_ == kNone && element->empty ? 1 : 0;
}

int Cursor::HasAttributes() const {
  const Node* element = CurrentElement();
  return element && !element->attributes.empty() ? 1 : 0;
}

int Cursor::MoveToNextAttribute() {
  const Node* element = CurrentElement();
  if (!element) return 0;
  const size_t next = attribute_ == kNone ? 0 : attribute_ + 1;
  // After the last attribute the cursor stays on it; it does not fall back to the element.
  if (next >= element->attributes.size()) return 0;
  attribute_ = next;
  return 1;
}

int Cursor::MoveToAttribute(const Text& name) {
  const Node* element = CurrentElement();
  if (!element) return 0;
  for (size_t i = 0; i < element->attributes.size(); ++i) {
    if (element->attributes[i].name == name) {
      attribute_ = i;
      return 1;
    }
  }
  return 0;
}

void Cursor::Skip() {
  if (const Node* element = CurrentElement()) {
    attribute_ = kNone;
    position_ = element->end;
  }
}

size_t Cursor::TextRunEnd(size_t from) const {
  size_t last = kNone;
  for (size_t i = from; i < nodes_.size() && IsTextLike(nodes_[i].kind); ++i) last = i;
  return last;
}

Text Cursor::ReadString(int* length) {
  Text text;
  const Node* node = Current();
  if (node && attribute_ == kNone) {
    size_t first = kNone;
    // On an element the run begins at its first child, on a text-like node at the node itself.
    // When no text is found there, the length is 0 and the cursor does not move.
    if (node->kind == NodeKind::kElement && !node->empty) first = position_ + 1;
    if (IsTextLike(node->kind)) first = position_;
    const size_t last = first == kNone ? kNone : TextRunEnd(first);
    if (last != kNone) {
      for (size_t i = first; i <= last; ++i) text += nodes_[i].value;
      position_ = last;
    }
  }
  *length = static_cast<int>(text.size());
  return text;
}

Text Cursor::ReadElementString(int* length) {
  const Node* element = CurrentElement();
  *length = -1;
  if (!element || attribute_ != kNone) return Text();
  Text text;
  for (size_t i = position_ + 1; i < element->end; ++i) {
    // A child element, comment or instruction refuses the whole call: the length is still -1 and
    // the cursor has not moved.
    if (!IsTextLike(nodes_[i].kind)) return Text();
    text += nodes_[i].value;
  }
  position_ = element->end;
  *length = static_cast<int>(text.size());
  return text;
}

Text Cursor::ReadInnerXml() {
  const Node* element = CurrentElement();
  if (element && attribute_ != kNone) return element->attributes[attribute_].value;
  if (!element) return Text();
  const size_t start = position_;
  position_ = element->end;
  // With start 0 and end 4 this writes nodes 1 to 3. An empty element (end equals start) or a pair
  // with nothing between (end is start + 1) gives no text, and `end - 1` is not computed for them,
  // which would wrap at 0.
  return element->end > start + 1 ? Markup(start + 1, element->end - 1) : Text();
}

Text Cursor::ReadOuterXml() {
  const Node* node = Current();
  if (!node) return Text();
  Text text;
  if (attribute_ != kNone) {
    AppendAttribute(node->attributes[attribute_], &text);
    return text;
  }
  const size_t start = position_;
  position_ = node->end;
  // A node other than an element is its own end, so just that node is written; on an end element
  // that is the closing tag alone.
  return Markup(start, node->end);
}

// The markup is built anew from the nodes, so escapes and attribute quotes come out in one form
// however the document wrote them.
Text Cursor::Markup(size_t first, size_t last) const {
  Text out;
  for (size_t i = first; i <= last && i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    switch (n.kind) {
      case NodeKind::kElement:
        out += u"<" + n.name;
        for (const Attribute& a : n.attributes) {
          out.push_back(u' ');
          AppendAttribute(a, &out);
        }
        out += n.empty ? u"/>" : u">";
        break;
      case NodeKind::kEndElement:
        out += u"</" + n.name + u">";
        break;
      case NodeKind::kText:
        out += Escaped(n.value, false);
        break;
      case NodeKind::kWhitespace:
        out += n.value;
        break;
      case NodeKind::kCData:
        out += u"<![CDATA[" + n.value + u"]]>";
        break;
      case NodeKind::kComment:
        out += u"<!--" + n.value + u"-->";
        break;
      case NodeKind::kInstruction:
        out += u"<?" + n.name + (n.value.empty() ? Text() : u" " + n.value) + u"?>";
        break;
    }
  }
  return out;
}

Text Cursor::Name() const {
  const Node* node = Current();
  if (!node) return Text();
  if (attribute_ != kNone) return node->attributes[attribute_].name;
  switch (node->kind) {
    case NodeKind::kElement:
    case NodeKind::kEndElement:
    case NodeKind::kInstruction:
      return node->name;
    default:
      return Text();
  }
}

Text Cursor::Value() const {
  const Node* node = Current();
  if (!node) return Text();
  if (attribute_ != kNone) return node->attributes[attribute_].value;
  return node->kind == NodeKind::kElement || node->kind == NodeKind::kEndElement ? Text()
                                                                                 : node->value;
}

}  // namespace tduser

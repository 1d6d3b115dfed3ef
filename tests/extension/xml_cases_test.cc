// The XML reader and writer as applications see them: the exported classes
// of the built library with the reference extension loaded (libxml2 behind
// them on Linux, XmlLite under Wine). One table of reader cases and one of
// writer cases, run on both targets, so that both back ends give the same
// answers; where they differ the case says so (docs/extension.md lists the
// differences).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "api/extension/xml_binding.h"
#include "core/core_fixture.h"
#include "support/temp_dir.h"

namespace td::test {
namespace {

using U16 = std::u16string;

const TDCHAR* T(const U16& s) { return reinterpret_cast<const TDCHAR*>(s.c_str()); }
U16 FromT(const TDCHAR* s) { return s ? U16(reinterpret_cast<const char16_t*>(s)) : U16(); }

// ASCII as it is, everything else as \uXXXX: readable in a failure message.
std::string Shown(const U16& s) {
  std::string out;
  char hex[8];
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

U16 Num(long n) {
  const std::string s = std::to_string(n);
  return U16(s.begin(), s.end());
}

constexpr unsigned kRoomy = 512;

// One node as the trace step shows it: <name a=v ...> or <name/> for a
// start element, /name for an end, ?name value for an instruction, "value"
// for text, CDATA and comments.
U16 Node(xml::Reader& r) {
  TDCHAR name[kRoomy], value[kRoomy];
  r.get_Name(name, kRoomy);
  r.get_Value(value, kRoomy);
  if (r.isStartElement()) {
    U16 out = u"<" + FromT(name);
    const bool empty = r.isEmptyElement();
    while (r.moveToNextAttribute()) {
      r.get_Name(name, kRoomy);
      r.get_Value(value, kRoomy);
      out += u" " + FromT(name) + u"=" + FromT(value);
    }
    r.moveToElement();
    return out + (empty ? u"/>" : u">");
  }
  if (FromT(name).empty()) return u"\"" + FromT(value) + u"\"";
  if (FromT(value).empty()) return u"/" + FromT(name);
  return u"?" + FromT(name) + u" " + FromT(value);
}

// The steps of a reader case, each separated by a space; each step that
// answers adds its answer to the case's output, '|' between answers.
//   T          read to the end, every node as Node shows it
//   r          read (answers nothing; a read past the end answers "end")
//   n v N      get_Name, get_Value, Node
//   s w e      skip, rewind, moveToElement
//   a          moveToNextAttribute: 1 or 0
//   m:NAME     moveToAttribute(NAME): 1 or 0
//   ?  ?:NAME  ?~NAME   isStartElement(), (NAME, 0), (NAME, 1)
//   0  h       isEmptyElement, hasAttributes
//   S E I O    readString, readElementString, readInnerXml, readOuterXml:
//              length=text
U16 Steps(xml::Reader& r, const std::string& steps) {
  U16 out;
  auto add = [&out](const U16& s) { out += (out.empty() ? u"" : u"|") + s; };
  size_t at = 0;
  while (at < steps.size()) {
    size_t end = steps.find(' ', at);
    if (end == std::string::npos) end = steps.size();
    const std::string step = steps.substr(at, end - at);
    const U16 arg = step.size() > 2 ? U16(step.begin() + 2, step.end()) : U16();
    at = end + 1;
    TDCHAR buffer[kRoomy];
    auto text = [&](int length) { add(Num(length) + u"=" + FromT(buffer)); };
    switch (step[0]) {
      case 'T':
        while (r.read()) add(Node(r));
        break;
      case 'r':
        if (!r.read()) add(u"end");
        break;
      case 'n':
        r.get_Name(buffer, kRoomy);
        add(FromT(buffer));
        break;
      case 'v':
        r.get_Value(buffer, kRoomy);
        add(FromT(buffer));
        break;
      case 'N':
        add(Node(r));
        break;
      case 's':
        r.skip();
        break;
      case 'w':
        r.rewind();
        break;
      case 'e':
        r.moveToElement();
        break;
      case 'a':
        add(Num(r.moveToNextAttribute()));
        break;
      case 'm':
        add(Num(r.moveToAttribute(T(arg))));
        break;
      case '?':
        add(Num(step.size() == 1 ? r.isStartElement() : r.isStartElement(T(arg), step[1] == '~')));
        break;
      case '0':
        add(Num(r.isEmptyElement()));
        break;
      case 'h':
        add(Num(r.hasAttributes()));
        break;
      case 'S':
        text(r.readString(buffer, kRoomy));
        break;
      case 'E':
        text(r.readElementString(buffer, kRoomy));
        break;
      case 'I':
        text(r.readInnerXml(buffer, kRoomy));
        break;
      case 'O':
        text(r.readOuterXml(buffer, kRoomy));
        break;
      default:
        ADD_FAILURE() << "no step " << step;
    }
  }
  return out;
}

struct ReaderCase {
  const char* what;
  const char16_t* xml;
  const char* steps;
  const char16_t* expected;
};

const ReaderCase kReaderCases[] = {
    {"elements, attributes and empty elements", u"<a x='1' y=\"two\"><b/><c>t</c><d></d></a>", "T",
     u"<a x=1 y=two>|<b/>|<c>|\"t\"|/c|<d>|/d|/a"},
    {"white space between markup is passed over", u"<a>\n  <b/>\n</a>", "T", u"<a>|<b/>|/a"},
    {"text, CDATA, comments, instructions",
     u"<a>one<![CDATA[<two>]]>three<!--note--><?pi data?></a>", "T",
     u"<a>|\"one\"|\"<two>\"|\"three\"|\"note\"|?pi data|/a"},
    {"entities in text and attributes", u"<a k=\"&quot;&lt;&#65;\">x &amp; y&#x20AC;</a>", "T",
     u"<a k=\"<A>|\"x & y\u20AC\"|/a"},
    {"namespaces are plain names", u"<p:root xmlns:p='urn:x'><p:item p:id='7'/></p:root>", "T",
     u"<p:root xmlns:p=urn:x>|<p:item p:id=7/>|/p:root"},
    {"isStartElement by name, whole or local", u"<p:root xmlns:p='urn:x'><p:item/></p:root>",
     "r r ?:p:item ?:item ?~item ?~q:item ?", u"1|0|1|1|1"},
    {"non-ASCII names, attributes and text", u"<Maß größe='Ä'>€ \U0001D11E</Maß>", "T",
     u"<Maß größe=Ä>|\"€ \U0001D11E\"|/Maß"},
    {"attributes: next, by name, back to the element", u"<a x='1' y='2'/>",
     "r h 0 m:y n v m:z n a a n e n 0 a a a", u"1|1|1|y|2|0|y|0|0|y|a|1|1|1|0"},
    {"readString joins text and CDATA up to the next markup",
     u"<a>one<![CDATA[ two ]]>three<b/>four</a>", "r S N r N", u"13=one two three|\"three\"|<b/>"},
    {"readString on text, and where there is none", u"<a><b/>x</a>", "r S r r S", u"0=|1=x"},
    {"readElementString on text-only and on mixed content", u"<r><a>t</a><b><c/></b><d/></r>",
     "r r E r E N r E r", u"1=t|-1=|<b>|0="},
    {"readInnerXml and readOuterXml", u"<a><b k='&quot;q&amp;'>x &lt; y</b><!--c--><?p d?></a>",
     "r I r w r r O r N",
     u"47=<b k=\"&quot;q&amp;\">x &lt; y</b><!--c--><?p d?>|end|32=<b k=\"&quot;q&amp;\">x "
     u"&lt; y</b>|\"c\""},
    {"inner XML keeps the white space inside", u"<a>\n  <b/>\n</a>", "r I", u"8=\n  <b/>\n"},
    {"inner and outer XML of an empty element and of an attribute", u"<r><e x='1'/></r>",
     "r r I O m:x I O", u"0=|10=<e x=\"1\"/>|1|1=1|5=x=\"1\""},
    {"skip leaves the element: the next read is past it", u"<a><b><c/></b><d/></a>",
     "r r s N r N s r N", u"/b|<d/>|/a"},
    {"rewind goes back before the first node", u"<a><b/></a>", "r r r w r N", u"<a>"},
    {"past the end", u"<a/>", "r r r n v ? S", u"end|end|||0|0="},
};

class XmlCases : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    api_ = Load();
    ASSERT_EQ(api_->InitLocal(), TD_S_OK) << "the reference extension must be on the search path";
    members_ = std::make_unique<xml::Members>(
        [this](const char* name) { return api_->library.ByName(name); });
    ASSERT_TRUE(members_->complete()) << "the library exports every member";
  }
  void TearDown() override {
    members_.reset();
    api_.reset();
    CoreTest::TearDown();
  }

  std::unique_ptr<Tdapi> api_;
  std::unique_ptr<xml::Members> members_;
};

TEST_F(XmlCases, Reader) {
  for (const ReaderCase& c : kReaderCases) {
    SCOPED_TRACE(c.what);
    xml::Reader reader(*members_);
    ASSERT_NE(reader.inner(), nullptr) << "the extension made a reader";
    ASSERT_EQ(reader.loadXML(T(c.xml), 0, 0), TD_S_OK) << Shown(c.xml);
    EXPECT_EQ(Shown(Steps(reader, c.steps)), Shown(c.expected)) << c.steps;
  }
}

// Documents that cannot be read give a failure and leave the reader empty;
// none crashes (the fuzzer tries many more).
TEST_F(XmlCases, DocumentsThatDoNotParse) {
  const char16_t* const kBad[] = {
      u"",
      u"just text",
      u"<a><b></a>",
      u"<a>",
      u"<a/><b/>",
      u"<a x='1' x='2'/>",
#ifndef _WIN32
      // Wine's XmlLite takes a reference to an entity nobody declared.
      u"<a>&undefined;</a>",
#endif
      u"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
      u"<a\u0001/>",
  };
  xml::Reader reader(*members_);
  for (const char16_t* bad : kBad) {
    SCOPED_TRACE(Shown(bad));
    ASSERT_EQ(reader.loadXML(T(u"<ok/>"), 0, 0), TD_S_OK);
    EXPECT_EQ(reader.loadXML(T(bad), 0, 0), TD_E_FAIL);
    EXPECT_EQ(reader.read(), 0) << "the earlier document is gone";
  }
  EXPECT_EQ(reader.loadXML(nullptr, 0, 0), TD_E_FAIL);
}

// Every text output is cut inside its capacity and terminated, never in
// the middle of a surrogate pair; the reading members answer the whole
// length, so that a caller sees the cut.
TEST_F(XmlCases, OutputsCutToTheirBuffer) {
  xml::Reader reader(*members_);
  ASSERT_EQ(reader.loadXML(T(u"<element>abcdef</element>"), 0, 0), TD_S_OK);
  ASSERT_EQ(reader.read(), 1);
  TDCHAR buffer[8];
  for (TDCHAR& c : buffer) c = u'#';
  reader.get_Name(buffer, 3);
  EXPECT_EQ(FromT(buffer), u"el");
  EXPECT_EQ(buffer[3], u'#') << "nothing past the capacity";
  reader.get_Name(buffer, 0);
  EXPECT_EQ(FromT(buffer), u"el") << "capacity 0 writes nothing";
  EXPECT_EQ(reader.readString(buffer, 4), 6);
  EXPECT_EQ(FromT(buffer), u"abc");
  reader.rewind();
  reader.read();
  EXPECT_EQ(reader.readOuterXml(buffer, 1), 25);
  EXPECT_EQ(FromT(buffer), u"");

  ASSERT_EQ(reader.loadXML(T(u"<a>x\U0001D11E</a>"), 0, 0), TD_S_OK);
  reader.read();
  EXPECT_EQ(reader.readString(buffer, 3), 3);
  EXPECT_EQ(FromT(buffer), u"x") << "the pair is not cut in half";
}

// The reader holds a whole document: one past 64 MiB is refused, loaded
// from a text as from a file (nine elements of 8 MiB of text each, every
// one within what the XML libraries take for a text node).
TEST_F(XmlCases, LargeDocumentIsRefused) {
  const U16 piece = u"<b>" + U16(8u << 20, u'x') + u"</b>";
  U16 text = u"<a>";
  for (int i = 0; i < 9; ++i) text += piece;
  text += u"</a>";
  xml::Reader reader(*members_);
  EXPECT_EQ(reader.loadXML(T(text), 0, 0), TD_E_FAIL);
  EXPECT_EQ(reader.read(), 0);
}

class TempFile {
 public:
  explicit TempFile(const TempDir& dir, const char* name) : path_(dir / name) {}
  U16 path() const {
#ifdef _WIN32
    const std::wstring w = path_.wstring();
    return U16(w.begin(), w.end());
#else
    const std::string s = path_.string();
    return U16(s.begin(), s.end());
#endif
  }
  void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  bool Exists() const { return std::filesystem::exists(path_); }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// loadFile reads the encoding the file declares (here UTF-8 with a
// declaration, and UTF-16 with its byte-order mark).
TEST_F(XmlCases, LoadFile) {
  TempDir dir;
  TempFile utf8(dir, "utf8.xml"), utf16(dir, "utf16.xml");
  utf8.Write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conf k=\"\xC3\x84\">\xE2\x82\xAC</conf>\n");
  utf16.Write(std::string("\xFF\xFE<\0a\0/\0>\0", 10));
  xml::Reader reader(*members_);
  ASSERT_EQ(reader.loadFile(T(utf8.path()), 0), TD_S_OK);
  EXPECT_EQ(Shown(Steps(reader, "T")), Shown(u"<conf k=Ä>|\"€\"|/conf"));
  ASSERT_EQ(reader.loadFile(T(utf16.path()), 0), TD_S_OK);
  EXPECT_EQ(Shown(Steps(reader, "T")), Shown(u"<a/>"));

  TempFile missing(dir, "missing.xml"), broken(dir, "broken.xml");
  broken.Write("<a>");
  EXPECT_EQ(reader.loadFile(T(missing.path()), 0), static_cast<TDLONG>(0x80070002u));
  EXPECT_EQ(reader.loadFile(T(broken.path()), 0), TD_E_FAIL);
  EXPECT_EQ(reader.loadFile(nullptr, 0), static_cast<TDLONG>(0x80070002u));
}

// One document written through every writing member.
void WriteSample(xml::Writer& w) {
  w.WriteStartDocument(0);
  w.WriteStartElement(T(u"root"));
  w.WriteAttributeString(T(u"id"), T(u"1 & \"2\""));
  w.WriteElementString(T(u"item"), T(u"a<b ä"));
  w.WriteStartElement(T(u"empty"));
  w.WriteEndElement();
  w.WriteStartElement(T(u"open"));
  w.WriteElementString(T(u"p:leaf"), T(u""));
  w.WriteEndDocument();  // closes <open> and <root>
}

U16 XmlOf(xml::Writer& w) {
  const TDCHAR* text = nullptr;
  TDULONG length = 0;
  w.get_Xml(&text, &length);
  return text ? U16(reinterpret_cast<const char16_t*>(text), length) : U16();
}

struct WriterCase {
  const char* what;
  TDULONG option;
  int indented;  // put_Indented before writing; -1 leaves it
  const char16_t* expected;
};

#ifdef _WIN32
// XmlLite: the declaration says "UTF-8" as given; no line break after it
// without indentation, and none at the end.
const WriterCase kWriterCases[] = {
    {"without indentation", 0, -1,
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><root id=\"1 &amp; &quot;2&quot;\"><item>a&lt;b "
     u"ä</item><empty /><open><p:leaf></p:leaf></open></root>"},
    {"indented", 0, 1,
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root id=\"1 &amp; &quot;2&quot;\">\r\n  "
     u"<item>a&lt;b ä</item>\r\n  <empty />\r\n  <open>\r\n    <p:leaf></p:leaf>\r\n  "
     u"</open>\r\n</root>"},
    {"indented by the constructor's option", 1, -1, nullptr},
};
#else
const WriterCase kWriterCases[] = {
    {"without indentation", 0, -1,
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root id=\"1 &amp; &quot;2&quot;\"><item>a&lt;b "
     u"ä</item><empty/><open><p:leaf></p:leaf></open></root>\n"},
    {"indented", 0, 1,
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root id=\"1 &amp; &quot;2&quot;\">\n  "
     u"<item>a&lt;b ä</item>\n  <empty/>\n  <open>\n    <p:leaf></p:leaf>\n  </open>\n</root>\n"},
    {"indented by the constructor's option", 1, -1, nullptr},
};
#endif

TEST_F(XmlCases, Writer) {
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.what);
    xml::Writer w(*members_, c.option);
    if (c.indented >= 0) w.put_Indented(c.indented);
    EXPECT_EQ(w.get_Indented(), c.option == 1 || c.indented == 1 ? 1 : 0);
    WriteSample(w);
    const U16 expected = c.expected ? c.expected : kWriterCases[1].expected;
    EXPECT_EQ(Shown(XmlOf(w)), Shown(expected));
    // The UTF-8 form is the same text.
    const unsigned char* bytes = nullptr;
    TDULONG length = 0;
    w.get_XmlUTF8(&bytes, &length);
    ASSERT_NE(bytes, nullptr);
    const std::string utf8(reinterpret_cast<const char*>(bytes), length);
    EXPECT_NE(utf8.find("a&lt;b \xC3\xA4</item>"), std::string::npos) << utf8;
  }
}

// With SaveToFile the text goes to the file when the document ends, not
// before; the writer keeps it readable; a new document starts afresh.
TEST_F(XmlCases, WriterToFile) {
  TempDir dir;
  TempFile file(dir, "out.xml");
  xml::Writer w(*members_, 0);
  EXPECT_EQ(w.get_SaveToFile(), 0);
  w.put_FileName(T(file.path()));
  w.put_SaveToFile(1);
  EXPECT_EQ(w.get_SaveToFile(), 1);
  TDCHAR name[512];
  w.get_FileName(name, 512);
  EXPECT_EQ(FromT(name), file.path());
  w.get_FileName(name, 4);
  EXPECT_EQ(FromT(name), file.path().substr(0, 3));

  w.WriteStartElement(T(u"saved"));
  w.WriteElementString(T(u"v"), T(u"€"));
  EXPECT_FALSE(file.Exists()) << "nothing is written before the document ends";
  w.WriteEndDocument();
  const unsigned char* bytes = nullptr;
  TDULONG length = 0;
  w.get_XmlUTF8(&bytes, &length);
  const std::string written(reinterpret_cast<const char*>(bytes), length);
  EXPECT_NE(written.find("<saved><v>\xE2\x82\xAC</v></saved>"), std::string::npos) << written;
  EXPECT_EQ(file.Read(), written);

  w.WriteStartElement(T(u"next"));
  w.WriteEndDocument();
  EXPECT_EQ(XmlOf(w).find(u"saved"), U16::npos) << "the next document starts afresh";
  EXPECT_NE(file.Read().find("<next"), std::string::npos);
}

// What the reader and the writer answer through the library when the
// reference extension made them: the reading of a written document gives
// back what was written.
TEST_F(XmlCases, WrittenDocumentReadsBack) {
  xml::Writer w(*members_, 1);
  WriteSample(w);
  xml::Reader r(*members_);
  ASSERT_EQ(r.loadXML(T(XmlOf(w)), 0, 0), TD_S_OK);
  EXPECT_EQ(Shown(Steps(r, "T")),
            Shown(u"<root id=1 & \"2\">|<item>|\"a<b ä\"|/item|<empty/>|<open>|<p:leaf>|/p:leaf|"
                  u"/open|/root"));
}

}  // namespace
}  // namespace td::test

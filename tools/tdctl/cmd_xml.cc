// tdctl xml read FILE / xml write IN [OUT]: an XML file through the library's
// XML classes (CTdXmlTextReader, CTdXmlTextWriter), with the user extension
// that the library loads when it is initialised behind them. tdctl is not
// an MSVC program, so it calls the members under the names TDAPI.dll
// exports them by (api/extension/xml_binding.h).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/extension/xml_binding.h"
#include "platform/dynlib.h"
#include "platform/file.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/text.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// The library as it is already loaded in this process (tdctl links it).
#ifdef _WIN32
constexpr const td::tdchar* kLibraryName = TD_TEXT("TDAPI.dll");
#else
constexpr const td::tdchar* kLibraryName = TD_TEXT("libtdapi.so.1");
#endif

// Longer names and texts are cut: this is a tool for small files.
constexpr unsigned kTextCapacity = 4096;
constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002u);

// The library's XML members, found once in the loaded library.
class CXmlLibrary {
 public:
  CXmlLibrary() : module_(td::platform::LoadLibraryByName(kLibraryName)) {
    members_ = std::make_unique<td::xml::Members>(
        [this](const char* name) { return td::platform::FindExportByName(module_, name); });
  }
  ~CXmlLibrary() {
    members_.reset();
    td::platform::UnloadLibrary(module_);
  }
  CXmlLibrary(const CXmlLibrary&) = delete;
  CXmlLibrary& operator=(const CXmlLibrary&) = delete;
  bool ok() const { return module_ && members_->complete(); }
  const td::xml::Members& members() const { return *members_; }

 private:
  td::platform::LibraryHandle module_;
  std::unique_ptr<td::xml::Members> members_;
};

std::string Text(const TDCHAR* text) { return TerminatedToUtf8(text, kTextCapacity); }

struct Element {
  int depth;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // of an element whose content is text only
  bool empty;        // no content at all (<a/>)
};

// The elements of the reader's document in order, each with its depth.
std::vector<Element> Elements(td::xml::Reader& r) {
  std::vector<Element> out;
  TDCHAR buffer[kTextCapacity];
  int depth = 0;
  while (r.read()) {
    if (!r.isStartElement()) {
      // An end element, told by its markup from an instruction without
      // data, which also has a name and no value.
      TDCHAR markup[3];
      if (r.readOuterXml(markup, 3) >= 2 && markup[0] == '<' && markup[1] == '/' && depth > 0)
        --depth;
      continue;
    }
    Element e{depth, "", {}, "", r.isEmptyElement() != 0};
    r.get_Name(buffer, kTextCapacity);
    e.name = Text(buffer);
    while (r.moveToNextAttribute()) {
      r.get_Name(buffer, kTextCapacity);
      std::string name = Text(buffer);
      r.get_Value(buffer, kTextCapacity);
      e.attributes.emplace_back(std::move(name), Text(buffer));
    }
    r.moveToElement();
    // Text-only content is read whole (the reader then stands on the end
    // element); any other content is walked.
    if (!e.empty && r.readElementString(buffer, kTextCapacity) >= 0) {
      e.text = Text(buffer);
    } else if (!e.empty) {
      ++depth;
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

int Load(const Options& o, td::xml::Reader& reader, const std::string& file) {
  tdtext path;
  if (!td::platform::Utf8ToWide(file, &path))
    return Refuse(o, kExitUsage, "not a UTF-8 file name: " + file);
  const int32_t loaded = reader.loadFile(path.c_str(), 0);
  if (loaded == TD_S_OK) return kExitOk;
  if (loaded == kFileNotFound) return Refuse(o, kExitFailed, "no file " + file);
  return Refuse(o, kExitFailed,
                file + ": not a well-formed XML document (loadFile " + ResultName(loaded) + ")");
}

int Read(const Options& o, const td::xml::Members& m) {
  if (o.operands.size() != 2) return Refuse(o, kExitUsage, "xml read takes FILE");
  td::xml::Reader reader(m);
  if (const int refused = Load(o, reader, o.operands[1])) return refused;
  const std::vector<Element> elements = Elements(reader);
  if (o.json) {
    std::string list;
    for (const Element& e : elements) {
      CJsonObject attributes;
      for (const auto& [name, value] : e.attributes) attributes.Text(name, value);
      list += (list.empty() ? "" : ",") + CJsonObject()
                                              .Number("depth", e.depth)
                                              .Text("name", e.name)
                                              .Raw("attributes", attributes.str())
                                              .Text("text", e.text)
                                              .str();
    }
    PrintJson(JsonOutcome(o, true, TD_S_OK)
                  .Text("action", "read")
                  .Text("file", o.operands[1])
                  .Raw("elements", "[" + list + "]"));
    return kExitOk;
  }
  // The file's texts are shown so that none can steer the terminal.
  for (const Element& e : elements) {
    std::string line(static_cast<size_t>(e.depth) * 2, ' ');
    line += Printable(e.name);
    for (const auto& [name, value] : e.attributes)
      line += " " + Printable(name) + "=" + Quoted(Printable(value));
    if (!e.text.empty()) line += ": " + Quoted(Printable(e.text));
    PrintLine(line);
  }
  return kExitOk;
}

tdtext Wide(const std::string& s) {
  tdtext out;
  td::platform::Utf8ToWide(s, &out);
  return out;
}

// Whether the file at `path` holds exactly `bytes`. The writer saves its
// document when it ends without saying whether it could: this says it.
bool Holds(const tdtext& path, const std::string& bytes) {
  td::platform::FileHandle file = td::platform::FileOpenRead(path.c_str());
  if (!file) return false;
  // One byte more than expected shows a longer file.
  std::string held(bytes.size() + 1, '\0');
  const size_t read = td::platform::FileRead(file, held.data(), held.size());
  td::platform::FileClose(file);
  return read == bytes.size() && held.compare(0, read, bytes) == 0;
}

// The elements again, indented, through the writer: to OUT when it is
// given (the writer saves it when the document ends), else to standard
// output. The text of an element that also has attributes is not written:
// the writer writes text only with WriteElementString, which takes none.
int Write(const Options& o, const td::xml::Members& m) {
  if (o.operands.size() != 2 && o.operands.size() != 3)
    return Refuse(o, kExitUsage, "xml write takes IN and, optionally, OUT");
  td::xml::Reader reader(m);
  if (const int refused = Load(o, reader, o.operands[1])) return refused;
  const std::vector<Element> elements = Elements(reader);

  td::xml::Writer writer(m, 0);
  writer.put_Indented(1);
  const bool toFile = o.operands.size() == 3;
  if (toFile) {
    writer.put_FileName(Wide(o.operands[2]).c_str());
    writer.put_SaveToFile(1);
  }
  writer.WriteStartDocument(0);
  std::vector<int> open;  // depths of the elements still open
  for (const Element& e : elements) {
    while (!open.empty() && open.back() >= e.depth) {
      writer.WriteEndElement();
      open.pop_back();
    }
    if (e.attributes.empty() && !e.empty && !e.text.empty()) {
      writer.WriteElementString(Wide(e.name).c_str(), Wide(e.text).c_str());
      continue;
    }
    writer.WriteStartElement(Wide(e.name).c_str());
    for (const auto& [name, value] : e.attributes)
      writer.WriteAttributeString(Wide(name).c_str(), Wide(value).c_str());
    open.push_back(e.depth);
  }
  writer.WriteEndDocument();

  const unsigned char* bytes = nullptr;
  TDULONG length = 0;
  writer.get_XmlUTF8(&bytes, &length);
  const std::string text = bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
  if (toFile && !Holds(Wide(o.operands[2]), text))
    return Refuse(o, kExitFailed, "xml write: " + o.operands[2] + " was not written");
  if (o.json) {
    CJsonObject out = JsonOutcome(o, true, TD_S_OK);
    out.Text("action", "write").Text("file", o.operands[1]);
    if (toFile) out.Text("written", o.operands[2]);
    PrintJson(out.Number("elements", static_cast<int64_t>(elements.size())).Text("xml", text));
  } else if (toFile) {
    PrintLine(std::to_string(elements.size()) + " elements written to " + o.operands[2]);
  } else {
    std::fputs(text.c_str(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputs("\n", stdout);
  }
  return kExitOk;
}

}  // namespace

int RunXml(const Options& o) {
  const std::string what = o.operands.empty() ? "" : o.operands[0];
  if (what != "read" && what != "write")
    return Refuse(o, kExitUsage, "xml takes read FILE or write IN [OUT] (see tdctl help xml)");
  // The library makes the XML objects through the user extension it loads
  // when it is initialised: remote mode on the host for the command's length.
  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
  CXmlLibrary library;
  if (!library.ok()) return Refuse(o, kExitFailed, "the library exports no XML classes");
  {
    td::xml::Reader probe(library.members());
    if (!probe.inner())
      return Refuse(o, kExitFailed, "the user extension makes no XML reader (slot 42)");
  }
  return what == "read" ? Read(o, library.members()) : Write(o, library.members());
}

}  // namespace tdctl

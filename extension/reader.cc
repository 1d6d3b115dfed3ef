// The reader object: a document parsed whole at load (parse.h) and a cursor
// over its nodes (document.h).
#include <string>

#include "document.h"
#include "file.h"
#include "objects.h"
#include "parse.h"

namespace tduser {

namespace {

// A document larger than this is refused: the reader holds all of it.
constexpr size_t kMaxDocumentBytes = 64u << 20;

struct Reader : IUserXmlReader {
  Cursor cursor;
};

Cursor& Of(IUserXmlReader* self) { return static_cast<Reader*>(self)->cursor; }

// Replaces the reader's document with the one in `bytes`: S_OK, or E_FAIL
// (and no document) when it is too large, does not parse or has no element.
int32_t Load(IUserXmlReader* self, const std::string& bytes, bool utf8) {
  Of(self).Clear();
  std::vector<Node> nodes;
  if (bytes.size() > kMaxDocumentBytes) return TD_E_FAIL;
  if (!ParseDocument(bytes.data(), bytes.size(), utf8, &nodes)) return TD_E_FAIL;
  bool hasElement = false;
  for (const Node& n : nodes) hasElement = hasElement || n.kind == NodeKind::kElement;
  if (!hasElement) return TD_E_FAIL;
  Of(self).Reset(std::move(nodes));
  return TD_S_OK;
}

int32_t TDAPI_CALL LoadFile(IUserXmlReader* self, const TDCHAR* fileName, int32_t) {
  return Guarded(TD_E_OUTOFMEMORY, [&] {
    Of(self).Clear();
    std::string bytes;
    switch (ReadWholeFile(FromInterface(fileName), kMaxDocumentBytes, &bytes)) {
      case FileResult::kOk:
        return Load(self, bytes, false);
      case FileResult::kMissing:
        return kFileNotFound;
      default:
        return TD_E_FAIL;
    }
  });
}

int32_t TDAPI_CALL LoadXml(IUserXmlReader* self, const TDCHAR* xml, int32_t, int32_t) {
  return Guarded(TD_E_OUTOFMEMORY, [&] {
    if (!xml) {
      Of(self).Clear();
      return TD_E_FAIL;
    }
    return Load(self, ToUtf8(FromInterface(xml)), true);
  });
}

void TDAPI_CALL Rewind(IUserXmlReader* self) { Of(self).Rewind(); }
int32_t TDAPI_CALL IsEmptyElement(IUserXmlReader* self) { return Of(self).IsEmptyElement(); }
int32_t TDAPI_CALL IsStartElement(IUserXmlReader* self) { return Of(self).IsStartElement(); }
int32_t TDAPI_CALL IsStartElementNamed(IUserXmlReader* self, const TDCHAR* name, int32_t flags) {
  return Guarded(0, [&] { return Of(self).IsStartElement(FromInterface(name), flags != 0); });
}
int32_t TDAPI_CALL HasAttributes(IUserXmlReader* self) { return Of(self).HasAttributes(); }
int32_t TDAPI_CALL MoveToNextAttribute(IUserXmlReader* self) {
  return Of(self).MoveToNextAttribute();
}
int32_t TDAPI_CALL MoveToAttribute(IUserXmlReader* self, const TDCHAR* name) {
  return Guarded(0, [&] { return Of(self).MoveToAttribute(FromInterface(name)); });
}
void TDAPI_CALL MoveToElement(IUserXmlReader* self) { Of(self).MoveToElement(); }
int32_t TDAPI_CALL Read(IUserXmlReader* self) { return Of(self).Read(); }
void TDAPI_CALL Skip(IUserXmlReader* self) { Of(self).Skip(); }

// The reading members copy their text out cut to the buffer and answer its
// whole length: a result of `capacity` or more says the text was cut.
int32_t TDAPI_CALL ReadString(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  return Guarded(-1, [&] {
    int length;
    CopyOut(Of(self).ReadString(&length), buffer, capacity);
    return length;
  });
}
int32_t TDAPI_CALL ReadElementString(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  return Guarded(-1, [&] {
    int length;
    CopyOut(Of(self).ReadElementString(&length), buffer, capacity);
    return length;
  });
}
int32_t TDAPI_CALL ReadOuterXml(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  return Guarded(-1, [&] {
    const Text text = Of(self).ReadOuterXml();
    CopyOut(text, buffer, capacity);
    return static_cast<int32_t>(text.size());
  });
}
int32_t TDAPI_CALL ReadInnerXml(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  return Guarded(-1, [&] {
    const Text text = Of(self).ReadInnerXml();
    CopyOut(text, buffer, capacity);
    return static_cast<int32_t>(text.size());
  });
}
void TDAPI_CALL GetName(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  Guarded([&] { CopyOut(Of(self).Name(), buffer, capacity); });
}
void TDAPI_CALL GetValue(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity) {
  Guarded([&] { CopyOut(Of(self).Value(), buffer, capacity); });
}

const IUserXmlReaderVtbl kReaderTable = {
    LoadFile,
    LoadXml,
    Rewind,
    IsEmptyElement,
    IsStartElement,
    IsStartElementNamed,
    HasAttributes,
    MoveToNextAttribute,
    MoveToAttribute,
    MoveToElement,
    Read,
    Skip,
    ReadString,
    ReadElementString,
    ReadOuterXml,
    ReadInnerXml,
    GetName,
    GetValue,
};

}  // namespace

IUserXmlReader* NewReader() {
  Reader* reader = new (std::nothrow) Reader;
  if (reader) reader->lpVtbl = &kReaderTable;
  return reader;
}

void DeleteReader(IUserXmlReader* reader) { delete static_cast<Reader*>(reader); }

}  // namespace tduser

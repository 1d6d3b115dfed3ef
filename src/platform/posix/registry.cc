// The registry file on POSIX. A person edits it; the library only reads it.
// Any line that is not well-formed makes the whole file unreadable, so a
// half-understood file never yields a value.
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/registry_file.h"
#include "platform/posix/utf8.h"

namespace td::platform::posix {

const char* const kDefaultRegistryFile = "/etc/tdapi/registry.reg";

namespace {

// A registry file holds a few keys; anything much larger is not one, and the
// bound keeps a stray multi-gigabyte file from being read into memory.
constexpr long kMaxRegistryFileBytes = 1 << 20;
constexpr char kRegistryVariable[] = "TDAPI_REGISTRY";

enum class ValueType { kString, kExpandString, kDword };

struct Value {
  ValueType type = ValueType::kString;
  tdstring text;
};

// What one lookup asks for and what the file said about it.
struct Query {
  RegistryRoot root = RegistryRoot::kLocalMachine;
  tdstring key;   // folded
  tdstring name;  // folded; empty with isDefault for "@"
  bool isDefault = false;
  bool found = false;
  Value value;
};

tdchar Fold(tdchar c) { return (c >= u'A' && c <= u'Z') ? static_cast<tdchar>(c + 32) : c; }

tdstring Folded(const tdchar* s, size_t n) {
  tdstring out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out += Fold(s[i]);
  return out;
}

bool IsBlank(tdchar c) { return c == u' ' || c == u'\t'; }

tdstring Ascii(const char* s) {
  tdstring out;
  while (*s) out += static_cast<tdchar>(*s++);
  return out;
}

bool ParseRoot(const tdstring& folded, RegistryRoot* root) {
  if (folded == Ascii("hkey_local_machine") || folded == Ascii("hklm")) {
    *root = RegistryRoot::kLocalMachine;
    return true;
  }
  if (folded == Ascii("hkey_classes_root") || folded == Ascii("hkcr")) {
    *root = RegistryRoot::kClassesRoot;
    return true;
  }
  return false;
}

// "[ROOT\key\path]": the root and the folded key path (empty for the root).
bool ParseSection(const tdstring& line, RegistryRoot* root, tdstring* key) {
  if (line.size() < 2 || line.back() != u']') return false;
  tdstring path = Folded(line.data() + 1, line.size() - 2);
  size_t slash = path.find(u'\\');
  if (!ParseRoot(path.substr(0, slash), root)) return false;
  *key = slash == tdstring::npos ? tdstring() : path.substr(slash + 1);
  // No empty components: "a\\b", a leading or a trailing backslash.
  if (slash != tdstring::npos) {
    if (key->empty() || key->front() == u'\\' || key->back() == u'\\') return false;
    if (key->find(Ascii("\\\\")) != tdstring::npos) return false;
  }
  return true;
}

// A quoted text at line[pos] ('"'), with \\ and \" as the only escapes.
bool ParseQuoted(const tdstring& line, size_t* pos, tdstring* out) {
  if (*pos >= line.size() || line[*pos] != u'"') return false;
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    tdchar c = line[i];
    if (c == u'"') {
      *pos = i + 1;
      return true;
    }
    if (c == u'\\') {
      if (i + 1 >= line.size() || (line[i + 1] != u'\\' && line[i + 1] != u'"')) return false;
      c = line[++i];
    }
    *out += c;
  }
  return false;
}

bool StartsWith(const tdstring& line, size_t pos, const char* prefix) {
  for (size_t k = 0; prefix[k]; ++k, ++pos) {
    if (pos >= line.size() || Fold(line[pos]) != static_cast<tdchar>(prefix[k])) return false;
  }
  return true;
}

// The data after "=": "text", expand:"text" or dword:hex (1 to 8 digits).
bool ParseData(const tdstring& line, size_t pos, Value* value) {
  if (StartsWith(line, pos, "expand:")) {
    value->type = ValueType::kExpandString;
    pos += 7;
  } else if (StartsWith(line, pos, "dword:")) {
    value->type = ValueType::kDword;
    pos += 6;
    size_t digits = 0;
    while (pos < line.size() && digits <= 8) {
      tdchar c = Fold(line[pos]);
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) break;
      value->text += c;
      ++pos, ++digits;
    }
    if (digits == 0 || digits > 8) return false;
    return pos == line.size();
  } else {
    value->type = ValueType::kString;
  }
  if (!ParseQuoted(line, &pos, &value->text)) return false;
  return pos == line.size();
}

// `"name"=data` or `@=data`; folded name into *name.
bool ParseValueLine(const tdstring& line, bool* isDefault, tdstring* name, Value* value) {
  size_t pos = 0;
  *isDefault = line[0] == u'@';
  if (*isDefault) {
    pos = 1;
  } else {
    tdstring raw;
    if (!ParseQuoted(line, &pos, &raw)) return false;
    *name = Folded(raw.data(), raw.size());
    *isDefault = name->empty();  // "" names the default value, as on Windows
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != u'=') return false;
  ++pos;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return ParseData(line, pos, value);
}

// Walks every line; false as soon as one is not well-formed. The last
// definition of the value asked for wins, as when a .reg file is imported.
bool ParseFile(const tdstring& text, Query* query) {
  bool inSection = false;
  bool matching = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == tdstring::npos) end = text.size();
    size_t first = start, last = end;
    while (first < last && (IsBlank(text[first]) || text[first] == u'\r')) ++first;
    while (last > first && (IsBlank(text[last - 1]) || text[last - 1] == u'\r')) --last;
    tdstring line = text.substr(first, last - first);
    start = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      RegistryRoot root;
      tdstring key;
      if (!ParseSection(line, &root, &key)) return false;
      inSection = true;
      matching = root == query->root && key == query->key;
      continue;
    }
    bool isDefault = false;
    tdstring name;
    Value value;
    if (!inSection || !ParseValueLine(line, &isDefault, &name, &value)) return false;
    if (matching && isDefault == query->isDefault && name == query->name) {
      query->found = true;
      query->value = value;
    }
  }
  return true;
}

bool ReadWholeFile(const char* path, std::string* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char chunk[4096];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    out->append(chunk, n);
    if (out->size() > static_cast<size_t>(kMaxRegistryFileBytes)) {
      ok = false;
      break;
    }
    if (n < sizeof chunk) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

const char* RegistryFilePath() {
  const char* path = std::getenv(kRegistryVariable);
  return (path && *path) ? path : kDefaultRegistryFile;
}

RegistryStatus ReadRegistryString(RegistryRoot root, const tdchar* key, const tdchar* name,
                                  tdchar* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return RegistryStatus::kTooSmall;
  std::string bytes;
  if (!ReadWholeFile(RegistryFilePath(), &bytes)) return RegistryStatus::kNotFound;
  // A NUL byte has no place in a text file; it would also cut a value short.
  if (bytes.find('\0') != std::string::npos) return RegistryStatus::kNotFound;
  size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark
  tdstring text;
  if (!DecodeUtf8(bytes.data() + skip, bytes.size() - skip, &text))
    return RegistryStatus::kNotFound;

  Query query;
  query.root = root;
  query.key = Folded(key, TextLength(key));
  query.name = Folded(name, TextLength(name));
  query.isDefault = query.name.empty();
  if (!ParseFile(text, &query) || !query.found) return RegistryStatus::kNotFound;
  if (query.value.type != ValueType::kString) return RegistryStatus::kWrongType;
  const tdstring& value = query.value.text;
  if (value.size() >= capacity) return RegistryStatus::kTooSmall;
  value.copy(buffer, value.size());
  buffer[value.size()] = u'\0';
  return RegistryStatus::kOk;
}

}  // namespace td::platform::posix

namespace td::platform {

RegistryStatus ReadMachineString(const tdchar* key, const tdchar* name, tdchar* buffer,
                                 uint32_t capacity) {
  return posix::ReadRegistryString(posix::RegistryRoot::kLocalMachine, key, name, buffer, capacity);
}

}  // namespace td::platform

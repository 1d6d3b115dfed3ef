#include "tools/tdhost/file_paths.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace tdhost {

namespace fs = std::filesystem;

namespace {

// Windows stops a name at 255 units.
constexpr size_t kMaxNameUnits = 255;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension: Windows
// opens the device instead of a file of that name.
bool IsDeviceName(const std::u16string& name) {
  // The part before the first dot decides: "nul.tar.gz" gives "nul". Without a dot, find returns
  // npos and substr keeps the whole name. Blanks before the dot are dropped next, so "CON .txt"
  // counts as CON too.
  std::u16string base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  std::u16string up;
  for (char16_t c : base) up += Upper(c);
  for (const char16_t* d : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (up == d) return true;
  if (up.size() == 4 && (up.compare(0, 3, u"COM") == 0 || up.compare(0, 3, u"LPT") == 0) &&
      up[3] >= u'0' && up[3] <= u'9')
    return true;
  return false;
}

// The empty test has to stay ahead of name.back(), which is undefined on an empty string.
// Separators are not in the forbidden set because the caller has already split the path at them.
bool CheckName(const std::u16string& name, std::string* why) {
  if (name.empty()) {
    *why = "empty name";
    return false;
  }
  if (name == u"." || name == u"..") {
    *why = "dot name";
    return false;
  }
  if (name.size() > kMaxNameUnits) {
    *why = "name too long";
    return false;
  }
  if (name.back() == u'.' || name.back() == u' ') {
    *why = "name ends in a dot or space";
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || std::u16string(u"<>:\"|?*").find(c) != std::u16string::npos) {
      *why = "forbidden character";
      return false;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) {
        *why = "unpaired surrogate";
        return false;
      }
      // Steps over the low half of a valid pair, which the next round would otherwise report as
      // unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      *why = "unpaired surrogate";
      return false;
    }
  }
  if (IsDeviceName(name)) {
    *why = "device name";
    return false;
  }
  return true;
}

// True when `p` lies strictly below `root` (both absolute and normal).
bool Below(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (q == p.end() || *r != *q) return false;
  }
  return q != p.end();
}

// MapRemotePath's rules; `directory`: the path may end after its drive or
// its leading separator, or be empty, and then names the directory it has
// come to (the root itself included).
bool Map(const fs::path& root, const std::u16string& remote, bool directory, fs::path* out,
         std::string* why) {
  if (remote.empty() && !directory) {
    *why = "empty path";
    return false;
  }
  if (remote.size() > kMaxRemotePathUnits) {
    *why = "path too long";
    return false;
  }
  std::vector<std::u16string> names;
  size_t at = 0;
  if (remote.size() >= 2 && remote[1] == u':' && Upper(remote[0]) >= u'A' &&
      Upper(remote[0]) <= u'Z') {
    // "C:" alone or "C:\..." maps to the directory C; "C:name" (relative to
    // the drive's current directory) has no meaning here.
    if (remote.size() > 2 && !IsSeparator(remote[2])) {
      *why = "drive-relative path";
      return false;
    }
    names.push_back(std::u16string(1, Upper(remote[0])));
    at = 2;
  }
  if (at < remote.size() && IsSeparator(remote[at])) ++at;
  if (at < remote.size() && IsSeparator(remote[at])) {
    *why = "UNC or doubled separator";
    return false;
  }
  if (at >= remote.size() && !directory) {
    *why = "no file name";
    return false;
  }
  // A directory may end in a separator ("C:\jobs\").
  size_t last = remote.size();
  if (directory && last > at && IsSeparator(remote[last - 1])) --last;
  // Names, a separator after each but the last: a separator at the end of a
  // file's path leaves an empty last name, which is refused.
  if (at < last) {
    for (;;) {
      size_t end = at;
      while (end < last && !IsSeparator(remote[end])) ++end;
      std::u16string name = remote.substr(at, end - at);
      if (!(directory && name == u".")) {  // a directory's "." stays where it is
        if (!CheckName(name, why)) return false;
        names.push_back(name);
      }
      if (end >= last) break;
      at = end + 1;
    }
  }
  std::error_code ec;
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) {
    *why = "file directory unusable";
    return false;
  }
  fs::path p = base;
  for (const std::u16string& name : names) p /= fs::path(name);
  // Links inside the directory could still lead out of it.
  fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec || !(Below(base, resolved) || (directory && names.empty()))) {
    *why = "outside the file directory";
    return false;
  }
  *out = p;
  return true;
}

}  // namespace

bool MapRemotePath(const fs::path& root, const std::u16string& remote, fs::path* out,
                   std::string* why) {
  return Map(root, remote, false, out, why);
}

bool MapRemoteDirectory(const fs::path& root, const std::u16string& remote, fs::path* out,
                        std::string* why) {
  return Map(root, remote, true, out, why);
}

std::u16string RemotePathFromBytes(const uint8_t* payload, uint32_t length) {
  std::u16string text;
  text.reserve(length / 2);
  for (uint32_t i = 0; i + 1 < length; i += 2)
    text += static_cast<char16_t>(payload[i] | payload[i + 1] << 8);
  return text;
}

std::string PrintablePath(const std::u16string& remote) {
  std::string out;
  for (char16_t c : remote) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Six characters and the terminator fit, since a UTF-16 unit has at most four hex digits.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

}  // namespace tdhost

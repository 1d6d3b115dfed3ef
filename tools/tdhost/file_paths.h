// Where a remote path of the file transfer service and of the directory
// listings lives: a Windows-style path (UTF-16, "\DiskC\NcFiles\part.nc" or
// "C:\Data\part.nc") names a file under the host's file directory. Paths come
// from outside, so anything that could leave that directory is refused.
#pragma once

#include <filesystem>
#include <string>

namespace tdhost {

// Longest remote path the service takes, in UTF-16 units (the library keeps
// local and remote paths in buffers of 1024 characters).
constexpr size_t kMaxRemotePathUnits = 1024;

// Maps `remote` to a file under `root`: separators "\" and "/", at most one
// leading separator, an optional drive "X:" first (it becomes the directory
// "X"), then names. Refused (false, with `why`): an empty path or name, "."
// and "..", a name ending in a dot or a space, the characters <>:"|?* and
// controls, Windows device names (CON, NUL, COM1, ...), a UNC prefix,
// unpaired surrogates, more than kMaxRemotePathUnits units, and a result that
// resolves (through links) outside `root`.
bool MapRemotePath(const std::filesystem::path& root, const std::u16string& remote,
                   std::filesystem::path* out, std::string* why);

// Maps the remote directory `remote` under `root` by the same rules, for the
// directory listings: it may also be empty or end after its drive or a
// separator ("", "\", "C:", "C:\jobs\"), hold "." names, and name `root`
// itself.
bool MapRemoteDirectory(const std::filesystem::path& root, const std::u16string& remote,
                        std::filesystem::path* out, std::string* why);

// The UTF-16 text of the little-endian bytes of a payload (an odd last byte
// is dropped).
std::u16string RemotePathFromBytes(const uint8_t* payload, uint32_t length);

// One-word form of a remote path for logs and answers: printable ASCII kept,
// every other unit (the space too) as \uXXXX.
std::string PrintablePath(const std::u16string& remote);

}  // namespace tdhost

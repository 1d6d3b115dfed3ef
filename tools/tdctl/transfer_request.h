// The command lines of upload, download and query-file, the ordinals they
// call, and the words for a transfer's result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tdctl/text.h"

namespace tdctl {

// The file transfer exports; each has the handle twin 1000 + N.
constexpr int32_t kUploadFileOrdinal = 421;
constexpr int32_t kDestroyTransferOrdinal = 422;
constexpr int32_t kTransferDoneOrdinal = 423;
constexpr int32_t kTransferTotalOrdinal = 424;
constexpr int32_t kWaitTransferOrdinal = 425;
constexpr int32_t kDownloadFileOrdinal = 434;
// Host file queries: packet type 2, 3, 4 at ordinals 440, 441, 442.
constexpr int32_t kFirstQueryType = 2;
constexpr int32_t kLastQueryType = 4;
constexpr int32_t kQueryHostFileOrdinal = 440;

// The library refuses a download's local path of this many characters or
// more (its room for the path, terminator included); tdctl says so first.
constexpr size_t kMaxLocalPathUnits = 1024;

// A download goes to a temporary file beside LOCAL, LOCAL with this suffix
// (".tdctl-", eight hex digits, ".tmp"), and is renamed to LOCAL only once
// it has succeeded; so LOCAL itself must leave room for it.
constexpr size_t kTemporarySuffixUnits = 19;
// What a failed download brought, kept with --keep-partial: LOCAL.part.
constexpr char kPartialSuffix[] = ".part";

// The temporary file of a download to `local`, told apart by `tag`.
std::string TemporaryBeside(const std::string& local, uint32_t tag);

// The folder that holds `path`: what comes before its last "/" or "\" (the
// root itself for "/x"), "" for a name in the current folder.
std::string FolderOf(const std::string& path);

enum class TransferDirection { kUpload, kDownload };

struct TransferRequest {
  TransferDirection direction = TransferDirection::kUpload;
  std::string local, remote;  // UTF-8, as given
  tdtext localWide, remoteWide;
};

// upload LOCAL REMOTE / download REMOTE LOCAL from `operands`; false with a
// one-line reason when they are not two texts of well-formed UTF-8, either is
// empty, or a download's LOCAL leaves no room for its temporary name.
bool ParseTransfer(TransferDirection direction, const std::vector<std::string>& operands,
                   TransferRequest* request, std::string* error);

struct FileQuery {
  int32_t type = 0;
  int32_t ordinal = 0;
  std::string path;  // UTF-8, as given
  tdtext pathWide;
};

// query-file TYPE PATH: TYPE 2, 3 or 4, PATH a non-empty text; false with a
// one-line reason otherwise.
bool ParseFileQuery(const std::vector<std::string>& operands, FileQuery* query, std::string* error);

// "upload" or "download".
const char* DirectionName(TransferDirection direction);

// A finished transfer's result in words: "done" for 0, a transport status in
// its words with its name, and otherwise, for an upload, the host's result
// code ("the host answered with result code 17 (0x0011)").
std::string TransferResultWords(TransferDirection direction, uint32_t result);

// The name of a transport status the result is, or "" (0, or a host's code).
const char* TransferResultName(uint32_t result);

}  // namespace tdctl

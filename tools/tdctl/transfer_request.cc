#include "tools/tdctl/transfer_request.h"

#include <cstdio>

#include "tools/tdctl/parse.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

bool TakeText(const std::string& what, const std::string& text, tdtext* wide, std::string* error) {
  if (text.empty()) {
    *error = what + " is empty";
    return false;
  }
  if (!td::platform::Utf8ToWide(text, wide)) {
    *error = what + " is not well-formed UTF-8";
    return false;
  }
  return true;
}

}  // namespace

std::string TemporaryBeside(const std::string& local, uint32_t tag) {
  char suffix[kTemporarySuffixUnits + 1];
  std::snprintf(suffix, sizeof suffix, ".tdctl-%08x.tmp", static_cast<unsigned>(tag));
  return local + suffix;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

const char* DirectionName(TransferDirection direction) {
  return direction == TransferDirection::kUpload ? "upload" : "download";
}

bool ParseTransfer(TransferDirection direction, const std::vector<std::string>& operands,
                   TransferRequest* r, std::string* error) {
  const bool up = direction == TransferDirection::kUpload;
  const std::string name = DirectionName(direction);
  if (operands.size() != 2) {
    *error = name + (up ? " takes LOCAL REMOTE" : " takes REMOTE LOCAL") + ", got " +
             std::to_string(operands.size()) + (operands.size() == 1 ? " argument" : " arguments") +
             " (see tdctl help " + name + ")";
    return false;
  }
  r->direction = direction;
  r->local = operands[up ? 0 : 1];
  r->remote = operands[up ? 1 : 0];
  if (!TakeText("LOCAL", r->local, &r->localWide, error)) return false;
  if (!TakeText("REMOTE", r->remote, &r->remoteWide, error)) return false;
  const size_t limit = kMaxLocalPathUnits - kTemporarySuffixUnits;
  if (!up && r->localWide.size() >= limit) {
    *error = "LOCAL is " + std::to_string(r->localWide.size()) +
             " UTF-16 characters long; a download's local path must be shorter than " +
             std::to_string(limit) + " (room for its temporary name beside it)";
    return false;
  }
  return true;
}

bool ParseFileQuery(const std::vector<std::string>& operands, FileQuery* q, std::string* error) {
  if (operands.size() != 2) {
    *error = "query-file takes TYPE PATH, got " + std::to_string(operands.size()) +
             (operands.size() == 1 ? " argument" : " arguments") + " (see tdctl help query-file)";
    return false;
  }
  int64_t type = 0;
  if (!ParseInteger(operands[0], kFirstQueryType, kLastQueryType, &type)) {
    *error = "TYPE: '" + operands[0] + "' is not 2, 3 or 4";
    return false;
  }
  q->type = static_cast<int32_t>(type);
  // The range check above keeps this within the query ordinals; type 3 gives 440 + 3 - 2 = 441.
  q->ordinal = kQueryHostFileOrdinal + q->type - kFirstQueryType;
  q->path = operands[1];
  return TakeText("PATH", q->path, &q->pathWide, error);
}

const char* TransferResultName(uint32_t result) {
  // Without the upper bound the cast below would cut 0x10001 to 0x0001, and the result could take
  // an unrelated status's name.
  if (result == 0 || result > 0xFFFF) return "";
  return StatusName(static_cast<uint16_t>(result));
}

std::string TransferResultWords(TransferDirection direction, uint32_t result) {
  if (result == 0) return "done";
  // A host's code equal to a transport status reads as that status: the
  // result does not say which side it came from.
  if (*TransferResultName(result)) return NamedStatusWords(static_cast<uint16_t>(result));
  char hex[16];
  // Four digits are the minimum, not a limit: 17 gives 0x0011 and 0x12345 keeps its five digits.
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(result));
  if (direction == TransferDirection::kUpload)
    return "the host answered with result code " + std::to_string(result) + " (" + hex + ")";
  return "status " + std::string(hex);
}

}  // namespace tdctl

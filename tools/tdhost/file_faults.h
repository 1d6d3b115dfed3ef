// Faults of the file transfer service, so that tests can see how the
// library's transfers and queries survive a broken or hostile host.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tdhost {

enum class FileFaultKind {
  kRefuse,        // a set-up is refused with code arg (default 0xFF)
  kCorrupt,       // payload byte arg flips (default: the last one); CRC of the true bytes
  kCut,           // the transfer connection closes after arg payload bytes (default: half)
  kSlow,          // the payload moves at most arg bytes per second, both ways
  kSpace,         // the host has only arg free bytes: a larger upload is answered "no space"
  kAnnounce,      // a download's header announces arg bytes (length and param)
  kUnterminated,  // the answer to type 49 fills 2048 bytes without a terminator
  kWrongType,     // a query is answered with the next packet type
  kSilent,        // a transfer connection or a query is never answered, and kept open
  kExtra,         // a set-up reply or the answer to 48 or 49 carries arg payload bytes more
};

// The most payload the extra fault adds to one answer: far beyond any
// client's reply buffer, well below what a test machine holds.
constexpr uint32_t kMaxExtraBytes = 16u << 20;

struct FileFault {
  FileFaultKind kind = FileFaultKind::kRefuse;
  bool hasArg = false;
  uint32_t arg = 0;
  bool once = false;
};

// Parses "KIND [ARG] [once]", KIND one of refuse [CODE], corrupt [OFFSET],
// cut [BYTES], slow RATE, space BYTES, announce BYTES, unterminated,
// wrong-type, silent, extra BYTES (at most kMaxExtraBytes).
bool ParseFileFault(const std::vector<std::string>& words, FileFault* out, std::string* why);

class CFileFaultList {
 public:
  void Add(const FileFault& fault);
  void Clear();
  // The first fault of `kind`; a one-time fault is removed as it is taken.
  bool Take(FileFaultKind kind, FileFault* out);

 private:
  std::mutex lock_;
  std::vector<FileFault> faults_;
};

}  // namespace tdhost

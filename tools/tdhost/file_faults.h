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
};

struct FileFault {
  FileFaultKind kind = FileFaultKind::kRefuse;
  bool hasArg = false;
  uint32_t arg = 0;
  bool once = false;
};

// Parses "KIND [ARG] [once]", KIND one of refuse [CODE], corrupt [OFFSET],
// cut [BYTES], slow RATE, space BYTES, announce BYTES, unterminated,
// wrong-type.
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

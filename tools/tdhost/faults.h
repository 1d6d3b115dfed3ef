// Faults the simulator can be told to commit, per command and per
// connection, so that tests can see how the library survives a hostile or
// broken host.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tdhost {

enum class FaultKind {
  kInterim,    // arg frames of param 3 before the reply
  kWrongCode,  // the reply names the next command code
  kOversize,   // a reply one byte longer than the library's capacity
  kCount,      // every record count says arg; as many records as fit follow
  kTruncate,   // the reply is cut to arg bytes
  kBadCrc,     // the reply's trailer is off by one bit
  kCut,        // half of the reply frame, then the connection is closed
  kSilence,    // no reply at all
  kClose,      // the connection is closed instead of a reply
  kReset,      // the connection is reset (an abortive close) instead of a reply
  kReply,      // this payload instead of the model's reply
  kDelay,      // the reply comes arg ms late
};

struct Fault {
  int code = -1;       // command code, -1 for every command
  int connection = 0;  // connection number (1 = first accepted), 0 for every one
  FaultKind kind = FaultKind::kSilence;
  uint32_t arg = 0;
  bool once = false;
  std::vector<uint8_t> payload;
};

// Parses "CODE|*|ordinal N KIND [ARG] [conn N] [once]" (ordinal N: the
// command the export with that ordinal sends) with KIND one of interim N,
// wrong-code, oversize, count N, truncate N, crc, cut, silence, close, reset,
// reply HEX, delay MS (at most ten minutes); false with a reason otherwise.
bool ParseFault(const std::vector<std::string>& words, Fault* out, std::string* why);

// The kind's name as the fault line spells it ("delay").
std::string FaultName(FaultKind kind);

class CFaultList {
 public:
  void Add(const Fault& fault);
  void Clear();
  // The first fault for `code` on connection `connection`; a one-time fault
  // is removed as it is taken.
  bool Take(uint16_t code, int connection, Fault* out);

 private:
  std::mutex lock_;
  std::vector<Fault> faults_;
};

}  // namespace tdhost

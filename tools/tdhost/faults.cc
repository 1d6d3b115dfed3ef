#include "tools/tdhost/faults.h"

#include "tools/common/hex.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/export_commands.h"

namespace tdhost {

namespace {

// A delay longer than this is a typing error, not a test: ten minutes.
constexpr uint64_t kMaxDelayMs = 600000;
// Interim frames before one reply: far more than any client waits through.
constexpr uint64_t kMaxInterim = 100000;
constexpr uint64_t kMaxWord = 0xFFFFFFFFull;
constexpr uint64_t kMaxConnection = 0x7FFFFFFFull;

// `max` bounds numeric arguments only; reply takes hex digits, so its 0 is not consulted.
struct KindName {
  const char* name;
  FaultKind kind;
  bool takesArg;
  uint64_t max;  // the largest argument
  const char* argName;
};

constexpr KindName kKinds[] = {
    {"interim", FaultKind::kInterim, true, kMaxInterim, "N"},
    {"wrong-code", FaultKind::kWrongCode, false, 0, ""},
    {"oversize", FaultKind::kOversize, false, 0, ""},
    {"count", FaultKind::kCount, true, kMaxWord, "N"},
    {"truncate", FaultKind::kTruncate, true, kMaxWord, "N"},
    {"crc", FaultKind::kBadCrc, false, 0, ""},
    {"cut", FaultKind::kCut, false, 0, ""},
    {"silence", FaultKind::kSilence, false, 0, ""},
    {"close", FaultKind::kClose, false, 0, ""},
    {"reset", FaultKind::kReset, false, 0, ""},
    {"reply", FaultKind::kReply, true, 0, "HEX"},
    {"delay", FaultKind::kDelay, true, kMaxDelayMs, "MS"},
};

}  // namespace

bool ParseFault(const std::vector<std::string>& w, Fault* out, std::string* why) {
  *out = Fault{};
  size_t i = 0;
  uint64_t n = 0;
  if (!w.empty() && w[0] == "ordinal") {
    // The command that export sends: the host sees commands, not functions.
    if (w.size() < 2 || !ParseUnsigned(w[1], kMaxWord, &n)) {
      *why = w.size() < 2 ? "ordinal needs a number" : "bad ordinal " + w[1];
      return false;
    }
    out->code = CommandOfOrdinal(static_cast<int64_t>(n), why);
    if (out->code < 0) return false;
    i = 2;
  } else if (!w.empty() && w[0] == "*") {
    out->code = -1;
    i = 1;
  } else if (!w.empty() && ParseUnsigned(w[0], 0xFFFF, &n)) {
    out->code = static_cast<int>(n);
    i = 1;
  } else if (!w.empty()) {
    *why = "bad command code " + w[0] + " (0 to 65535, *, or ordinal N)";
    return false;
  }
  if (i >= w.size()) {
    *why = "fault CODE|*|ordinal N KIND [ARG] [conn N] [once]";
    return false;
  }
  const std::string& name = w[i];
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (name == k.name) kind = &k;
  if (!kind) {
    *why = "unknown fault " + name;
    return false;
  }
  out->kind = kind->kind;
  ++i;
  if (kind->takesArg) {
    if (i >= w.size()) {
      *why = name + " needs " + kind->argName;
      return false;
    }
    if (kind->kind == FaultKind::kReply) {
      if (!FromHex(w[i], &out->payload)) {
        *why = "reply needs hex digits, two per byte: " + w[i];
        return false;
      }
    } else if (ParseUnsigned(w[i], kind->max, &n)) {
      out->arg = static_cast<uint32_t>(n);
    } else {
      *why = name + " " + kind->argName + " must be 0 to " + std::to_string(kind->max) + ", not " +
             w[i];
      return false;
    }
    ++i;
  }
  for (; i < w.size(); ++i) {
    if (w[i] == "once") {
      out->once = true;
    } else if (w[i] == "conn") {
      if (i + 1 >= w.size() || !ParseUnsigned(w[i + 1], kMaxConnection, &n) || n == 0) {
        *why = "conn needs a connection number from 1";
        return false;
      }
      out->connection = static_cast<int>(n);
      ++i;
    } else {
      *why = "unexpected " + w[i];
      return false;
    }
  }
  return true;
}

std::string FaultName(FaultKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "?";
}

void CFaultList::Add(const Fault& fault) {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.push_back(fault);
}

void CFaultList::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.clear();
}

// The earliest matching rule wins. One without once stays in the list and hides later rules that
// fit the same command and connection.
bool CFaultList::Take(uint16_t code, int connection, Fault* out) {
  std::lock_guard<std::mutex> lock(lock_);
  for (size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    if ((f.code < 0 || f.code == code) && (f.connection == 0 || f.connection == connection)) {
      *out = f;
      // `f` refers into the vector, so the copy is made before the erase and `f` is not used after
      // it.
      if (f.once) faults_.erase(faults_.begin() + i);
      return true;
    }
  }
  return false;
}

}  // namespace tdhost

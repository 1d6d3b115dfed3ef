#include "tools/tdhost/faults.h"

#include <cstdlib>

#include "tools/tdhost/hex.h"

namespace tdhost {

namespace {

bool Number(const std::string& word, uint32_t* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(word.c_str(), &end, 0);
  if (*end) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

struct KindName {
  const char* name;
  FaultKind kind;
  bool takesArg;
};

constexpr KindName kKinds[] = {
    {"interim", FaultKind::kInterim, true},   {"wrong-code", FaultKind::kWrongCode, false},
    {"oversize", FaultKind::kOversize, false}, {"count", FaultKind::kCount, true},
    {"truncate", FaultKind::kTruncate, true}, {"crc", FaultKind::kBadCrc, false},
    {"cut", FaultKind::kCut, false},          {"silence", FaultKind::kSilence, false},
    {"close", FaultKind::kClose, false},      {"reply", FaultKind::kReply, true},
    {"delay", FaultKind::kDelay, true},
};

}  // namespace

bool ParseFault(const std::vector<std::string>& w, Fault* out, std::string* why) {
  *out = Fault{};
  if (w.size() < 2) {
    *why = "fault CODE|* KIND [ARG] [conn N] [once]";
    return false;
  }
  uint32_t code = 0;
  if (w[0] == "*") {
    out->code = -1;
  } else if (Number(w[0], &code) && code <= 0xFFFF) {
    out->code = static_cast<int>(code);
  } else {
    *why = "bad command code " + w[0];
    return false;
  }
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (w[1] == k.name) kind = &k;
  if (!kind) {
    *why = "unknown fault " + w[1];
    return false;
  }
  out->kind = kind->kind;
  size_t i = 2;
  if (kind->takesArg) {
    if (i >= w.size()) {
      *why = w[1] + " needs an argument";
      return false;
    }
    bool ok = kind->kind == FaultKind::kReply ? FromHex(w[i], &out->payload) : Number(w[i], &out->arg);
    if (!ok) {
      *why = "bad argument " + w[i];
      return false;
    }
    ++i;
  }
  for (; i < w.size(); ++i) {
    uint32_t n = 0;
    if (w[i] == "once") {
      out->once = true;
    } else if (w[i] == "conn" && i + 1 < w.size() && Number(w[i + 1], &n)) {
      out->connection = static_cast<int>(n);
      ++i;
    } else {
      *why = "unexpected " + w[i];
      return false;
    }
  }
  return true;
}

void CFaultList::Add(const Fault& fault) {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.push_back(fault);
}

void CFaultList::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.clear();
}

bool CFaultList::Take(uint16_t code, int connection, Fault* out) {
  std::lock_guard<std::mutex> lock(lock_);
  for (size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    if ((f.code < 0 || f.code == code) && (f.connection == 0 || f.connection == connection)) {
      *out = f;
      if (f.once) faults_.erase(faults_.begin() + i);
      return true;
    }
  }
  return false;
}

}  // namespace tdhost

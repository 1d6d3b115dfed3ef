#include "tools/tdhost/file_faults.h"

#include "tools/common/numbers.h"

namespace tdhost {

namespace {

enum class Arg { kNone, kOptional, kRequired };

struct KindName {
  const char* name;
  FileFaultKind kind;
  Arg arg;
};

constexpr KindName kKinds[] = {
    {"refuse", FileFaultKind::kRefuse, Arg::kOptional},
    {"corrupt", FileFaultKind::kCorrupt, Arg::kOptional},
    {"cut", FileFaultKind::kCut, Arg::kOptional},
    {"slow", FileFaultKind::kSlow, Arg::kRequired},
    {"space", FileFaultKind::kSpace, Arg::kRequired},
    {"announce", FileFaultKind::kAnnounce, Arg::kRequired},
    {"unterminated", FileFaultKind::kUnterminated, Arg::kNone},
    {"wrong-type", FileFaultKind::kWrongType, Arg::kNone},
    {"silent", FileFaultKind::kSilent, Arg::kNone},
    {"extra", FileFaultKind::kExtra, Arg::kRequired},
};

}  // namespace

bool ParseFileFault(const std::vector<std::string>& w, FileFault* out, std::string* why) {
  *out = FileFault{};
  if (w.empty()) {
    *why = "file-fault KIND [ARG] [once]";
    return false;
  }
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (w[0] == k.name) kind = &k;
  if (!kind) {
    *why = "unknown file fault " + w[0];
    return false;
  }
  out->kind = kind->kind;
  size_t i = 1;
  if (kind->arg != Arg::kNone && i < w.size() && ParseUnsigned(w[i], &out->arg)) {
    out->hasArg = true;
    ++i;
  }
  if (kind->arg == Arg::kRequired && !out->hasArg) {
    *why = w[0] + " needs a number";
    return false;
  }
  if (out->kind == FileFaultKind::kSlow && out->arg == 0) {
    *why = "slow needs a rate above 0";
    return false;
  }
  if (out->kind == FileFaultKind::kExtra && out->arg > kMaxExtraBytes) {
    *why = "extra takes at most " + std::to_string(kMaxExtraBytes) + " bytes";
    return false;
  }
  if (out->kind == FileFaultKind::kRefuse && out->hasArg && (out->arg == 0 || out->arg > 0xFF)) {
    *why = "a refusal code is 1 to 255";
    return false;
  }
  for (; i < w.size(); ++i) {
    if (w[i] != "once") {
      *why = "unexpected " + w[i];
      return false;
    }
    out->once = true;
  }
  return true;
}

void CFileFaultList::Add(const FileFault& fault) {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.push_back(fault);
}

void CFileFaultList::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.clear();
}

bool CFileFaultList::Take(FileFaultKind kind, FileFault* out) {
  std::lock_guard<std::mutex> lock(lock_);
  for (size_t i = 0; i < faults_.size(); ++i) {
    if (faults_[i].kind != kind) continue;
    *out = faults_[i];
    // Copied out first, since erase moves the later entries down over this one.
    if (out->once) faults_.erase(faults_.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

}  // namespace tdhost

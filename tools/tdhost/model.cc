#include "tools/tdhost/model.h"

#include <algorithm>

namespace tdhost {

using td::RepOp;
using td::ReqOp;

namespace {

// Commands whose values the other reads back: the setter's key arguments
// and value argument, the getter's key arguments and output argument.
struct Pair {
  uint16_t set;
  uint16_t get;
  // Argument indexes; 0 marks an unused key place, which Key skips.
  uint8_t setKeys[2];
  uint8_t setValue;
  uint8_t getKeys[2];
  uint8_t getOut;
};

constexpr Pair kPairs[] = {
    {3, 4, {1, 0}, 2, {1, 0}, 2},    // item value
    {19, 18, {1, 0}, 2, {1, 0}, 2},  // byte items
    {22, 21, {1, 0}, 2, {1, 0}, 2},   {24, 23, {1, 0}, 2, {1, 0}, 2},
    {27, 26, {1, 0}, 2, {1, 0}, 2},  // values by number
    {55, 56, {1, 0}, 2, {1, 0}, 2},   {188, 187, {1, 0}, 2, {1, 0}, 2},
    {34, 33, {1, 0}, 2, {1, 0}, 2},                                    // 16-byte records
    {54, 53, {1, 2}, 3, {1, 2}, 3},   {49, 51, {0, 0}, 1, {0, 0}, 1},  // the 328-byte record
    {111, 110, {1, 0}, 2, {1, 0}, 2},                                  // 80-byte records
    {185, 184, {1, 0}, 2, {1, 0}, 2}, {44, 45, {0, 0}, 1, {0, 0}, 1},  // texts
    {80, 81, {1, 0}, 2, {1, 0}, 2},   {137, 138, {0, 0}, 1, {0, 0}, 1},
};

// Both sides of a pair pass the setter's code as `group`, so their keys meet: command 3 with
// argument 1 equal to 5 stores under "3:5", and command 4 for item 5 looks up "3:5". A pair
// without key arguments has a single slot, such as "49".
std::string Key(uint16_t group, const uint8_t (&keys)[2], const DecodedRequest& r) {
  std::string key = std::to_string(group);
  for (uint8_t k : keys)
    if (k) key += ":" + std::to_string(r.value[k]);
  return key;
}

// Lowest byte first, whatever the machine's byte order; Answer puts the value together again in
// the same order.
std::vector<uint8_t> Word(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

}  // namespace

// Command 4, argument 2 gives 65536 + 64 + 2 = 65602. Values of different commands stay apart as
// long as the argument index is below 16.
int32_t CControllerModel::DefaultValue(uint16_t code, uint8_t arg) {
  return 0x10000 + code * 16 + arg;
}

// Keeps the low eight bits: command 18, argument 2 gives 128 + 18 + 2 = 148.
uint8_t CControllerModel::DefaultByte(uint16_t code, uint8_t arg) {
  return static_cast<uint8_t>(0x80 + code + arg);
}

// The bytes count up by one and wrap at 256, so a shifted or cut area shows. Command 33, argument
// 2 starts at 231 + 62 + 1 = 294, kept as 38, then 39.
std::vector<uint8_t> CControllerModel::DefaultBytes(uint16_t code, uint8_t arg, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(code * 7 + arg * 31 + i + 1);
  return out;
}

std::u16string CControllerModel::DefaultText(uint16_t code) {
  std::u16string text = u"T";
  for (char c : std::to_string(code)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// The object ids start again at 1 too.
void CControllerModel::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
  store_.clear();
  lastObject_ = 0;
}

bool CControllerModel::Writes(uint16_t code) {
  for (const Pair& p : kPairs)
    if (p.set == code) return true;
  return false;
}

bool CControllerModel::Preset(const td::CommandRow& row, const DecodedRequest& r) {
  if (!Writes(row.code)) return false;
  std::lock_guard<std::mutex> lock(lock_);
  Store(row, r);
  return true;
}

std::string CControllerModel::PresetCodes() {
  std::string out;
  for (const Pair& p : kPairs) out += (out.empty() ? "" : ", ") + std::to_string(p.set);
  return out;
}

// The caller must hold lock_, as Preset and Answer do; the mutex can't be taken twice by one
// thread. A later write under the same key replaces the earlier one.
void CControllerModel::Store(const td::CommandRow& row, const DecodedRequest& r) {
  for (const Pair& p : kPairs) {
    if (p.set != row.code) continue;
    for (int i = 0; i < row.requestCount; ++i) {
      const td::ReqField& f = row.request[i];
      if (f.arg != p.setValue) continue;
      bool scalar = f.op == ReqOp::kArg || f.op == ReqOp::kByte || f.op == ReqOp::kDeref;
      store_[Key(p.set, p.setKeys, r)] = scalar ? Word(r.value[f.arg]) : r.data[f.arg];
    }
  }
}

// The pointer leads into store_, so it is good only while the caller holds lock_. Null means no
// pair reads with this command or nothing was written under the key, and the default then stands.
const std::vector<uint8_t>* CControllerModel::Stored(const td::CommandRow& row,
                                                     const DecodedRequest& r, uint8_t* outArg) {
  for (const Pair& p : kPairs) {
    if (p.get != row.code) continue;
    auto it = store_.find(Key(p.set, p.getKeys, r));
    if (it == store_.end()) return nullptr;
    *outArg = p.getOut;
    return &it->second;
  }
  return nullptr;
}

ReplyPlan CControllerModel::Answer(const td::CommandRow& row, const DecodedRequest& r) {
  std::lock_guard<std::mutex> lock(lock_);
  ReplyPlan plan;
  plan.result = 0;
  if (row.code == 73) {
    // A new sub-object: ids 1 to 19 in turn.
    lastObject_ = lastObject_ % 19 + 1;
    plan.result = lastObject_;
  }
  Store(row, r);
  uint8_t storedArg = 0;
  const std::vector<uint8_t>* stored = Stored(row, r, &storedArg);

  uint8_t countArg = 0;
  for (int i = 0; i < row.replyCount; ++i) {
    const td::RepField& f = row.reply[i];
    switch (f.op) {
      case RepOp::kValue:
        plan.value[f.arg] = DefaultValue(row.code, f.arg);
        break;
      case RepOp::kByte:
        plan.value[f.arg] = DefaultByte(row.code, f.arg);
        break;
      case RepOp::kBytes:
        plan.bytes[f.arg] = DefaultBytes(row.code, f.arg, f.size);
        break;
      case RepOp::kCount:
        countArg = f.arg;
        break;
      case RepOp::kRecords: {
        uint32_t n =
            static_cast<uint32_t>(std::min<uint64_t>(SentCount(r, f.count), kDefaultRecords));
        plan.count[countArg] = n;
        plan.bytes[f.arg] = DefaultBytes(row.code, f.arg, static_cast<size_t>(n) * f.size);
        break;
      }
      case RepOp::kTimes:
        plan.bytes[f.arg] = f.size == 2
                                ? TextBytes(DefaultText(row.code), true)
                                : DefaultBytes(row.code, f.arg, SentCount(r, f.count) * f.size);
        break;
      case RepOp::kCharsField:
      case RepOp::kTextPadded:
      case RepOp::kTextCut:
        plan.bytes[f.arg] = TextBytes(DefaultText(row.code), true);
        break;
      case RepOp::kResult:
      case RepOp::kSkip:
        break;
    }
  }
  if (stored) {
    bool scalar = false;
    for (int i = 0; i < row.replyCount; ++i)
      if (row.reply[i].arg == storedArg)
        scalar = row.reply[i].op == RepOp::kValue || row.reply[i].op == RepOp::kByte;
    if (scalar && stored->size() >= 4)
      plan.value[storedArg] = static_cast<int32_t>(
          static_cast<uint32_t>((*stored)[0]) | static_cast<uint32_t>((*stored)[1]) << 8 |
          static_cast<uint32_t>((*stored)[2]) << 16 | static_cast<uint32_t>((*stored)[3]) << 24);
    else
      plan.bytes[storedArg] = *stored;
  }
  return plan;
}

}  // namespace tdhost

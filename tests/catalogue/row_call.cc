#include "row_call.h"

namespace td::test {

namespace {

// Taking the type from the declared function keeps the invoker in step with the public header; the
// remaining row columns are ignored.
#define TD_CATALOGUE_ROW(ordinal, name, ...) {ordinal, &Invoke<decltype(&name)>},
struct InvokerEntry {
  int32_t ordinal;
  Invoker invoker;
};
const InvokerEntry kInvokers[] = {
#include "catalogue_rows.inc"
};

// Going through the unsigned type zero-extends a 32-bit address, so 0x80001000 does not turn
// negative.
int64_t Pointer(intptr_t w) { return static_cast<int64_t>(static_cast<uintptr_t>(w)); }

// The argument's word as the slot's parameter type widens it.
int64_t Widened(const RowArg& a, intptr_t w) {
  switch (a.kind) {
    case kI32:
    case kCap:
    case kCount:
    case kLen:
      return static_cast<int32_t>(w);
    case kU8:
      return static_cast<uint8_t>(w);
    case kIPtr:
      return static_cast<int64_t>(w);
    default:
      return Pointer(w);
  }
}

}  // namespace

Invoker InvokerFor(int32_t ordinal) {
  for (const InvokerEntry& e : kInvokers)
    if (e.ordinal == ordinal) return e.invoker;
  return nullptr;
}

RowCall::RowCall(const CatalogueRow& row) : row_(row) {
  auto bytes = [this](size_t n, uint8_t fill) {
    storage_.push_back(std::make_unique<uint8_t[]>(n ? n : 1));
    std::memset(storage_.back().get(), fill, n);
    return reinterpret_cast<intptr_t>(storage_.back().get());
  };
  texts_.reserve(kMaxRowArgs);
  for (int i = 0; i < row.argc; ++i) {
    const RowArg& a = row.args[i];
    // Values tell the row and the position apart and stay positive.
    const intptr_t value = (static_cast<intptr_t>(row.ordinal) << 8) + 0x10 * (i + 1);
    // Records sized by a count argument get room for the largest count used.
    const size_t records = static_cast<size_t>(kRecordCap > kArrayCount ? kRecordCap : kArrayCount);
    intptr_t w = 0;
    switch (a.kind) {
      case kI32:
        w = value;
        break;
      case kU8:
        w = 0xA0 + i;
        break;
      case kIPtr:
        w = value + 1;
        break;
      case kCap:
        w = row.args[i - 1].kind == kTBuf ? kTextCap : kRecordCap;
        break;
      case kCount:
        w = kArrayCount;
        break;
      case kLen:
        w = kByteLength;
        break;
      case kText: {
        texts_.push_back(tdstring(1 + i, static_cast<tdchar>('a' + i)));
        w = reinterpret_cast<intptr_t>(texts_.back().c_str());
        break;
      }
      case kTBuf:
        w = bytes(sizeof(tdchar) * kTextCap, 0x55);
        break;
      case kOutI32:
      case kInI32:
      case kInOutI32:
      case kCnt:
        w = bytes(4, 0x11 * (i + 1));
        break;
      case kOutU8:
        w = bytes(1, 0x11 * (i + 1));
        break;
      case kBytes:
        w = bytes(kByteLength, 0x33);
        break;
      case kRec:
      case kOutRec: {
        w = bytes(static_cast<size_t>(a.size), 0);
        for (int32_t b = 0; b < a.size; ++b)
          reinterpret_cast<uint8_t*>(w)[b] = static_cast<uint8_t>(0x40 + b + 8 * i);
        break;
      }
      case kBuf:
      case kArr:
        w = bytes(static_cast<size_t>(a.size) * records, 0x66);
        break;
      default:
        break;  // the lifecycle and handle kinds occur in no catalogue row
    }
    words_.push_back(w);
  }
}

std::vector<std::optional<int64_t>> RowCall::expectedSlotArgs() const {
  std::vector<std::optional<int64_t>> out;
  const std::optional<int64_t> own;  // a buffer or integer of the library's own
  // A fixed-argument variant hands its arguments on as its target does.
  PatternKind handling = row_.pattern;
  if (row_.pattern == kFixedFirst || row_.pattern == kFixedNextOfFourth) {
    for (const CatalogueRow& r : kCatalogueRows)
      if (r.ordinal == row_.target) handling = r.pattern;
  }
  for (int i = 0; i < row_.argc; ++i) {
    const RowArg& a = row_.args[i];
    const intptr_t w = words_[static_cast<size_t>(i)];
    switch (handling) {
      case kCountPreset:
        if (a.kind == kCap) continue;
        break;
      case kRecordByValue:
        if (a.kind == kRec) {
          for (int k = 0; k < 4; ++k) {
            int32_t word;
            std::memcpy(&word, reinterpret_cast<const uint8_t*>(w) + 4 * k, 4);
            out.push_back(word);
          }
          continue;
        }
        break;
      case kFixedBuffer:
        if (a.kind == kTBuf) {
          out.push_back(own);
          continue;
        }
        if (a.kind == kCap && !row_.slotGetsCap) continue;
        break;
      case kTemporaryBuffer:
      case kBoundedCopyCap:
      case kBoundedCopyN:
      case kBoundedCopyLocal:
        if (a.kind == kTBuf || a.kind == kCap) {
          out.push_back(own);
          continue;
        }
        break;
      case kOwnRule:
        break;
      default:
        break;
    }
    out.push_back(Widened(a, w));
  }
  switch (row_.pattern) {
    case kSwapped:
      std::swap(out[0], out[1]);
      break;
    case kFixedFirst:
      out.insert(out.begin(), static_cast<int64_t>(row_.param));
      break;
    case kFixedNextOfFourth:
      out.push_back(static_cast<int32_t>(words_[3]) + 1);
      break;
    case kOwnRule:
      if (row_.ordinal == 323) out.push_back(own);  // (text, &v)
      if (row_.ordinal == 325) out = {own};         // (&v)
      break;
    default:
      break;
  }
  return out;
}

}  // namespace td::test

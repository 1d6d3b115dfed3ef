#include "tools/tdctl/args.h"

#include <cstring>

#include "tdapi/tdapi.h"
#include "tools/tdctl/parse.h"
#include "tools/tdctl/rows.h"
#include "tools/tdctl/text.h"

namespace tdctl {

namespace {

// Bytes behind every output buffer, preset to a known value, so that a
// function writing past the end is reported instead of corrupting memory.
constexpr size_t kGuardBytes = 16;
// Not zero, so that a stray terminator or a cleared record past the end shows up as a change.
constexpr uint8_t kGuardFill = 0xCD;

// The range joins the signed and unsigned readings of 32 bits: -1 and 4294967295 are both accepted
// and end up as the same bits.
constexpr int64_t kI32Low = INT32_MIN;
constexpr int64_t kI32High = UINT32_MAX;  // hex bit patterns such as 0x80004005
// A text comes back behind the reply's 32-bit result in the same 1 MiB, so a
// larger capacity is one the library refuses before it sends anything.
constexpr int64_t kReplyResultBytes = 4;
// With a 1 MiB buffer and two-byte characters this is (1048576 - 4) / 2 = 524286.
constexpr int64_t kMaxTextUnits =
    (kMaxBufferBytes - kReplyResultBytes) / static_cast<int64_t>(sizeof(TDCHAR));

// One or more adjacent arguments that the command line treats as one item.
enum GroupKind {
  gValue,          // i32, u8, iptr, index
  gLink,           // link: the handle the caller opens, no token
  gOutLink,        // &link
  gOutInt,         // &i32
  gOutU32,         // &u32
  gOutU16,         // &u16
  gOutByte,        // &u8
  gInInt,          // &i32 in
  gInOutInt,       // &i32 in/out
  gText,           // text
  gTextBuffer,     // tbuf+cap
  gRecordList,     // buf<S>+cap+&cnt
  gFilledRecords,  // buf<S>+count
  gSizedRecords,   // buf<S> sized by a later &i32 in/out
  gRecord,         // rec<S>
  gOutRecord,      // &rec<S>
  gArray,          // arr<S>+count
  gLoneArray,      // arr<S> counted by the next arr<S>+count
  gBytes,          // bytes+len
};

struct Group {
  GroupKind kind;
  int first;     // index of the first argument
  int span;      // arguments covered
  int32_t size;  // record size
  int sizedBy;   // gSizedRecords: the index of the counting argument
};

// Tells which groups consume a token. gSizedRecords does not, because its size comes from the
// token of the in/out integer it points to. RowInputs and Build both rely on this test, which
// keeps the described inputs and the consumed tokens in the same order.
bool HasInput(GroupKind kind) {
  return kind != gOutInt && kind != gOutU32 && kind != gOutU16 && kind != gOutByte &&
         kind != gOutRecord && kind != gSizedRecords && kind != gLink && kind != gOutLink;
}

// The bound check lets PlanRow look ahead from the last argument: past the end the answer is
// simply false.
bool At(const td::CatalogueRow& row, int i, td::ArgKind kind) {
  return i < row.argc && row.args[i].kind == kind;
}

bool PlanRow(const td::CatalogueRow& row, std::vector<Group>* groups, std::string* error) {
  groups->clear();
  for (int i = 0; i < row.argc;) {
    const td::RowArg& a = row.args[i];
    Group g{gValue, i, 1, a.size, -1};
    bool ok = true;
    switch (a.kind) {
      case td::kI32:
      case td::kU8:
      case td::kIPtr:
      case td::kIndex:
        g.kind = gValue;
        break;
      case td::kLink:
        g.kind = gLink;
        break;
      case td::kOutLink:
        g.kind = gOutLink;
        break;
      case td::kOutI32:
        g.kind = gOutInt;
        break;
      case td::kOutU32:
        g.kind = gOutU32;
        break;
      case td::kOutU16:
        g.kind = gOutU16;
        break;
      case td::kOutU8:
        g.kind = gOutByte;
        break;
      case td::kInI32:
        g.kind = gInInt;
        break;
      case td::kInOutI32:
        g.kind = gInOutInt;
        break;
      case td::kText:
        g.kind = gText;
        break;
      case td::kRec:
        g.kind = gRecord;
        break;
      case td::kOutRec:
        g.kind = gOutRecord;
        break;
      case td::kTBuf:
        ok = At(row, i + 1, td::kCap);
        g.kind = gTextBuffer, g.span = 2;
        break;
      case td::kBuf:
        if (At(row, i + 1, td::kCap) && At(row, i + 2, td::kCnt)) {
          g.kind = gRecordList, g.span = 3;
        } else if (At(row, i + 1, td::kCount)) {
          g.kind = gFilledRecords, g.span = 2;
        } else {
          g.kind = gSizedRecords;
          for (int k = i + 1; k < row.argc && g.sizedBy < 0; ++k)
            if (row.args[k].kind == td::kInOutI32) g.sizedBy = k;
          if (g.sizedBy < 0) ok = false;
        }
        break;
      case td::kArr:
        if (At(row, i + 1, td::kCount)) {
          g.kind = gArray, g.span = 2;
        } else if (At(row, i + 1, td::kArr)) {
          g.kind = gLoneArray;
        } else {
          ok = false;
        }
        break;
      case td::kBytes:
        ok = At(row, i + 1, td::kLen);
        g.kind = gBytes, g.span = 2;
        break;
      default:
        ok = false;
        break;
    }
    const bool sized = g.kind == gRecord || g.kind == gOutRecord || g.kind == gRecordList ||
                       g.kind == gFilledRecords || g.kind == gSizedRecords || g.kind == gArray ||
                       g.kind == gLoneArray;
    if (sized && (g.size <= 0 || g.size > kMaxBufferBytes)) ok = false;
    if (ok) {
      groups->push_back(g);
      i += g.span;
      continue;
    }
    *error = "argument a" + std::to_string(i + 1) + " (" + ArgKindText(a) + ") of " + row.name +
             " cannot be given on the command line";
    return false;
  }
  return true;
}

std::string Describe(const td::CatalogueRow& row, const Group& g) {
  const std::string kind = ArgKindText(row.args[g.first]);
  const std::string size = std::to_string(g.size);
  switch (g.kind) {
    case gTextBuffer:
      return "cap: characters for the text";
    case gRecordList:
      return "cap: records of " + size + " bytes";
    case gFilledRecords:
      return "count: records of " + size + " bytes";
    case gRecord:
      return kind + ": up to " + size + " bytes in hex";
    case gArray:
    case gLoneArray:
      return kind + ": whole records of " + size + " bytes in hex";
    case gBytes:
      return "bytes in hex";
    default:
      return kind;
  }
}

std::string Quoted(const std::string& token) {
  // Keeps a long hex argument from flooding the error message.
  constexpr size_t kShown = 40;
  return "'" + (token.size() > kShown ? token.substr(0, kShown) + "..." : token) + "'";
}

}  // namespace

bool RowInputs(const td::CatalogueRow& row, std::vector<CommandLineInput>* inputs,
               std::string* error) {
  std::vector<Group> groups;
  if (!PlanRow(row, &groups, error)) return false;
  inputs->clear();
  for (const Group& g : groups)
    if (HasInput(g.kind)) inputs->push_back({g.first + 1, Describe(row, g)});
  return true;
}

std::string DescribeInputs(const std::vector<CommandLineInput>& inputs) {
  if (inputs.empty()) return "no arguments";
  std::string text;
  for (const CommandLineInput& in : inputs) {
    if (!text.empty()) text += ", ";
    text += "a" + std::to_string(in.arg) + " (" + in.description + ")";
  }
  return text;
}

bool CCallArguments::Build(const td::CatalogueRow& row, const std::vector<std::string>& tokens,
                           std::string* error) {
  row_ = &row;
  args_.assign(static_cast<size_t>(row.argc), Argument{});
  words_.clear();
  std::vector<Group> groups;
  if (!PlanRow(row, &groups, error)) return false;
  std::vector<CommandLineInput> inputs;
  RowInputs(row, &inputs, error);
  if (tokens.size() != inputs.size()) {
    const size_t n = inputs.size();
    *error =
        std::string(row.name) + " (ordinal " + std::to_string(row.ordinal) + ": " + row.signature +
        ") takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") +
        (n ? " (" + DescribeInputs(inputs) + ")" : "") + ", got " + std::to_string(tokens.size());
    return false;
  }

  // The token of each argument that has one, for sizes given by a later argument.
  std::vector<const std::string*> tokenOf(static_cast<size_t>(row.argc), nullptr);
  {
    size_t t = 0;
    for (const Group& g : groups)
      if (HasInput(g.kind)) tokenOf[static_cast<size_t>(g.first)] = &tokens[t++];
  }
  auto fail = [&](int index, const std::string& reason) {
    *error = "a" + std::to_string(index + 1) + " (" + ArgKindText(row.args[index]) + "): " + reason;
    return false;
  };
  auto integer = [&](int index, int64_t low, int64_t high, int64_t* v) {
    const std::string& token = *tokenOf[static_cast<size_t>(index)];
    if (ParseInteger(token, low, high, v)) return true;
    return fail(index, Quoted(token) + " is not an integer from " + std::to_string(low) + " to " +
                           std::to_string(high));
  };
  auto hex = [&](int index, std::vector<uint8_t>* bytes) {
    const std::string& token = *tokenOf[static_cast<size_t>(index)];
    if (!ParseHexBytes(token, bytes)) return fail(index, Quoted(token) + " is not hex bytes");
    if (static_cast<int64_t>(bytes->size()) > kMaxBufferBytes)
      return fail(index, "more than " + std::to_string(kMaxBufferBytes) + " bytes");
    return true;
  };
  auto area = [](Argument& a, size_t bytes, bool guarded) {
    a.storage.assign(bytes + (guarded ? kGuardBytes : 0), 0);
    if (a.storage.empty()) a.storage.resize(1);
    if (guarded) std::memset(a.storage.data() + bytes, kGuardFill, kGuardBytes);
  };

  int64_t loneRecords = -1;  // records of an arr<S> awaiting its count
  for (const Group& g : groups) {
    const int i = g.first;
    Argument& a = args_[static_cast<size_t>(i)];
    a.kind = ArgKindText(row.args[i]);
    a.size = g.size;
    int64_t v = 0;
    switch (g.kind) {
      case gValue: {
        const td::ArgKind k = row.args[i].kind;
        if (k == td::kU8) {
          if (!integer(i, -128, 255, &v)) return false;
          v &= 0xFF;
        } else if (k == td::kIPtr) {
          if (!integer(i, sizeof(intptr_t) == 4 ? kI32Low : INT64_MIN / 2,
                       sizeof(intptr_t) == 4 ? kI32High : INT64_MAX / 2, &v))
            return false;
        } else {
          if (!integer(i, kI32Low, kI32High, &v)) return false;
          v = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        a.role = kValue;
        a.value = static_cast<intptr_t>(v);
        break;
      }
      case gOutInt:
      case gOutByte:
      case gOutU32:
      case gOutU16:
        a.role = g.kind == gOutInt   ? kOutInteger
                 : g.kind == gOutU32 ? kOutUnsigned
                 : g.kind == gOutU16 ? kOutShort
                                     : kOutByte;
        area(a, 4, false);
        break;
      case gLink:
        a.role = kLinkValue;
        break;
      case gOutLink:
        a.role = kOutHandle;
        area(a, sizeof(void*), false);
        break;
      case gInInt:
      case gInOutInt: {
        if (!integer(i, kI32Low, kI32High, &v)) return false;
        const int32_t word = static_cast<int32_t>(static_cast<uint32_t>(v));
        a.role = g.kind == gInInt ? kReadArea : kOutInteger;
        area(a, 4, false);
        std::memcpy(a.storage.data(), &word, 4);
        break;
      }
      case gText: {
        tdtext text;
        if (!td::platform::Utf8ToWide(*tokenOf[static_cast<size_t>(i)], &text))
          return fail(i, "not UTF-8");
        a.role = kReadArea;
        area(a, (text.size() + 1) * sizeof(TDCHAR), false);
        std::memcpy(a.storage.data(), text.c_str(), (text.size() + 1) * sizeof(TDCHAR));
        break;
      }
      case gTextBuffer: {
        if (!integer(i, 0, kMaxTextUnits, &v)) return false;
        a.role = kOutText;
        a.units = v;
        area(a, static_cast<size_t>(v) * sizeof(TDCHAR), true);
        Argument& cap = args_[static_cast<size_t>(i + 1)];
        cap.kind = "cap", cap.role = kValue, cap.value = static_cast<intptr_t>(v);
        break;
      }
      case gRecordList:
      case gFilledRecords: {
        if (!integer(i, 0, kMaxBufferBytes / g.size, &v)) return false;
        a.role = kOutRecords;
        a.units = v;
        area(a, static_cast<size_t>(v) * static_cast<size_t>(g.size), true);
        Argument& cap = args_[static_cast<size_t>(i + 1)];
        cap.kind = g.kind == gRecordList ? "cap" : "count";
        cap.role = kValue, cap.value = static_cast<intptr_t>(v);
        if (g.kind == gRecordList) {
          Argument& cnt = args_[static_cast<size_t>(i + 2)];
          cnt.kind = "&cnt", cnt.role = kCountOf, cnt.link = i;
          area(cnt, 4, false);
          a.link = i + 2;
        }
        break;
      }
      case gSizedRecords: {
        if (!integer(g.sizedBy, 0, kMaxBufferBytes / g.size, &v)) return false;
        a.role = kOutRecords;
        a.units = v;
        a.link = g.sizedBy;
        area(a, static_cast<size_t>(v) * static_cast<size_t>(g.size), true);
        break;
      }
      case gRecord:
      case gOutRecord: {
        std::vector<uint8_t> bytes;
        if (g.kind == gRecord) {
          if (!hex(i, &bytes)) return false;
          if (static_cast<int64_t>(bytes.size()) > g.size)
            return fail(i, std::to_string(bytes.size()) + " bytes for a record of " +
                               std::to_string(g.size));
        }
        a.role = g.kind == gRecord ? kReadArea : kOutRecords;
        a.units = 1;
        area(a, static_cast<size_t>(g.size), g.kind == gOutRecord);
        if (!bytes.empty()) std::memcpy(a.storage.data(), bytes.data(), bytes.size());
        break;
      }
      case gArray:
      case gLoneArray: {
        std::vector<uint8_t> bytes;
        if (!hex(i, &bytes)) return false;
        if (bytes.size() % static_cast<size_t>(g.size) != 0)
          return fail(i, std::to_string(bytes.size()) + " bytes are not whole records of " +
                             std::to_string(g.size));
        const int64_t records = static_cast<int64_t>(bytes.size()) / g.size;
        a.role = kReadArea;
        area(a, bytes.size(), false);
        if (!bytes.empty()) std::memcpy(a.storage.data(), bytes.data(), bytes.size());
        if (g.kind == gLoneArray) {
          loneRecords = records;
          break;
        }
        if (loneRecords >= 0 && loneRecords != records)
          return fail(i, "holds " + std::to_string(records) + " records, the array before it " +
                             std::to_string(loneRecords) + "; both need the same count");
        loneRecords = -1;
        Argument& count = args_[static_cast<size_t>(i + 1)];
        count.kind = "count", count.role = kValue, count.value = static_cast<intptr_t>(records);
        break;
      }
      case gBytes: {
        std::vector<uint8_t> bytes;
        if (!hex(i, &bytes)) return false;
        a.role = kReadArea;
        area(a, bytes.size(), false);
        if (!bytes.empty()) std::memcpy(a.storage.data(), bytes.data(), bytes.size());
        Argument& len = args_[static_cast<size_t>(i + 1)];
        len.kind = "len", len.role = kValue, len.value = static_cast<intptr_t>(bytes.size());
        break;
      }
    }
  }
  for (const Argument& a : args_) {
    const bool byValue = a.role == kValue || a.role == kLinkValue;
    words_.push_back(byValue ? a.value : reinterpret_cast<intptr_t>(a.storage.data()));
  }
  return true;
}

bool CCallArguments::needsLink() const {
  for (const Argument& a : args_)
    if (a.role == kLinkValue) return true;
  return false;
}

// Call it after a successful Build, since only then does words_ have an entry for each argument.
// It changes no storage, so the addresses in the other words stay valid.
void CCallArguments::SetLink(intptr_t handle) {
  for (size_t i = 0; i < args_.size(); ++i)
    if (args_[i].role == kLinkValue) args_[i].value = words_[i] = handle;
}

std::vector<OutputValue> CCallArguments::Outputs() const {
  std::vector<OutputValue> out;
  auto word = [](const Argument& a) {
    int32_t v;
    std::memcpy(&v, a.storage.data(), 4);
    return v;
  };
  auto overrun = [](const Argument& a, size_t used) {
    for (size_t k = 0; k < kGuardBytes; ++k)
      if (a.storage[used + k] != kGuardFill) return true;
    return false;
  };
  for (size_t i = 0; i < args_.size(); ++i) {
    const Argument& a = args_[i];
    OutputValue o;
    o.arg = static_cast<int>(i) + 1;
    o.kind = a.kind;
    switch (a.role) {
      case kOutInteger:
      case kCountOf:
        o.integer = word(a);
        break;
      case kOutByte:
        o.integer = a.storage[0];
        break;
      case kOutUnsigned:
        o.integer = static_cast<uint32_t>(word(a));
        break;
      case kOutShort: {
        uint16_t v;
        std::memcpy(&v, a.storage.data(), 2);
        o.integer = v;
        break;
      }
      case kOutHandle: {
        uintptr_t v;
        std::memcpy(&v, a.storage.data(), sizeof v);
        o.type = OutputValue::kHandle;
        o.integer = static_cast<int64_t>(v);
        break;
      }
      case kOutText: {
        const auto* text = reinterpret_cast<const TDCHAR*>(a.storage.data());
        const size_t units = static_cast<size_t>(a.units);
        o.type = OutputValue::kText;
        o.text = TerminatedToUtf8(text, units);
        size_t n = 0;
        while (n < units && text[n]) ++n;
        if (units > 0 && n == units) o.note = "no terminator within cap";
        if (overrun(a, units * sizeof(TDCHAR))) o.note = "the function wrote beyond cap";
        break;
      }
      case kOutRecords: {
        int64_t shown = a.units;
        o.type = OutputValue::kBytes;
        o.recordSize = a.size;
        if (a.link >= 0) {
          const int64_t said = word(args_[static_cast<size_t>(a.link)]);
          if (said < 0 || said > a.units)
            o.note = "the count says " + std::to_string(said) + ", the buffer holds " +
                     std::to_string(a.units);
          shown = said < 0 ? 0 : (said > a.units ? a.units : said);
        }
        o.bytes.assign(a.storage.begin(), a.storage.begin() + shown * a.size);
        if (overrun(a, static_cast<size_t>(a.units * a.size)))
          o.note = "the function wrote beyond the buffer";
        break;
      }
      default:
        continue;
    }
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace tdctl

#include "tools/tdhost/describe.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/hex.h"
#include "transport/frame.h"

namespace tdhost {

using td::RepOp;
using td::ReqOp;

namespace {

// Bytes of a record shown in the log; the rest is counted, not printed.
constexpr size_t kShownBytes = 32;
// Characters of a text shown in the log.
constexpr size_t kShownChars = 64;

// to_string takes the number as an integer, so 2 gives "a2"; appending the uint8_t itself would
// add a raw character.
std::string Arg(uint8_t k) { return "a" + std::to_string(k); }

// A 32-bit value as the calling function sees it: signed decimal.
std::string Value(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

// A result: 0 or a count in decimal, a failure as its hex code.
std::string Result(uint32_t v) {
  // The sign bit tells the two apart: 5 prints as "5", 0x80000001 as "0x80000001" instead of a
  // large decimal.
  if (static_cast<int32_t>(v) >= 0) return std::to_string(v);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The count is the full size even when the hex is cut: 40 bytes give "[40 bytes]", the first 32 in
// hex, then "...".
std::string Bytes(const uint8_t* data, size_t size) {
  std::string out = "[" + std::to_string(size) + " bytes]";
  if (size) out += " " + ToHex(data, std::min(size, kShownBytes));
  if (size > kShownBytes) out += "...";
  return out;
}

// A UTF-16 text in quotes, characters outside printable ASCII as \uXXXX.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kShownChars; ++i) {
    char16_t c = text[i];
    // Quotes and backslashes are escaped as well, so a quote inside the text cannot be taken for
    // its end.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
      out += esc;
    }
  }
  // The limit counts UTF-16 units of the text, not output characters; an escaped unit takes six of
  // those.
  if (text.size() > kShownChars) out += "...";
  return out + "\"";
}

// The text at `at` up to its terminator or `end`.
std::u16string TextAt(const uint8_t* p, size_t at, size_t end) {
  std::u16string text;
  // Takes whole units only, so an odd last byte before `end` is ignored. Units are little-endian:
  // 41 00 reads as "A".
  for (size_t i = at; i + 2 <= end; i += 2) {
    char16_t c = static_cast<char16_t>(p[i] | p[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

std::string DescribeRequest(const td::CommandRow& row, const DecodedRequest& r) {
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
  for (int i = 0; i < row.requestCount; ++i) {
    const td::ReqField& f = row.request[i];
    switch (f.op) {
      case ReqOp::kArg:
      case ReqOp::kByte:
        add(Arg(f.arg) + "=" + Value(r.value[f.arg]));
        break;
      case ReqOp::kDeref:
        add("*" + Arg(f.arg) + "=" + Value(r.value[f.arg]));
        break;
      case ReqOp::kRec:
      case ReqOp::kRecTimes:
        add(Arg(f.arg) + "=" + Bytes(r.data[f.arg].data(), r.data[f.arg].size()));
        break;
      case ReqOp::kText:
      case ReqOp::kTextField:
        add(Arg(f.arg) + "=" + Quoted(r.text[f.arg]));
        break;
      case ReqOp::kLength:
        add("L=" + std::to_string(r.length));
        break;
      // These fields add nothing to the line; a row made up of them alone ends as "no arguments".
      case ReqOp::kReserved:
      case ReqOp::kNumber:
        break;
    }
  }
  return out.empty() ? "no arguments" : out;
}

std::string DescribeReply(const td::CommandRow& row, const DecodedRequest& r,
                          const std::vector<uint8_t>& payload) {
  const uint8_t* p = payload.data();
  const size_t size = payload.size();
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
  // A row without reply fields answers with the result word alone.
  const td::RepField resultOnly{RepOp::kResult, 0, 0, 4};
  const td::RepField* fields = row.replyCount ? row.reply : &resultOnly;
  const int count = row.replyCount ? row.replyCount : 1;
  size_t at = 0;
  uint32_t records = 0;
  for (int i = 0; i < count; ++i) {
    const td::RepField& f = fields[i];
    uint64_t need = 4;
    if (f.op == RepOp::kSkip || f.op == RepOp::kBytes || f.op == RepOp::kCharsField) need = f.size;
    if (f.op == RepOp::kRecords) need = static_cast<uint64_t>(records) * f.size;
    if (f.op == RepOp::kTimes) need = SentCount(r, f.count) * f.size;
    if (f.op == RepOp::kTextPadded || f.op == RepOp::kTextCut) need = 0;
    if (at + need > size) {
      add("(short: " + std::to_string(size) + " bytes)");
      return out;
    }
    switch (f.op) {
      case RepOp::kResult:
        add("result=" + Result(td::LoadLe32(p + at)));
        break;
      case RepOp::kValue:
        add("*" + Arg(f.arg) + "=" + Value(td::LoadLe32(p + at)));
        break;
      case RepOp::kByte:
        add("*" + Arg(f.arg) + "=" + std::to_string(p[at]));
        break;
      case RepOp::kCount:
        records = td::LoadLe32(p + at);
        add("*" + Arg(f.arg) + "=" + std::to_string(records));
        break;
      case RepOp::kBytes:
      case RepOp::kRecords:
        add(Arg(f.arg) + "=" + Bytes(p + at, static_cast<size_t>(need)));
        break;
      case RepOp::kTimes:
        add(Arg(f.arg) + "=" +
            (f.size == 2 ? Quoted(TextAt(p, at, at + need))
                         : Bytes(p + at, static_cast<size_t>(need))));
        break;
      case RepOp::kCharsField:
        add(Arg(f.arg) + "=" + Quoted(TextAt(p, at, at + need)));
        break;
      case RepOp::kTextPadded:
      case RepOp::kTextCut: {
        std::u16string text = TextAt(p, at, size);
        need = std::min<uint64_t>(size - at, 2 * text.size() + 2);
        add(Arg(f.arg) + "=" + Quoted(text));
        break;
      }
      case RepOp::kSkip:
        break;
    }
    at += static_cast<size_t>(need);
  }
  if (at < size) add("(" + std::to_string(size - at) + " bytes more)");
  return out;
}

}  // namespace tdhost

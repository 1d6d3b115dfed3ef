/*
 * Turns the item text of an export's row into a plan and runs the call by that plan. Make maps the
 * arguments to steps, CheckInput tests one value against the step that would take it, and Call
 * lays out the argument words, makes the call and turns the filled storage into JSON. Make must
 * have succeeded before the other two are used, and Call takes its values as already checked. Call
 * does not change the plan; the storage it passes to the export is its own.
 */
#include "tools/tdgate/calls.h"

#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/text.h"
#include "tdapi/tdapi.h"

namespace tdgate {

namespace {

// The longest argument list of a twin: the handle and eight items.
constexpr size_t kMaxWords = 9;

// "i32, buf<16>, cap, &cnt" gives four items. Only leading spaces are dropped, so "&i32 in/out"
// keeps its inner one. Blank items are left out, and an empty text gives no items.
std::vector<std::string> Items(const char* text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const size_t first = item.find_first_not_of(' ');
    if (first != std::string::npos) out.push_back(item.substr(first));
  }
  return out;
}

// "buf<16>" → ("buf", 16); "i32" → ("i32", 0).
std::string Kind(const std::string& item, int32_t* size) {
  *size = 0;
  const size_t open = item.find('<');
  if (open == std::string::npos) return item;
  *size = std::atoi(item.c_str() + open + 1);
  return item.substr(0, open);
}

const char kHex[] = "0123456789abcdef";

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// Fills exactly `limit` bytes, with zeros after the given ones: "0A" with a limit of 4 gives 0a 00
// 00 00. An odd number of digits, or too many, is refused before anything is written; after a bad
// digit the contents are only partly filled.
bool FromHex(const std::string& text, size_t limit, std::vector<uint8_t>* bytes) {
  if (text.size() % 2 || text.size() / 2 > limit) return false;
  bytes->assign(limit, 0);
  for (size_t i = 0; i < text.size(); i += 2) {
    const char* hi = std::strchr(kHex, std::tolower(static_cast<unsigned char>(text[i])));
    const char* lo = std::strchr(kHex, std::tolower(static_cast<unsigned char>(text[i + 1])));
    // strchr also finds the terminator, so a zero character in the text yields a pointer to it;
    // the last two tests refuse that case.
    if (!hi || !lo || !*hi || !*lo) return false;
    (*bytes)[i / 2] = static_cast<uint8_t>((hi - kHex) << 4 | (lo - kHex));
  }
  return true;
}

}  // namespace

bool CCallPlan::Make(const GateRow& row, int32_t capacity, std::string* error) {
  // Only the address is kept, so the row must outlive the plan.
  row_ = &row;
  capacity_ = capacity;
  args_.clear();
  inputs_ = 0;
  const std::vector<std::string> items = Items(row.items);
  for (size_t i = 0; i < items.size(); ++i) {
    int32_t size = 0;
    const std::string kind = Kind(items[i], &size);
    const std::string next = i + 1 < items.size() ? items[i + 1] : "";
    const std::string after = i + 2 < items.size() ? items[i + 2] : "";
    // Starts as a plain number with the range 0 to 0, which is why u8 has to set only the upper
    // end.
    Arg a{kNumberIn, size, 0, 0, true};
    if (kind == "i32") {
      a.lo = std::numeric_limits<int32_t>::min();
      a.hi = std::numeric_limits<int32_t>::max();
    } else if (kind == "u8") {
      a.hi = 255;
    } else if (kind == "text") {
      a.step = kTextIn;
    } else if (kind == "rec") {
      a.step = kRecordIn;
    } else if (kind == "&i32 in") {
      a.step = kNumberInRef;
    } else if (kind == "&i32 in/out") {
      a.step = kNumberInOut;
    } else if (kind == "&i32" || kind == "&u32" || kind == "&u16" || kind == "&u8") {
      a.step = kNumberOut;
      a.size = kind == "&u8" ? 1 : kind == "&u16" ? 2 : 4;
      a.isSigned = kind == "&i32";
    } else if (kind == "&rec") {
      a.step = kRecordOut;
    } else if (kind == "tbuf" && next == "cap") {
      // The plan itself supplies the capacity word, so the "cap" item is passed over and takes no
      // configured value.
      a.step = kTextOut;
      ++i;
    } else if (kind == "buf" && next == "cap" && after == "&cnt") {
      // A "buf" counts only with both of its followers, which are passed over together; without
      // them it ends in the refusal below.
      a.step = kRecordsOut;
      i += 2;
    } else {
      *error = std::string(row.name) + " takes " + row.items + ": an item cannot give its " +
               items[i] + " argument";
      return false;
    }
    // Relies on the order of Step: the steps up to kNumberInOut take a value, those after it only
    // give output. CheckInput and Call compare in the same way, so a new step must go on the right
    // side.
    if (a.step <= kNumberInOut) ++inputs_;
    args_.push_back(a);
  }
  return true;
}

bool CCallPlan::CheckInput(size_t index, const Value& value, std::string* error) const {
  size_t n = 0;
  // `index` counts inputs, not arguments: for "&i32, u8, text" input 0 is the u8 and input 1 the
  // text. An index past the last input leaves the loop and gets the error at the end.
  for (const Arg& a : args_) {
    if (a.step > kNumberInOut) continue;
    if (n++ != index) continue;
    if (a.step == kTextIn || a.step == kRecordIn) {
      if (!value.isText) {
        *error = a.step == kTextIn ? "a text is expected" : "a record as hex text is expected";
        return false;
      }
      // The decoded bytes are thrown away; only whether the text can be decoded matters here. Call
      // decodes it again.
      std::vector<uint8_t> bytes;
      if (a.step == kRecordIn && !FromHex(value.text, static_cast<size_t>(a.size), &bytes)) {
        *error = "a record of at most " + std::to_string(a.size) + " bytes in hex is expected";
        return false;
      }
      return true;
    }
    if (value.isText) {
      *error = "a number is expected";
      return false;
    }
    // Make sets lo and hi for plain numbers only; a number passed by address may take the whole
    // int32_t range.
    const int64_t lo = a.step == kNumberIn ? a.lo : std::numeric_limits<int32_t>::min();
    const int64_t hi = a.step == kNumberIn ? a.hi : std::numeric_limits<int32_t>::max();
    if (value.number < lo || value.number > hi) {
      *error = std::to_string(value.number) + " is outside " + std::to_string(lo) + " to " +
               std::to_string(hi);
      return false;
    }
    return true;
  }
  *error = "the call takes " + std::to_string(inputs_) + " values";
  return false;
}

int32_t CCallPlan::Call(void* link, const std::vector<Value>& values, std::string* json) const {
  intptr_t words[kMaxWords] = {reinterpret_cast<intptr_t>(link)};
  size_t w = 1;
  size_t in = 0;
  // Storage the words point into, alive for the call.
  std::vector<td::tdstring> texts;
  std::vector<std::vector<uint8_t>> areas;
  // Sized before any address is taken and not resized afterwards, as the words point at its
  // elements. It is indexed by argument, so most places may stay unused.
  std::vector<int32_t> counts(args_.size() + 1, 0);
  // Room for the worst case up front: if `texts` grew, its strings would move, and the characters
  // of a short string stored inside the object would move with it, leaving earlier words dangling.
  texts.reserve(args_.size());
  areas.reserve(args_.size());
  for (size_t i = 0; i < args_.size(); ++i) {
    const Arg& a = args_[i];
    switch (a.step) {
      case kNumberIn:
        words[w++] = static_cast<intptr_t>(values[in++].number);
        break;
      case kTextIn:
        // Texts of the configuration and of write requests were checked
        // to be UTF-8 when they were read.
        texts.emplace_back();
        td::platform::Utf8ToWide(values[in++].text, &texts.back());
        words[w++] = reinterpret_cast<intptr_t>(texts.back().c_str());
        break;
      case kRecordIn:
        areas.emplace_back();
        FromHex(values[in++].text, static_cast<size_t>(a.size), &areas.back());
        words[w++] = reinterpret_cast<intptr_t>(areas.back().data());
        break;
      case kNumberInRef:
      case kNumberInOut:
        counts[i] = static_cast<int32_t>(values[in++].number);
        words[w++] = reinterpret_cast<intptr_t>(&counts[i]);
        break;
      case kNumberOut:
      case kRecordOut:
        // Eight zeroed bytes do for a number of any width here; only the first `size` of them are
        // read back.
        areas.emplace_back(a.step == kNumberOut ? 8 : static_cast<size_t>(a.size), 0);
        words[w++] = reinterpret_cast<intptr_t>(areas.back().data());
        break;
      case kTextOut:
        // One character more than the export is told of, so a zero follows even a text that fills
        // the capacity: 256 gives room for 257.
        areas.emplace_back((static_cast<size_t>(capacity_) + 1) * sizeof(char16_t), 0);
        words[w++] = reinterpret_cast<intptr_t>(areas.back().data());
        words[w++] = capacity_;
        break;
      case kRecordsOut:
        areas.emplace_back(static_cast<size_t>(capacity_) * static_cast<size_t>(a.size), 0);
        words[w++] = reinterpret_cast<intptr_t>(areas.back().data());
        words[w++] = capacity_;
        words[w++] = reinterpret_cast<intptr_t>(&counts[i]);
        break;
    }
  }
  const int32_t result = row_->call(words);
  // On any other result *json stays as it was.
  if (result != TD_S_OK) return result;

  std::vector<std::string> outputs;
  // Walks `areas` in the order the first pass filled it. An input record took an area too and must
  // be stepped over, or the outputs after it would read the wrong bytes. In/out numbers are in
  // `counts` and take no area.
  size_t area = 0;
  for (size_t i = 0; i < args_.size(); ++i) {
    const Arg& a = args_[i];
    if (a.step == kRecordIn) ++area;
    if (a.step == kNumberInOut) outputs.push_back(std::to_string(counts[i]));
    if (a.step < kNumberOut) continue;
    const std::vector<uint8_t>& bytes = areas[area++];
    if (a.step == kNumberOut) {
      uint32_t raw = 0;
      // A narrow number fills the first bytes of the zeroed `raw`, which are its low ones on a
      // little-endian machine.
      std::memcpy(&raw, bytes.data(), static_cast<size_t>(a.size));
      outputs.push_back(a.isSigned ? std::to_string(static_cast<int32_t>(raw))
                                   : std::to_string(raw));
    } else if (a.step == kRecordOut) {
      outputs.push_back("\"" + Hex(bytes.data(), bytes.size()) + "\"");
    } else if (a.step == kTextOut) {
      // Half a surrogate pair becomes U+FFFD: a published value is UTF-8.
      const td::tdchar* text = reinterpret_cast<const td::tdchar*>(bytes.data());
      size_t n = 0;
      while (n < static_cast<size_t>(capacity_) && text[n]) ++n;
      outputs.push_back(JsonText(td::platform::WideToUtf8(text, n)));
    } else {
      // Never more records than the room given, whatever the count says.
      int32_t n = counts[i] < 0 ? 0 : counts[i] > capacity_ ? capacity_ : counts[i];
      const size_t size = static_cast<size_t>(a.size);
      // One-byte records are joined into a single hex text: the bytes 1, 2 and 3 give "010203" and
      // not a list of three.
      if (size == 1) {
        outputs.push_back("\"" + Hex(bytes.data(), static_cast<size_t>(n)) + "\"");
        continue;
      }
      std::string list = "[";
      for (int32_t r = 0; r < n; ++r)
        list += (r ? ",\"" : "\"") + Hex(bytes.data() + size * r, size) + "\"";
      outputs.push_back(list + "]");
    }
  }
  if (outputs.empty()) {
    *json = "null";
  } else if (outputs.size() == 1) {
    *json = outputs[0];
  } else {
    *json = "[";
    for (size_t i = 0; i < outputs.size(); ++i) *json += (i ? "," : "") + outputs[i];
    *json += "]";
  }
  return result;
}

}  // namespace tdgate

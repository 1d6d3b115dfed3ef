#include "tools/tdctl/report.h"

#include <cstdio>

#include "platform/terminal.h"

#include "tools/common/hex.h"
#include "tools/tdctl/parse.h"
#include "tools/tdctl/words.h"

namespace tdctl {

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintJson(const CJsonObject& object) { PrintLine(object.str()); }

void PrintReason(const std::string& reason) {
  std::fprintf(stderr, "tdctl: %s\n", reason.c_str());
  std::fflush(stderr);
}

CJsonObject JsonOutcome(const Options& options, bool ok, int64_t result,
                        const std::string& resultName) {
  CJsonObject object;
  object.Text("command", options.command)
      .Flag("ok", ok)
      .Number("result", result)
      .Text("resultName", resultName);
  return object;
}

CJsonObject JsonOutcome(const Options& options, bool ok, int32_t result) {
  return JsonOutcome(options, ok, static_cast<int64_t>(result), ResultName(result));
}

int Refuse(const Options& options, const Trouble& trouble) {
  PrintReason(trouble.reason);
  if (options.json)
    PrintJson(JsonOutcome(options, false, trouble.result).Text("error", trouble.reason));
  return trouble.exitCode;
}

int Refuse(const Options& options, int exitCode, const std::string& reason) {
  Trouble trouble;
  trouble.reason = reason;
  trouble.exitCode = exitCode;
  trouble.result = exitCode == kExitUsage ? TD_E_INVALIDARG : TD_E_FAIL;
  return Refuse(options, trouble);
}

void EndInterruptedLine() {
  if (td::platform::StdoutIsTerminal()) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  } else if (td::platform::StderrIsTerminal()) {
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
}

namespace {

std::string HandleHex(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// The records as a hex dump under the output's line, indented below it.
std::string RecordsText(const OutputValue& o) {
  // A record size of zero or less counts as 1, which keeps the division defined. With 10 bytes and
  // a size of 4 the line says 2 records of 4 bytes, while HexDump is still given all 10 bytes.
  const size_t size = static_cast<size_t>(o.recordSize > 0 ? o.recordSize : 1);
  const size_t records = o.bytes.size() / size;
  std::string text = std::to_string(records) + (records == 1 ? " record" : " records") + " of " +
                     std::to_string(size) + (size == 1 ? " byte" : " bytes");
  std::string dump = HexDump(o.bytes.data(), o.bytes.size(), "      ");
  if (!dump.empty()) dump.pop_back();  // the caller ends the last line
  return dump.empty() ? text : text + "\n" + dump;
}

// A 16-bit output is a transport status where the function gives one.
bool IsStatus(const OutputValue& o) {
  // The range is tested before the cast, since a wider value would otherwise fold onto a status:
  // 0x10005 would be looked up as 5.
  return o.kind == "&u16" && o.integer >= 0 && o.integer <= 0xFFFF &&
         *StatusName(static_cast<uint16_t>(o.integer));
}

}  // namespace

std::string OutputText(const OutputValue& o) {
  std::string text = "a" + std::to_string(o.arg) + " " + o.kind + " = ";
  switch (o.type) {
    case OutputValue::kInteger:
      text += std::to_string(o.integer);
      // A named status gets its words in place of the hex form, and a count stays plain decimal.
      // For the rest the cast keeps the low 32 bits, so -1 is followed by the hex of 0xFFFFFFFF.
      if (IsStatus(o))
        text += " " + NamedStatusWords(static_cast<uint16_t>(o.integer));
      else if (o.kind != "&cnt")
        text += " (" + Hex32(static_cast<uint32_t>(o.integer)) + ")";
      break;
    case OutputValue::kText:
      text += JsonString(o.text);
      break;
    case OutputValue::kHandle:
      // What the handle points at is the library's; a person needs to know
      // whether there is one.
      text += o.integer ? "a connection handle (closed when tdctl ends)" : "no handle (null)";
      break;
    case OutputValue::kBytes:
      text += RecordsText(o);
      break;
  }
  if (!o.note.empty()) text += " [" + o.note + "]";
  return text;
}

std::string OutputJson(const OutputValue& o) {
  CJsonObject object;
  object.Number("arg", o.arg).Text("kind", o.kind);
  switch (o.type) {
    case OutputValue::kInteger:
      object.Number("value", o.integer);
      if (IsStatus(o))
        object.Text("statusName", StatusName(static_cast<uint16_t>(o.integer)))
            .Text("statusText", StatusWords(static_cast<uint16_t>(o.integer)));
      break;
    case OutputValue::kText:
      object.Text("text", o.text);
      break;
    case OutputValue::kHandle:
      object.Text("handle", "0x" + HandleHex(o.integer));
      break;
    case OutputValue::kBytes: {
      const size_t size = static_cast<size_t>(o.recordSize > 0 ? o.recordSize : 1);
      std::vector<std::string> records;
      for (size_t at = 0; at + size <= o.bytes.size(); at += size)
        records.push_back(JsonString(tdtool::ToHex(o.bytes.data() + at, size)));
      object.Number("recordSize", static_cast<int64_t>(size)).Raw("records", JsonArray(records));
      break;
    }
  }
  if (!o.note.empty()) object.Text("note", o.note);
  return object.str();
}

}  // namespace tdctl

// Writes the command table (connection/commands.h) as JSON on standard
// output: one object per command code, its request and reply fields in the
// table's own terms. tools/gen/wireshark.py turns it into the dissector's
// rows, so the dissector reads the same rows the marshalling does.
#include <cstdio>

#include "connection/commands.h"

namespace {

const char* Name(td::ReqOp op) {
  switch (op) {
    case td::ReqOp::kArg:
      return "arg";
    case td::ReqOp::kByte:
      return "byte";
    case td::ReqOp::kDeref:
      return "deref";
    case td::ReqOp::kReserved:
      return "reserved";
    case td::ReqOp::kNumber:
      return "number";
    case td::ReqOp::kRec:
      return "rec";
    case td::ReqOp::kRecTimes:
      return "rec_times";
    case td::ReqOp::kLength:
      return "length";
    case td::ReqOp::kText:
      return "text";
    case td::ReqOp::kTextField:
      return "text_field";
  }
  return "?";
}

const char* Name(td::RepOp op) {
  switch (op) {
    case td::RepOp::kResult:
      return "result";
    case td::RepOp::kValue:
      return "value";
    case td::RepOp::kByte:
      return "byte";
    case td::RepOp::kSkip:
      return "skip";
    case td::RepOp::kBytes:
      return "bytes";
    case td::RepOp::kCount:
      return "count";
    case td::RepOp::kRecords:
      return "records";
    case td::RepOp::kTimes:
      return "times";
    case td::RepOp::kCharsField:
      return "chars_field";
    case td::RepOp::kTextPadded:
      return "text_padded";
    case td::RepOp::kTextCut:
      return "text_cut";
  }
  return "?";
}

// One field as [op, arg, count, size].
template <class F>
void Field(const F& f, bool first) {
  std::printf("%s[\"%s\", %u, %u, %u]", first ? "" : ", ", Name(f.op), unsigned{f.arg},
              unsigned{f.count}, unsigned{f.size});
}

}  // namespace

int main() {
  std::printf("[\n");
  for (size_t i = 0; i < td::kCommandCount; ++i) {
    const td::CommandRow& row = td::kCommandRows[i];
    std::printf("  {\"code\": %u, \"request\": [", unsigned{row.code});
    for (int j = 0; j < row.requestCount; ++j) Field(row.request[j], j == 0);
    std::printf("], \"reply\": [");
    for (int j = 0; j < row.replyCount; ++j) Field(row.reply[j], j == 0);
    std::printf("]}%s\n", i + 1 < td::kCommandCount ? "," : "");
  }
  std::printf("]\n");
  return 0;
}

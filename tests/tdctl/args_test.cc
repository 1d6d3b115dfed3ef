// Arguments built from the export table's rows: what the command line must
// hold, the words an export receives, and the outputs read back after it.
#include <gtest/gtest.h>

#include <cstring>

#include "tdapi/tdapi.h"
#include "tools/tdctl/args.h"
#include "tools/tdctl/rows.h"

namespace tdctl {
namespace {

// A missing ordinal is recorded as a failure, and the empty row returned in its place lets the
// test go on without dereferencing null.
const td::CatalogueRow& Row(int32_t ordinal) {
  const td::CatalogueRow* row = RowByOrdinal(ordinal);
  EXPECT_NE(row, nullptr) << "ordinal " << ordinal;
  static const td::CatalogueRow kNone{};
  return row ? *row : kNone;
}

// Valid only for an argument whose word is an address; a value passed in the word itself would be
// taken for a pointer.
template <class T>
T* At(const CCallArguments& call, int index) {
  return reinterpret_cast<T*>(call.words()[index]);
}

// Plays the export's part by storing 32 bits through the pointer it would have received.
void Put32(const CCallArguments& call, int index, int32_t value) {
  std::memcpy(At<uint8_t>(call, index), &value, 4);
}

TEST(CallArguments, IntegersTakeDecimalHexAndBitPatterns) {
  CCallArguments call;
  std::string error;
  ASSERT_TRUE(call.Build(Row(9), {"0x10", "0xFFFFFFFF"}, &error)) << error;
  ASSERT_EQ(call.count(), 2);
  EXPECT_EQ(call.words()[0], 16);
  // 0xFFFFFFFF is accepted as a bit pattern, and only the low 32 bits are compared, so the test
  // does not fix the word's upper half.
  EXPECT_EQ(static_cast<int32_t>(call.words()[1]), -1);
  // The same object is built a second time, so the new words must replace those of the first
  // build.
  ASSERT_TRUE(call.Build(Row(9), {"-2147483648", "+7"}, &error)) << error;
  EXPECT_EQ(static_cast<int32_t>(call.words()[0]), INT32_MIN);
  EXPECT_EQ(call.words()[1], 7);
  EXPECT_TRUE(call.Outputs().empty());
}

TEST(CallArguments, OutputIntegerIsReadBack) {
  CCallArguments call;
  std::string error;
  ASSERT_TRUE(call.Build(Row(10), {"3"}, &error)) << error;
  ASSERT_EQ(call.count(), 2);
  EXPECT_EQ(call.words()[0], 3);
  EXPECT_EQ(*At<int32_t>(call, 1), 0) << "outputs start zeroed";
  Put32(call, 1, -42);
  const auto out = call.Outputs();
  ASSERT_EQ(out.size(), 1u);
  // Arguments are numbered from 1 and words from 0, so word 1 is reported as argument 2.
  EXPECT_EQ(out[0].arg, 2);
  EXPECT_EQ(out[0].kind, "&i32");
  EXPECT_EQ(out[0].type, OutputValue::kInteger);
  EXPECT_EQ(out[0].integer, -42);
}

TEST(CallArguments, ByteValueKeepsItsLowByte) {
  CCallArguments call;
  std::string error;
  ASSERT_TRUE(call.Build(Row(23), {"1", "-1"}, &error)) << error;
  // -1 must arrive as 255: the byte is not sign-extended over the whole word.
  EXPECT_EQ(call.words()[1], 0xFF);
  ASSERT_TRUE(call.Build(Row(22), {"1"}, &error)) << error;
  *At<uint8_t>(call, 1) = 0xAB;
  ASSERT_EQ(call.Outputs().size(), 1u);
  EXPECT_EQ(call.Outputs()[0].integer, 0xAB);
}

TEST(CallArguments, TextBecomesTerminatedUtf16) {
  CCallArguments call;
  std::string error;
  // The bytes C3 BC make one unit, 0xFC. U+1D11E needs a surrogate pair: less 0x10000 it is
  // 0xD11E, whose upper ten bits 0x34 give 0xD834 and lower ten 0x11E give 0xDD1E.
  ASSERT_TRUE(call.Build(Row(35), {"a\xC3\xBC\xF0\x9D\x84\x9E"}, &error))
      << error;  // a, ü, U+1D11E
  const TDCHAR* text = At<TDCHAR>(call, 0);
  EXPECT_EQ(text[0], TDCHAR('a'));
  EXPECT_EQ(text[1], TDCHAR(0xFC));
  EXPECT_EQ(text[2], TDCHAR(0xD834));
  EXPECT_EQ(text[3], TDCHAR(0xDD1E));
  EXPECT_EQ(text[4], TDCHAR(0));
}

TEST(CallArguments, TextOutputIsBoundedByCap) {
  struct Case {
    const char* name;
    std::vector<TDCHAR> written;  // what the function writes from the start
    const char* text;
    const char* note;  // part of the note, "" for none
  };
  const Case cases[] = {
      {"terminated", {'a', 'b', 'c', 0}, "abc", ""},
      {"empty", {0}, "", ""},
      {"fills cap without terminator", {'w', 'x', 'y', 'z'}, "wxyz", "no terminator"},
      {"writes beyond cap", {'1', '2', '3', '4', '5', 0}, "1234", "beyond cap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCallArguments call;
    std::string error;
    ASSERT_TRUE(call.Build(Row(36), {"4"}, &error)) << error;
    EXPECT_EQ(call.words()[1], 4);
    // The last case stores six units although the capacity is 4, so the storage behind the word
    // must be larger than the capacity passed to the export.
    std::memcpy(At<TDCHAR>(call, 0), c.written.data(), c.written.size() * sizeof(TDCHAR));
    const auto out = call.Outputs();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, OutputValue::kText);
    // The text is cut at the capacity even when more was written: "12345" is shown as "1234", with
    // a note.
    EXPECT_EQ(out[0].text, c.text);
    if (*c.note) {
      EXPECT_NE(out[0].note.find(c.note), std::string::npos) << out[0].note;
    } else {
      EXPECT_EQ(out[0].note, "");
    }
  }
}

TEST(CallArguments, RecordListShowsNoMoreThanTheBufferHolds) {
  struct Case {
    int32_t count;  // what the function stores through &cnt
    size_t shown;   // records printed
    bool noted;
  };
  // With room for three records, a stored count of 9 is cut to 3 and one of -1 to 0, both with a
  // note; a count of exactly 3 is in order.
  const Case cases[] = {{2, 2, false}, {3, 3, false}, {0, 0, false}, {9, 3, true}, {-1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CCallArguments call;
    std::string error;
    // Two tokens make four words: the capacity token sizes the buffer and fills word 2, and the
    // count's storage is supplied by the builder.
    ASSERT_TRUE(call.Build(Row(5), {"7", "3"}, &error)) << error;  // i32, buf<4>+cap+&cnt
    ASSERT_EQ(call.count(), 4);
    EXPECT_EQ(call.words()[2], 3);
    // Bytes 1 to 12 fill the three records, so the last byte shown equals the number of bytes
    // shown: two records end in 8.
    for (int k = 0; k < 12; ++k) At<uint8_t>(call, 1)[k] = static_cast<uint8_t>(k + 1);
    Put32(call, 3, c.count);
    const auto out = call.Outputs();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, "buf<4>");
    EXPECT_EQ(out[0].type, OutputValue::kBytes);
    EXPECT_EQ(out[0].recordSize, 4);
    ASSERT_EQ(out[0].bytes.size(), c.shown * 4);
    if (c.shown) {
      EXPECT_EQ(out[0].bytes.back(), c.shown * 4);
    }
    EXPECT_EQ(!out[0].note.empty(), c.noted) << out[0].note;
    EXPECT_EQ(out[1].kind, "&cnt");
    EXPECT_EQ(out[1].integer, c.count);
  }
}

TEST(CallArguments, RecordsFilledByCountAndBySizeArgument) {
  CCallArguments call;
  std::string error;
  ASSERT_TRUE(call.Build(Row(8), {"2"}, &error)) << error;  // buf<268>+count
  EXPECT_EQ(call.words()[1], 2);
  ASSERT_EQ(call.Outputs().size(), 1u);
  // Without a stored count, all the requested records are shown: 2 * 268 = 536 bytes.
  EXPECT_EQ(call.Outputs()[0].bytes.size(), 536u);

  // &i32 in/out, buf<4>, &i32 in/out, u8: the second integer sizes the buffer
  // on entry and counts the records written on return.
  ASSERT_TRUE(call.Build(Row(352), {"7", "3", "1"}, &error)) << error;
  ASSERT_EQ(call.count(), 4);
  EXPECT_EQ(*At<int32_t>(call, 0), 7);
  EXPECT_EQ(*At<int32_t>(call, 2), 3);
  EXPECT_EQ(call.words()[3], 1);
  // The second integer went in as 3 and comes back as 2, so only 2 * 4 = 8 bytes of the buffer
  // count as written.
  Put32(call, 2, 2);
  const auto out = call.Outputs();
  // An in/out integer takes a token and is also an output, which makes three outputs here with the
  // buffer.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].kind, "buf<4>");
  EXPECT_EQ(out[1].bytes.size(), 8u);
  EXPECT_EQ(out[2].integer, 2);
}

TEST(CallArguments, RecordsArraysAndBytesComeAsHex) {
  CCallArguments call;
  std::string error;
  ASSERT_TRUE(call.Build(Row(1), {"1", "0a0b"}, &error)) << error;  // i32, rec<16>
  const uint8_t* record = At<uint8_t>(call, 1);
  EXPECT_EQ(record[0], 0x0a);
  EXPECT_EQ(record[1], 0x0b);
  // A record given with fewer bytes than its size is filled up with zeros; one with too many is
  // refused, as the bad command lines below show.
  for (int k = 2; k < 16; ++k) EXPECT_EQ(record[k], 0) << k;

  // A 0x prefix and colons between the bytes are accepted, and the length word comes from the
  // bytes, not from a token.
  ASSERT_TRUE(call.Build(Row(306), {"0x0a:0b:0c"}, &error)) << error;  // bytes+len, &i32
  EXPECT_EQ(call.words()[1], 3);
  EXPECT_EQ(At<uint8_t>(call, 0)[2], 0x0c);

  // arr<4>, arr<4>+count, i32, i32, i32: count from the records.
  ASSERT_TRUE(call.Build(Row(300), {"0100000002000000", "0300000004000000", "5", "6", "7"}, &error))
      << error;
  // Eight bytes in records of 4 give a count of 2, which both arrays must share.
  EXPECT_EQ(call.words()[2], 2);
  EXPECT_EQ(At<int32_t>(call, 1)[1], 4);

  ASSERT_TRUE(call.Build(Row(2), {"4"}, &error)) << error;  // i32, &rec<16>
  // Writing the last of the 16 bytes shows that the whole record is there and is read back.
  At<uint8_t>(call, 1)[15] = 0xEE;
  ASSERT_EQ(call.Outputs().size(), 1u);
  EXPECT_EQ(call.Outputs()[0].bytes.size(), 16u);
  EXPECT_EQ(call.Outputs()[0].bytes[15], 0xEE);
}

TEST(CallArguments, BadCommandLinesSayWhatTheRowExpects) {
  struct Case {
    int32_t ordinal;
    std::vector<std::string> tokens;
    const char* reason;  // part of the one-line reason
  };
  // Several cases sit just past a limit: 4294967296 is 2 to the 32nd, 256 is one more than a byte
  // holds, and 17 bytes are one too many for a record of 16. C0 80 is an overlong form of the zero
  // character, which UTF-8 forbids.
  const Case cases[] = {
      {10, {}, "Api10 (ordinal 10: i32, &i32) takes 1 argument (a1 (i32)), got 0"},
      {10, {"1", "2"}, "takes 1 argument (a1 (i32)), got 2"},
      {41, {"1"}, "takes 0 arguments, got 1"},
      {5, {"1"}, "a2 (cap: records of 4 bytes)"},
      {9, {"x", "1"}, "a1 (i32): 'x' is not an integer"},
      {9, {"4294967296", "1"}, "a1 (i32): '4294967296' is not an integer"},
      {9, {"1", "0x"}, "a2 (i32): '0x' is not an integer"},
      {23, {"1", "256"}, "a2 (u8)"},
      {36, {"-1"}, "a1 (tbuf): '-1' is not an integer from 0"},
      {5, {"1", "999999999"}, "a2 (buf<4>)"},
      {1, {"1", "000102030405060708090a0b0c0d0e0f10"}, "17 bytes for a record of 16"},
      {1, {"1", "abc"}, "not hex bytes"},
      {61, {"1", "00"}, "not whole records of 48"},
      {300, {"01000000", "0100000002000000", "5", "6", "7"}, "the same count"},
      {35, {"\xFF"}, "not UTF-8"},
      {35, {"\xC0\x80"}, "not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinal);
    CCallArguments call;
    std::string error;
    EXPECT_FALSE(call.Build(Row(c.ordinal), c.tokens, &error));
    // Only a part of the message is compared, so its other wording may change without breaking the
    // cases.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

// A valid token for each input of any row, so that every row of the table
// can be built.
std::string SampleToken(const td::RowArg& arg) {
  // One byte is enough for a record, since the rest is zero-filled, but an array needs whole
  // records: size 4 gives eight zero digits. The default "2" serves integers and capacities alike.
  switch (arg.kind) {
    case td::kText:
      return "t";
    case td::kRec:
      return "01";
    case td::kArr:
      return std::string(static_cast<size_t>(arg.size) * 2, '0');
    case td::kBytes:
      return "0102";
    default:
      return "2";
  }
}

TEST(CallArguments, HandlesAreSuppliedAndUnsignedOutputsStayUnsigned) {
  CCallArguments call;
  std::string error;
  // The handle takes no token: the row has three arguments, yet only the i32 is given.
  ASSERT_TRUE(call.Build(Row(1010), {"3"}, &error)) << error;  // link, i32, &i32
  ASSERT_TRUE(call.needsLink());
  // The handle is put into word 0 after the build, and the command line's value stays in word 1.
  call.SetLink(0x1234);
  EXPECT_EQ(call.words()[0], 0x1234);
  EXPECT_EQ(call.words()[1], 3);

  ASSERT_TRUE(call.Build(Row(406), {"127.0.0.1", "500"}, &error))
      << error;  // text, i32, &u32, &u16
  EXPECT_FALSE(call.needsLink());
  // All 32 bits set must read as 4294967295 through a &u32, where a signed output would give -1.
  Put32(call, 2, -1);
  *At<uint16_t>(call, 3) = 0xB000;
  auto out = call.Outputs();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].integer, 4294967295LL);
  // 0xB000 has the top bit of its 16 set, so a signed reading would come out negative.
  EXPECT_EQ(out[1].integer, 0xB000);

  // A &link is an output, so this row asks for no handle and gets its two tokens for the text and
  // the i32.
  ASSERT_TRUE(call.Build(Row(1901), {"127.0.0.1", "100"}, &error)) << error;  // text, &link, i32
  *At<void*>(call, 1) = reinterpret_cast<void*>(0x5000);
  out = call.Outputs();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, OutputValue::kHandle);
  EXPECT_EQ(out[0].integer, 0x5000);

  std::vector<CommandLineInput> inputs;
  // A row that takes a function is refused while its inputs are listed, before any token is looked
  // at.
  EXPECT_FALSE(RowInputs(Row(411), &inputs, &error));  // fn<retrying>
  EXPECT_NE(error.find("cannot be given on the command line"), std::string::npos) << error;
}

TEST(CallArguments, EveryRowThatCanBeGivenBuildsOneWordPerArgument) {
  std::vector<td::CatalogueRow> rows(std::begin(td::kExportRows), std::end(td::kExportRows));
  rows.insert(rows.end(), TwinRows().begin(), TwinRows().end());
  int built = 0;
  for (const td::CatalogueRow& row : rows) {
    SCOPED_TRACE(row.ordinal);
    std::vector<CommandLineInput> inputs;
    std::string error;
    // A row may be skipped only for this one reason; any other refusal fails the test.
    if (!RowInputs(row, &inputs, &error)) {
      EXPECT_NE(error.find("cannot be given on the command line"), std::string::npos) << error;
      continue;
    }
    std::vector<std::string> tokens;
    // Inputs name their argument from 1, hence the step back to index the row.
    for (const CommandLineInput& in : inputs) tokens.push_back(SampleToken(row.args[in.arg - 1]));
    CCallArguments call;
    ASSERT_TRUE(call.Build(row, tokens, &error)) << error;
    ASSERT_EQ(call.count(), row.argc);
    for (int i = 0; i < row.argc; ++i) {
      const td::ArgKind k = row.args[i].kind;
      const bool byValue = k == td::kI32 || k == td::kU8 || k == td::kIPtr || k == td::kCap ||
                           k == td::kCount || k == td::kLen || k == td::kIndex || k == td::kLink;
      // A value may rightly be zero, and a link has no handle yet at this point, but a null word
      // for any other kind would leave the export without memory to read or write.
      if (!byValue) {
        EXPECT_NE(call.words()[i], 0) << "a" << i + 1 << " needs storage";
      }
    }
    // The result is dropped: the call checks that outputs can be read even when no export has
    // written to them.
    call.Outputs();
    ++built;
  }
  // Without this the test would pass if every row were refused.
  EXPECT_GT(built, 0);
}

TEST(Rows, TwinsAreTheirRowWithAHandleInFront) {
  const td::CatalogueRow& twin = Row(1010);
  EXPECT_STREQ(twin.name, "Api1010");
  EXPECT_STREQ(twin.signature, "link, i32, &i32");
  ASSERT_EQ(twin.argc, 3);
  EXPECT_EQ(twin.args[0].kind, td::kLink);
  EXPECT_EQ(twin.args[2].kind, td::kOutI32);
  EXPECT_EQ(Row(1255).aliasOf, 1007);  // the twin of alias 255 is the twin of 7
  EXPECT_STREQ(Row(1255).name, "Api1007");
  EXPECT_EQ(RowByOrdinal(1290), nullptr);  // 290 has no twin
  // Adding 1000 does not give a twin for every row: 1901 has none.
  EXPECT_EQ(RowByOrdinal(1901 + 1000), nullptr);
}

TEST(Rows, FoundByOrdinalOrName) {
  struct Case {
    const char* ordinalOrName;
    int32_t ordinal;  // 0: not found
    const char* reason;
  };
  // Names match in any letter case and ordinals may be hex, but "-3" is not taken as an ordinal
  // and is looked up as a name.
  const Case cases[] = {
      {"10", 10, ""},
      {"0xA", 10, ""},
      {"api10", 10, ""},
      {"Api7", 7, ""},     // the name of an alias finds the lower ordinal
      {"255", 255, ""},    // the alias itself by ordinal
      {"1010", 1010, ""},  // a handle twin
      {"API1010", 1010, ""},
      {"InitRemote", 401, ""},
      {"9999", 0, "no export with ordinal 9999"},
      {"NoSuchThing", 0, "no export named NoSuchThing"},
      {"-3", 0, "no export named -3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinalOrName);
    std::string error;
    const td::CatalogueRow* row = FindRow(c.ordinalOrName, &error);
    // An ordinal of 0 marks a lookup that must fail; only then is the reason compared.
    if (c.ordinal) {
      ASSERT_NE(row, nullptr) << error;
      EXPECT_EQ(row->ordinal, c.ordinal);
    } else {
      EXPECT_EQ(row, nullptr);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

TEST(CallArguments, TextCapacityUpToWhatTheReplyCanCarry) {
  // The text comes back behind the 32-bit result within the 1 MiB reply.
  CCallArguments call;
  std::string error;
  // 1 MiB is 1048576 bytes; less 4 for the result and halved for two-byte units, that leaves
  // 524286, so one more must be refused.
  EXPECT_TRUE(call.Build(Row(45), {"524286"}, &error)) << error;
  EXPECT_FALSE(call.Build(Row(45), {"524287"}, &error));
  EXPECT_NE(error.find("from 0 to 524286"), std::string::npos) << error;
}

TEST(Rows, WhatCallCannotTakeHasACommandOfItsOwn) {
  struct Case {
    int32_t ordinal;
    const char* command;  // null: call is the way
  };
  const Case cases[] = {
      {39, "alarms"},      {40, "alarms"},       {421, "upload"},
      {1421, "upload"},    {434, "download"},    {1434, "download"},
      {440, "query-file"}, {1442, "query-file"}, {422, "upload or download"},
      {10, nullptr},       {1901, nullptr},
  };
  for (const Case& c : cases) {
    const char* command = CommandForRow(Row(c.ordinal));
    // Null is turned into a word on both sides, so a missing command matches only where none is
    // expected.
    EXPECT_STREQ(command ? command : "(none)", c.command ? c.command : "(none)") << c.ordinal;
  }
  // A row that the command line cannot give names its command, unless the
  // program's own function is what it takes.
  auto check = [](const td::CatalogueRow& row) {
    std::vector<CommandLineInput> inputs;
    std::string error;
    bool ownFunction = false, transfer = false;
    for (int i = 0; i < row.argc; ++i) {
      ownFunction = ownFunction || row.args[i].kind == td::kFn;
      transfer =
          transfer || row.args[i].kind == td::kTransfer || row.args[i].kind == td::kOutTransfer;
    }
    const bool callable = RowInputs(row, &inputs, &error);
    // Rows that can be called need no command, nor do those refused for a function alone. A row
    // with both a function and a transfer is still checked.
    if (callable || (ownFunction && !transfer)) return;
    EXPECT_NE(CommandForRow(row), nullptr) << row.name << ": " << error;
  };
  for (const td::CatalogueRow& row : td::kExportRows) check(row);
  for (const td::CatalogueRow& row : TwinRows()) check(row);
}

TEST(Rows, KindTextIsTheTableNotation) {
  EXPECT_EQ(ArgKindText({td::kOutRec, 16}), "&rec<16>");
  EXPECT_EQ(ArgKindText({td::kArr, 48}), "arr<48>");
  EXPECT_EQ(ArgKindText({td::kInOutI32, 0}), "&i32 in/out");
  EXPECT_EQ(ArgKindText({td::kOutTransfer, 0}), "&transfer");
  EXPECT_EQ(ArgKindText({td::kFn, 0}), "fn");
  // Every argument of every row reads as its signature writes it.
  for (const td::CatalogueRow& row : td::kExportRows) {
    const std::string signature = row.signature;
    for (int i = 0; i < row.argc; ++i) {
      std::string kind = ArgKindText(row.args[i]);
      // For a buffer only the opening is compared, so its record size is not checked here.
      if (row.args[i].kind == td::kBuf) kind = "buf<";
      // This looks for the kind anywhere in the signature, so it does not prove the order of the
      // arguments.
      EXPECT_NE(signature.find(kind), std::string::npos) << row.name << ": " << kind;
    }
  }
}

}  // namespace
}  // namespace tdctl

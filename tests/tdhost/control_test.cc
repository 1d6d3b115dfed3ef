// The simulator's command service as a person debugging an application
// drives it: control lines refused with a reason, values preset and read
// back, faults named by the calling export's ordinal, and the log's reading
// of requests and replies by the command rows.
#include <gtest/gtest.h>

#include <string>

#include "connection/commands.h"
#include "tests/tdhost/raw_client.h"
#include "tools/common/hex.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/describe.h"
#include "tools/tdhost/export_commands.h"
#include "tools/tdhost/line_words.h"
#include "tools/tdhost/model.h"
#include "transport/frame.h"

namespace tdhost::test {
namespace {

// Lays the words out low byte first, whatever the machine's own order: 4 becomes 04 00 00 00.
// Inside this namespace the name hides tdhost::Words(), which splits lines, so that one has to be
// written with its namespace.
Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// The first argument is taken by value and extended, so neither of the caller's sequences changes
// and calls can be nested.
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CommandServiceTest : public FileHostTest {
 protected:
  // The reply frame to command `code` with `payload` (the command word first).
  RawFrame Call(uint16_t code, const Bytes& payload) {
    RawFrame reply;
    // The low 16 bits of the parameter carry the code and the high 16 bits a sequence number: the
    // first call with command 4 sends 0x00010004. The check is an EXPECT because an ASSERT cannot
    // return from a function that has a result. After a failure the caller gets an empty frame, so
    // it should check the size before reading.
    EXPECT_TRUE(command_->SendFrame(td::kPacketCommand, payload, code | ++sequence_ << 16));
    EXPECT_TRUE(command_->ReadFrame(&reply)) << "no reply to command " << code;
    return reply;
  }
  uint32_t sequence_ = 0;
};

TEST_F(CommandServiceTest, ControlLinesThatAreWrongSayWhy) {
  struct Case {
    const char* line;
    const char* answer;
  };
  // The numeric cases sit just past a limit, such as 600001 for 600000, or are too long for any
  // integer type. The answer repeats the word as it was typed, so a number that wrapped around on
  // reading would show.
  const Case cases[] = {
      {"fault 4 delay -5", "error delay MS must be 0 to 600000, not -5"},
      {"fault 4 delay 600001", "error delay MS must be 0 to 600000, not 600001"},
      {"fault 4 delay 99999999999999999999",
       "error delay MS must be 0 to 600000, not 99999999999999999999"},
      {"fault 4 interim 100001", "error interim N must be 0 to 100000, not 100001"},
      {"fault 4 count -1", "error count N must be 0 to 4294967295, not -1"},
      {"fault 70000 crc", "error bad command code 70000 (0 to 65535, *, or ordinal N)"},
      {"fault abc crc", "error bad command code abc (0 to 65535, *, or ordinal N)"},
      {"fault 4", "error fault CODE|*|ordinal N KIND [ARG] [conn N] [once]"},
      {"fault 4 shout", "error unknown fault shout"},
      {"fault 4 delay", "error delay needs MS"},
      {"fault 4 reply xyz", "error reply needs hex digits, two per byte: xyz"},
      {"fault 4 crc conn 0", "error conn needs a connection number from 1"},
      {"fault 4 crc twice", "error unexpected twice"},
      {"fault ordinal", "error ordinal needs a number"},
      {"fault ordinal 9999 crc", "error no export has ordinal 9999"},
      {"fault ordinal 218 crc", "error ordinal 218 sends no command"},
      {"fault ordinal -3 crc", "error bad ordinal -3"},
      {"set", "error set ITEM VALUE, or set command CODE ARG..."},
      {"set 3219", "error set ITEM VALUE, or set command CODE ARG..."},
      {"set 3219 x", "error a2 is not a number: x"},
      {"set 3219 4294967296", "error a2 is not a number: 4294967296"},
      {"set command 4 1",
       "error command 4 writes nothing the host reads back (3, 19, 22, 24, 27, 55, "
       "188, 34, 54, 49, 111, 185, 44, 80, 137 do)"},
      {"set command 999 1", "error no command 999"},
      {"set command 34 7", "error command 34 takes 2 arguments"},
      {"set command 34 7 00 11", "error command 34 takes 2 arguments"},
      {"set command 34 7 0011223344556677889900112233445566",
       "error a2 is a record of 16 bytes as hex: "
       "0011223344556677889900112233445566"},
      {"set command 19 1 256", "error a2 is a byte (0 to 255): 256"},
      {"log maybe", "error log on|off|get|clear"},
      {"frobnicate", "error unknown control line: frobnicate"},
  };
  // An EXPECT lets the loop run on, so one changed message does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(Control(c.line), c.answer) << c.line;
}

TEST_F(CommandServiceTest, HelpListsEveryControlLine) {
  const std::string help = Control("help");
  ASSERT_EQ(help.rfind("ok ", 0), 0u) << help;
  // An answer is a single line, so a line break in the help would cut it off and leave the rest to
  // be taken for the next answer.
  EXPECT_EQ(help.find('\n'), std::string::npos) << "one answer line";
  // The list is kept by hand: a control line added to the simulator is checked here once its usage
  // is added.
  for (const char* line :
       {"alarm KIND", "alarm-raw HEX", "alarm-state", "alarm-close", "fault CODE|*|ordinal N",
        "set ITEM VALUE", "set command CODE ARG...", "clear", "reset", "drop",
        "log on|off|get|clear", "last CODE", "stats", "file-fault KIND", "file-clear",
        "file-offer PATH", "file-log get|clear", "file-dir", "file-stats"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST_F(CommandServiceTest, PresetValuesAreReadBackByTheirReadingCommand) {
  // An item's value, as ordinal 10 reads it (command 4).
  EXPECT_EQ(Control("set 3219 -42"), "ok");
  // The request is the command word, the item and a third word. The reply is the result word
  // followed by the value, which is why the value is read at byte 4 of 8.
  RawFrame r = Call(4, Words({4, 3219, 0}));
  ASSERT_EQ(r.payload.size(), 8u);
  EXPECT_EQ(static_cast<int32_t>(Le32(r.payload, 4)), -42);
  // A neighbouring item still gives the default, so the preset is kept by item and not for the
  // command as a whole.
  r = Call(4, Words({4, 3220, 0}));
  EXPECT_EQ(static_cast<int32_t>(Le32(r.payload, 4)), CControllerModel::DefaultValue(4, 2))
      << "another item keeps its default";

  // A 16-byte record in the row's own form, zero-padded.
  EXPECT_EQ(Control("set command 34 7 A0B1c2"), "ok");
  // Command 34 writes the record and 33 reads it. Its reply has 8 bytes before the 16 of the
  // record, 24 in all. Three bytes were given as hex in mixed case, and the other 13 have to be
  // zero.
  r = Call(33, Words({33, 7}));
  Bytes record(16, 0);
  record[0] = 0xA0, record[1] = 0xB1, record[2] = 0xC2;
  ASSERT_EQ(r.payload.size(), 24u);
  EXPECT_EQ(Bytes(r.payload.begin() + 8, r.payload.end()), record);

  // A text: the rest of the line, as typed.
  EXPECT_EQ(Control("set command 44 part  one"), "ok");
  r = Call(45, Words({45, 12}));
  // "part  one" has 9 characters. With the terminator that is 10 units or 20 bytes, found at 4 to
  // 24 behind the result. Both spaces must survive, so the line may not be put together again from
  // its words.
  EXPECT_EQ(Bytes(r.payload.begin() + 4, r.payload.begin() + 24), Utf16(u"part  one", true));

  // A byte item.
  EXPECT_EQ(Control("set command 19 5 200"), "ok");
  r = Call(18, Words({18, 5, 0}));
  // 200 does not fit a signed byte and would come back as a negative number if the value were
  // widened with its sign.
  EXPECT_EQ(Le32(r.payload, 4), 200u);

  EXPECT_EQ(Control("reset"), "ok");
  r = Call(4, Words({4, 3219, 0}));
  EXPECT_EQ(static_cast<int32_t>(Le32(r.payload, 4)), CControllerModel::DefaultValue(4, 2))
      << "reset forgets";
}

TEST_F(CommandServiceTest, AFaultNamedByOrdinalMeetsTheCommandItSends) {
  // Ordinal 10 reads an item's value: command 4.
  std::string why;
  ASSERT_EQ(CommandOfOrdinal(10, &why), 4) << why;
  // An ordinal and the one 1000 above it lead to the same command, so a fault set for either meets
  // the calls of both.
  EXPECT_EQ(CommandOfOrdinal(1010, &why), 4) << "the handle twin sends the same command";
  EXPECT_EQ(Control("fault ordinal 10 wrong-code once"), "ok");
  RawFrame r = Call(4, Words({4, 1, 0}));
  // The low half of the reply's parameter holds the code. The fault changes 4 to 5, and the next
  // call gets 4 again because "once" used the fault up.
  EXPECT_EQ(r.param & 0xFFFF, 5u) << "the reply names the next command";
  r = Call(4, Words({4, 1, 0}));
  EXPECT_EQ(r.param & 0xFFFF, 4u) << "once: gone";

  EXPECT_EQ(Control("fault ordinal 10 truncate 2 once"), "ok");
  // The untouched reply would have 8 bytes, so a length of 2 shows that the fault reached it.
  EXPECT_EQ(Call(4, Words({4, 1, 0})).payload.size(), 2u);
  EXPECT_EQ(Control("fault 3 truncate 1 once"), "ok") << "by code still works";
  EXPECT_EQ(Call(3, Words({3, 1, 2})).payload.size(), 1u);
}

// The log's reading of a request and of its reply, row by row.
TEST(DescribeTest, ReadsRequestsAndRepliesByTheRow) {
  struct Case {
    uint16_t code;
    Bytes request;
    std::string arguments;
    std::string values;  // of the model's reply
  };
  // The order of the rows matters: they share one model, and 45 reads back the text that 44 stored
  // before it. In the row of 44 the 18 is the request's size in bytes: 8 for two words, 6 for the
  // text with its terminator, 4 for the last word.
  const Case cases[] = {
      {4, Words({4, 3219, 0}), "a1=3219", "result=0 *a2=65602"},
      {19, Words({19, 5, 7}), "a1=5 a2=7", "result=0"},
      {3, Words({3, 0xFFFFFFFF, 0x80000000}), "a1=-1 a2=-2147483648", "result=0"},
      {44, Join(Words({44, 18}), Join(Utf16(u"a\"", true), Words({0}))), "L=18 a1=\"a\\u0022\"",
       "result=0"},
      {45, Words({45, 10}), "a2=10", "result=0 a1=\"a\\u0022\""},  // what 44 wrote
      {138, Words({138, 10}), "a2=10", "result=0 a1=\"T138\""},
      {5, Words({5, 7, 2}), "a1=7 a3=2", "result=0 *a4=2 a2=[8 bytes] 6263646566676869"},
      {34, Join(Words({34, 1}), Pattern(16, 3)), "a1=1 a2=[16 bytes] " + ToHex(Pattern(16, 3)),
       "result=0"},
      {1, Words({1}), "no arguments", "result=0 *a1=65553"},
  };
  // The model lives outside the loop, so what a writing command stores is there for the rows that
  // follow.
  CControllerModel model;
  for (const Case& c : cases) {
    const td::CommandRow* row = td::FindCommandRow(c.code);
    ASSERT_NE(row, nullptr);
    DecodedRequest request;
    std::string why;
    // The later steps use the decoded request, so a failure ends the test here and does not let
    // them work on a half-filled one.
    ASSERT_TRUE(DecodeRequest(*row, c.request.data(), static_cast<uint32_t>(c.request.size()),
                              &request, &why))
        << c.code << ": " << why;
    EXPECT_EQ(DescribeRequest(*row, request), c.arguments) << c.code;
    // The reply is made by the model and encoded by the same row that then describes it, so
    // encoding and description have to agree on the layout.
    Bytes reply = EncodeReply(*row, request, model.Answer(*row, request));
    EXPECT_EQ(DescribeReply(*row, request, reply), c.values) << c.code;
  }
  // A long record is cut.
  const td::CommandRow& get51 = *td::FindCommandRow(51);
  Bytes long_reply = Join(Words({0, 0}), Bytes(328, 0xAB));
  // The first 32 of 328 bytes are shown and then "...". The length in brackets remains the full
  // one.
  EXPECT_EQ(DescribeReply(get51, DecodedRequest{}, long_reply),
            "result=0 a1=[328 bytes] " + ToHex(Bytes(32, 0xAB)) + "...");

  // Replies that do not fit the row: cut short, or longer.
  const td::CommandRow& get4 = *td::FindCommandRow(4);
  // The reply ends after the result, so the description gives its real length and no value. A
  // result that is not 0 is written in hex here.
  EXPECT_EQ(DescribeReply(get4, DecodedRequest{}, Words({0x80070057})),
            "result=0x80070057 (short: 4 bytes)");
  // Three words are 12 bytes and the row accounts for 8, so the remaining 4 are reported and not
  // shown as a value.
  EXPECT_EQ(DescribeReply(get4, DecodedRequest{}, Words({0, 1, 2})),
            "result=0 *a2=1 (4 bytes more)");
}

// White space other than spaces and tabs between the words of a line whose
// last argument is text: the text still starts at its own word.
TEST_F(CommandServiceTest, ATextArgumentAfterOddWhiteSpaceIsStillTheRestOfTheLine) {
  struct Case {
    const char* line;
    std::u16string text;
  };
  // The lines differ in which gap holds the odd character: before the first word, between two
  // words, or right before the text. The last one also ends in "\r", which must not become part of
  // the text.
  const Case cases[] = {
      {"set command\v44 part", u"part"},
      {"set\fcommand 44 part", u"part"},
      {"set\vcommand 44 part one", u"part one"},
      {"set command 44\vpart one", u"part one"},
      {"\fset command 44 part one\r", u"part one"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Control(c.line), "ok") << c.line;
    const Bytes expected = Utf16(c.text, true);
    RawFrame r = Call(45, Words({45, 12}));
    // The size is checked before the range is built, since an iterator past the end of a short
    // reply would be undefined behaviour.
    ASSERT_GE(r.payload.size(), 4 + expected.size()) << c.line;
    EXPECT_EQ(Bytes(r.payload.begin() + 4,
                    r.payload.begin() + 4 + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << c.line;
  }
  EXPECT_EQ(Control("help").rfind("ok ", 0), 0u) << "the simulator still answers";
}

TEST(LineWordsTest, WordsAndTheRestOfTheLineSplitAlike) {
  // All six white space characters separate words. The namespace is needed because the helper
  // Words() above would be found first.
  EXPECT_EQ(tdhost::Words(" a\tb\vc\fd\re\n"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(tdhost::Words(" \t\v").empty());
  struct Case {
    const char* line;
    size_t skip;
    const char* rest;
  };
  // skip counts words, not characters. After three words the rest is "Any  OS": the two spaces
  // inside stay, the white space at the end goes. Skipping as many words as there are, or more,
  // gives an empty rest.
  const Case cases[] = {
      {"os-name 1 2 Any  OS \t\r", 3, "Any  OS"},
      {"a\vb\fc d", 2, "c d"},
      {"a b", 2, ""},
      {"a b ", 5, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestOfLine(c.line, c.skip), c.rest) << c.line << " after " << c.skip;
}

// Numbers on control lines and options: decimal or 0x hex, never octal.
TEST(NumbersTest, DecimalOrHexOnly) {
  struct Case {
    const char* word;
    uint64_t max;
    bool ok;
    uint64_t value;
  };
  // The limit itself is allowed, as 4294967295 shows. "1e3" has a limit of 5000, so it is refused
  // for its form and not for its size. The twenty nines exceed 64 bits and must be refused, not
  // wrapped around.
  const Case cases[] = {
      {"010", 100, true, 10},
      {"08000", 65535, true, 8000},
      {"09", 100, true, 9},
      {"0x10", 100, true, 16},
      {"0X1f", 100, true, 31},
      {"0", 100, true, 0},
      {"101", 100, false, 0},
      {"0x", 100, false, 0},
      {"", 100, false, 0},
      {"-1", 100, false, 0},
      {"+1", 100, false, 0},
      {" 1", 100, false, 0},
      {"1 ", 100, false, 0},
      {"0x1g", 100, false, 0},
      {"1e3", 5000, false, 0},
      {"99999999999999999999", UINT64_MAX, false, 0},
      {"4294967295", 0xFFFFFFFF, true, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(ParseUnsigned(c.word, c.max, &v), c.ok) << c.word;
    // The value is checked after a success alone, so nothing is demanded of the output when a word
    // is refused.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.word;
    }
  }
  uint32_t word = 0;
  ASSERT_TRUE(ParseWord32("-010", &word));
  // ParseWord32() also takes a minus sign and returns the bits of the negative number: "-010" is
  // minus ten, 0xFFFFFFF6, not minus eight. The lowest number that fits is -2147483648, and one
  // below it is refused.
  EXPECT_EQ(word, static_cast<uint32_t>(-10));
  ASSERT_TRUE(ParseWord32("-2147483648", &word));
  EXPECT_EQ(word, 0x80000000u);
  EXPECT_FALSE(ParseWord32("-2147483649", &word));
}

// A subdirectory of the listed directory is found by its name as the caller
// sent it, whatever its characters.
TEST_F(CommandServiceTest, ASubdirectoryIsListedWhateverItsName) {
  for (const std::u16string sub : {u"plain", u"Gr\u00fc\u00dfe", u"\u65e5\u672c"}) {
    const std::filesystem::path dir = dir_ / std::filesystem::path(sub);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    WriteFile(dir / "a.nc", Bytes{1, 2, 3});
  }
  ASSERT_EQ(Control("host-listing " + dir_.string()), "ok");
  // The fourth name is the third written as a path with "./" in front and a slash behind, and it
  // has to find the same directory.
  for (const std::u16string sub :
       {u"plain", u"Gr\u00fc\u00dfe", u"\u65e5\u672c", u"./\u65e5\u672c/"}) {
    Bytes request = Join(Join(Words({177, 0, 64}), Utf16(sub, true)), Words({0}));
    // The second word holds the size of the whole request, which is known once the parts are
    // joined: 28 for "plain", from 12 + 12 + 4. Just its low byte is set, so the request has to
    // stay below 256 bytes.
    request[4] = static_cast<uint8_t>(request.size());
    const RawFrame r = Call(177, request);
    // In a listing each entry has a "|" in front of it, so a directory with one file gives
    // "|a.nc".
    const Bytes expected = Utf16(u"|a.nc", true);
    ASSERT_GE(r.payload.size(), 4 + expected.size()) << ToHex(r.payload);
    EXPECT_EQ(Le32(r.payload, 0), 0u) << ToHex(r.payload);
    EXPECT_EQ(Bytes(r.payload.begin() + 4,
                    r.payload.begin() + 4 + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << ToHex(r.payload);
  }
}

// A fresh host answers for a plausible machine whose disk is its file
// directory: the system's version, that disk's free space, and listings of
// the directories that the file service writes to (C:\jobs is the folder
// C/jobs there, as for an upload). "host-defaults model" hands them back to
// the controller model, "reset" to the machine.
TEST_F(CommandServiceTest, TheHostServicesAnswerForTheFileDirectorysMachine) {
  // Puts the reply into one line such as "0 10.0 Windows": the result, the two version numbers,
  // then the name from 32 bytes of UTF-16 that start at byte 12.
  auto version = [&] {
    const RawFrame r = Call(164, Words({164, 16}));
    EXPECT_EQ(r.payload.size(), 12u + 32u) << ToHex(r.payload);
    std::u16string name;
    // Takes the low byte of each unit and stops at the first that is zero. That is enough for the
    // plain ASCII names expected here, but not for others.
    for (size_t at = 12; at + 1 < r.payload.size() && r.payload[at]; at += 2)
      name += static_cast<char16_t>(r.payload[at]);
    return std::to_string(Le32(r.payload, 0)) + " " + std::to_string(Le32(r.payload, 4)) + "." +
           std::to_string(Le32(r.payload, 8)) + " " + std::string(name.begin(), name.end());
  };
  auto freeBytes = [&](uint32_t* result) {
    const RawFrame r = Call(181, Words({181, 0, 0, 0}));
    EXPECT_EQ(r.payload.size(), 16u) << ToHex(r.payload);
    *result = Le32(r.payload, 0);
    // The free space comes as two words, the low one at 8 and the high one at 12. The high one is
    // widened before the shift, since moving a 32-bit value by 32 is undefined.
    return uint64_t{Le32(r.payload, 8)} | uint64_t{Le32(r.payload, 12)} << 32;
  };
  auto list = [&](const std::u16string& dir) {
    Bytes request = Join(Join(Words({177, 0, 64}), Utf16(dir, true)), Words({0}));
    request[4] = static_cast<uint8_t>(request.size());
    const RawFrame r = Call(177, request);
    std::string text = "result " + std::to_string(Le32(r.payload, 0)) + ":";
    for (size_t at = 4; at + 1 < r.payload.size() && r.payload[at]; at += 2)
      text += static_cast<char>(r.payload[at]);
    return text;
  };

  EXPECT_EQ(version(), "0 10.0 Windows");
  uint32_t result = 1;
  const uint64_t bytes = freeBytes(&result);
  EXPECT_EQ(result, 0u);
  // As the file system says now; others write meanwhile, so within 256 MiB.
  const uint64_t available = std::filesystem::space(dir_).available, slack = 256ull << 20;
  // The slack is added on either side and not subtracted, because these numbers are unsigned and a
  // nearly full disk would take the difference below zero.
  EXPECT_GT(bytes + slack, available);
  EXPECT_LT(bytes, available + slack);

  ASSERT_EQ(Upload(u"C:\\jobs\\part.nc", Bytes{1, 2, 3}), 0);
  // The drive letter becomes a folder named "C" below the file directory. The listings that follow
  // look at this same file through the command service.
  EXPECT_EQ(ReadFile(dir_ / "C" / "jobs" / "part.nc"), (Bytes{1, 2, 3}));
  // Four spellings of one directory: a closing backslash, a small drive letter with forward
  // slashes and a "." in the middle must make no difference.
  for (const char16_t* dir : {u"C:\\jobs", u"C:\\jobs\\", u"c:/jobs", u"C:\\.\\jobs"})
    EXPECT_EQ(list(dir), "result 0:|part.nc") << std::string(dir, dir + 8);
  EXPECT_EQ(list(u"C:\\"), "result 0:|jobs");
  // An empty name lists the file directory itself, where the drive shows up as the folder "C".
  EXPECT_EQ(list(u""), "result 0:|C");
  // A missing directory, a step above the drive, a network share and a path relative to a drive
  // are all refused. 2147500037 is 0x80004005, the value of E_FAIL.
  for (const char16_t* dir : {u"C:\\nowhere", u"C:\\..", u"\\\\server\\share", u"C:jobs"})
    EXPECT_EQ(list(dir), "result 2147500037:") << "E_FAIL";

  ASSERT_EQ(Control("host-defaults model"), "ok");
  EXPECT_EQ(version(), "0 " + std::to_string(CControllerModel::DefaultValue(164, 1)) + "." +
                           std::to_string(CControllerModel::DefaultValue(164, 2)) + " T164");
  // With the model's defaults the same path gives the model's fixed text, so the uploaded file is
  // no longer looked at.
  EXPECT_EQ(list(u"C:\\jobs"), "result 0:T177");
  ASSERT_EQ(Control("host-os 6 1 Embedded"), "ok");
  EXPECT_EQ(version(), "0 6.1 Embedded") << "a line set wins over either default";
  ASSERT_EQ(Control("reset"), "ok");
  // One "reset" has to undo two lines, the version that was set and the choice of the model's
  // defaults. This check covers the first, the listing after it the second.
  EXPECT_EQ(version(), "0 10.0 Windows");
  EXPECT_EQ(list(u"C:\\jobs"), "result 0:|part.nc");
  EXPECT_EQ(Control("host-defaults"), "error host-defaults machine|model");
}

// The numbers of the other control lines are read the same way: a leading
// zero is no octal, a word that is not wholly a number is refused.
TEST_F(CommandServiceTest, OtherControlLinesReadDecimalOrHex) {
  // "last" shows the latest request of a command, so one with code 10 has to be sent first. Its
  // payload is the command word alone, 0a000000 in hex.
  Call(10, Words({10}));
  EXPECT_EQ(Control("last 010"), "ok 0a000000") << "ten, not eight";
  EXPECT_EQ(Control("last 0xA"), "ok 0a000000");
  // 65546 is 65536 + 10. Cut to 16 bits it would be command 10, which has a request to show, so an
  // answer here would reveal a missing range check.
  for (const char* line : {"last 10x", "last +10", "last 65546"})
    EXPECT_EQ(Control(line), "error last CODE") << line;
  // The two numbers lie one step outside what a 32-bit word takes, above its largest unsigned and
  // below its smallest signed value.
  for (const char* line : {"alarm 1 2 x", "alarm 1 2 4294967296", "alarm 1 2 -2147483649"})
    EXPECT_EQ(Control(line), "error alarm KIND WPARAM LPARAM [to ADDR] [tries N]") << line;
  // A bad number after an option is reported as an unexpected word, so just the start of the
  // answer is compared.
  for (const char* line : {"alarm 1 2 3 tries 0", "alarm 1 2 3 tries 1e3", "alarm-raw 00 wait -1"})
    EXPECT_EQ(Control(line).rfind("error unexpected ", 0), 0u) << line;
}

}  // namespace
}  // namespace tdhost::test

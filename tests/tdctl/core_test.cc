// The command line's values, texts, words for numbers and JSON of tdctl.
#include <gtest/gtest.h>

#include "tools/tdctl/help.h"
#include "tools/tdctl/json.h"
#include "tools/tdctl/list_filter.h"
#include "tools/tdctl/manual.h"
#include "tools/tdctl/options.h"
#include "tools/tdctl/parse.h"
#include "tools/tdctl/text.h"
#include "tools/tdctl/words.h"

namespace tdctl {
namespace {

TEST(Parse, HostAddresses) {
  struct Case {
    const char* host;
    bool valid;
  };
  const Case cases[] = {
      {"127.0.0.1", true},   {"10.0.0.5", true},   {"255.255.255.255", true},
      {"localhost", true},   {"0.0.0.0", true},    {"256.1.1.1", false},
      {"1.2.3", false},      {"1.2.3.4.5", false}, {"1..2.3", false},
      {"a.b.c.d", false},    {"", false},          {"1.2.3.4 ", false},
      {"1234.1.1.1", false}, {"-1.2.3.4", false},  {"controller", false},
      {"1.2.3.", false},     {".1.2.3", false},    {"1.2.3.4:5566", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHostAddress(c.host), c.valid) << "'" << c.host << "'";
}

TEST(Parse, Integers) {
  struct Case {
    const char* text;
    bool valid;
    int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"-17", true, -17},
      {"+5", true, 5},
      {"0x1f", true, 31},
      {"0XFF", true, 255},
      {"-0x10", true, -16},
      {"4294967295", true, 4294967295LL},
      {"4294967296", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"0x", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = -999;
    EXPECT_EQ(ParseInteger(c.text, INT32_MIN, UINT32_MAX, &v), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Parse, HexBytes) {
  struct Case {
    const char* text;
    bool valid;
    std::vector<uint8_t> bytes;
  };
  // Empty text is valid and gives no bytes. Colons may stand between bytes but not at either end,
  // blanks are refused, and an odd number of digits is an error, not a half byte.
  const Case cases[] = {
      {"", true, {}},
      {"0a0B", true, {0x0a, 0x0b}},
      {"0x0a:0b:ff", true, {0x0a, 0x0b, 0xff}},
      {"abc", false, {}},
      {"0g", false, {}},
      {":0a", false, {}},
      {"0a:", false, {}},
      {"0a 0b", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ParseHexBytes(c.text, &bytes), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(Text, Utf8RoundTripsThroughUtf16) {
  const std::string text = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // x, é, €, U+1F600
  tdtext wide;
  ASSERT_TRUE(td::platform::Utf8ToWide(text, &wide));
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide[3], TDCHAR(0xD83D));
  EXPECT_EQ(td::platform::WideToUtf8(wide.data(), wide.size()), text);
}

TEST(Text, MalformedInputIsRefusedOrReplaced) {
  tdtext wide;
  for (const char* bad :
       {"\x80", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(td::platform::Utf8ToWide(bad, &wide)) << "bytes of " << bad;
  const TDCHAR lone[] = {'a', TDCHAR(0xD800), 'b', TDCHAR(0xDC00)};
  EXPECT_EQ(td::platform::WideToUtf8(lone, 4),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  const TDCHAR unterminated[] = {'a', 'b', 'c'};
  EXPECT_EQ(TerminatedToUtf8(unterminated, 2), "ab");
}

TEST(Words, StatusesAndResults) {
  EXPECT_EQ(StatusWords(0x300), "refused");
  EXPECT_EQ(StatusWords(0xB000), "no answer within the time limit");
  EXPECT_EQ(StatusWords(0x8000), "not a controller host");
  EXPECT_EQ(StatusWords(0x1234), "status 0x1234");
  EXPECT_STREQ(StatusName(0x300), "TCP_REFUSED");
  EXPECT_STREQ(StatusName(0x1234), "");
  EXPECT_EQ(ResultWords(0), "0x00000000 S_OK");
  EXPECT_EQ(ResultWords(static_cast<int32_t>(0x80004005u)), "0x80004005 E_FAIL");
  EXPECT_EQ(ResultWords(static_cast<int32_t>(0x8007000Eu)), "0x8007000E E_OUTOFMEMORY");
  EXPECT_EQ(ResultWords(static_cast<int32_t>(0x80070057u)), "0x80070057 E_INVALIDARG");
  EXPECT_EQ(ResultWords(111), "0x0000006F (111)");
}

TEST(Words, TextFromTheHostCannotSteerTheTerminal) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"part.nc", "part.nc"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},                  // clear the screen
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},   // retitle the terminal, bell
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},  // line control of any kind
      {"del\x7f", "del\\x7f"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\u009b2J"},                     // the one-character CSI of C1
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},     // printable above C1
      {"bad\xFF\xC3", "bad\\xff\\xc3"},     // not UTF-8, byte by byte
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // an encoded surrogate is no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

TEST(Json, StringsAreEscapedAndObjectsKeepTheirOrder) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(JsonString("\xC3\xA9"), "\"\xC3\xA9\"");
  EXPECT_EQ(JsonString("a\xFF"), "\"a\xEF\xBF\xBD\"");
  CJsonObject o;
  o.Text("name", "Api10")
      .Number("result", -1)
      .Flag("ok", false)
      .Null("x")
      .Raw("list", JsonArray({"1", "2"}));
  EXPECT_EQ(o.str(), "{\"name\":\"Api10\",\"result\":-1,\"ok\":false,\"x\":null,\"list\":[1,2]}");
}

TEST(Options, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // part of the reason, or null when the line is good
    const char* command;
    std::vector<std::string> operands;
  };
  const Case cases[] = {
      {{"--host", "10.0.0.5", "probe"}, nullptr, "probe", {}},
      {{"call", "10", "--json", "-5"}, nullptr, "call", {"10", "-5"}},
      {{"call", "35", "--", "--text"}, nullptr, "call", {"35", "--text"}},
      {{"--timeout=500", "info"}, nullptr, "info", {}},
      {{"alarms", "--count", "3", "--seconds", "9"}, nullptr, "alarms", {}},
      {{"--timeout", "abc"}, "--timeout: 'abc' is not a number", "", {}},
      {{"--timeout", "-1"}, "--timeout: '-1' is not a number", "", {}},
      {{"--count", "0"}, "--count: '0' is not a number from 1", "", {}},
      {{"--bogus"}, "unknown option --bogus", "", {}},
      {{"--host"}, "--host needs a value", "", {}},
      {{"--json=yes"}, "--json takes no value", "", {}},
      {{"--handle=1", "upload"}, "--handle takes no value", "", {}},
      {{"upload", "--quiet", "a", "--handle", "b"}, nullptr, "upload", {"a", "b"}},
      // A dash before the command is always an option; after it, call's operands.
      {{"-j"}, "unknown option -j", "", {}},
      {{"-j", "probe"}, "unknown option -j", "", {}},
      {{"call", "9", "-x", "-0x10"}, nullptr, "call", {"9", "-x", "-0x10"}},
      // Options of one command refused on another, wherever they stand.
      {{"--count", "3", "probe"},
       "--count is not an option of probe (only of: alarms call)",
       "",
       {}},
      {{"list", "--quiet"}, "--quiet is not an option of list", "", {}},
      {{"--host", "h", "list"}, "--host is not an option of list", "", {}},
      {{"--json", "help"}, "--json is not an option of help", "", {}},
      {{"help", "--man"}, nullptr, "help", {}},
      {{"frobnicate", "--count", "3"}, nullptr, "frobnicate", {}},
      // The library reaches port 5566 only.
      {{"--port", "5566", "probe"}, nullptr, "probe", {}},
      {{"--port", "5567", "probe"}, "connects to port 5566 of the host and to no other", "", {}},
      {{"--port", "0", "probe"}, "--port: '0' is not a number from 1 to 65535", "", {}},
      {{"--host", "", "probe"}, "--host needs an address or a name", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Options o;
    std::string error;
    const bool ok = ParseOptions(c.args, &o, &error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.operands, c.operands);
  }
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--host", "10.0.0.5", "--json", "-h", "--timeout", "0", "alarms",
                            "--count", "2", "--seconds", "3"},
                           &o, &error));
  EXPECT_EQ(o.host, "10.0.0.5");
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.help);
  EXPECT_EQ(o.timeoutMs, 0);
  EXPECT_EQ(o.count, 2);
  EXPECT_EQ(o.seconds, 3);
  EXPECT_FALSE(o.quiet || o.handle);
  Options flags;
  ASSERT_TRUE(ParseOptions({"--quiet", "download", "--handle", "r", "l"}, &flags, &error));
  EXPECT_TRUE(flags.quiet && flags.handle);
  Options version;
  ASSERT_TRUE(ParseOptions({"--version", "--count", "3", "probe"}, &version, &error)) << error;
  EXPECT_TRUE(version.version);
}

TEST(Options, EveryOptionBelongsToKnownCommands) {
  for (const OptionRow& row : OptionRows()) {
    SCOPED_TRACE(row.name);
    bool anyone = false;
    for (const std::string& command : CommandNames())
      anyone = anyone || CommandTakes(command, row.name);
    EXPECT_TRUE(anyone);
    std::string rest = row.commands;
    for (const std::string& command : CommandNames()) {
      const size_t at = (" " + rest + " ").find(" " + command + " ");
      if (at != std::string::npos) rest.erase(at, command.size());
    }
    EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos)
        << "unknown command in: " << row.commands;
  }
}

TEST(Options, HostFromTheLineThenTheVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;
    const char* expected;
  };
  // The option wins over the variable, and the variable over the local default. An empty variable
  // counts as not set.
  const Case cases[] = {
      {{"probe"}, nullptr, "127.0.0.1"},
      {{"probe"}, "", "127.0.0.1"},
      {{"probe"}, "cnc-7", "cnc-7"},
      {{"--host", "10.0.0.5", "probe"}, "cnc-7", "10.0.0.5"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(HostToResolve(&o, c.variable), c.expected);
  }
}

TEST(Words, HexDumpLikeXxd) {
  uint8_t bytes[20];
  // The first three bytes are the letters ABC and the others are 13 times their index: 3 gives
  // 0x27, an apostrophe, and 19 gives 0xf7. This mixes printable bytes with ones that the text
  // column shows as dots.
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(i < 3 ? 'A' + i : i * 13);
  // Sixteen bytes go on a line, so the other 4 start at offset 0x10. The short line is padded to
  // keep its text column under the first one's.
  EXPECT_EQ(HexDump(bytes, 20, "  "),
            "  00000000: 4142 4327 3441 4e5b 6875 828f 9ca9 b6c3  ABC'4AN[hu......\n"
            "  00000010: d0dd eaf7                                ....\n");
  EXPECT_EQ(HexDump(bytes, 0, ""), "");
  // An odd count leaves the last pair half empty; the text column stays put.
  EXPECT_EQ(HexDump(bytes, 3, ""), "00000000: 4142 43                                  ABC\n");
  // 0x10010 bytes make the last line start at 0x10000, which shows that the offset runs on past
  // four hex digits.
  std::vector<uint8_t> big(0x10010, 0x7E);
  const std::string dump = HexDump(big.data(), big.size(), "");
  EXPECT_NE(dump.find("\n00010000: 7e7e 7e7e"), std::string::npos);
}

TEST(List, FilterByNameSignatureOrdinalAndCommandCode) {
  // Joins the names of all matching rows, so a filter that matches too much fails the comparison
  // as clearly as one that matches nothing.
  auto names = [](const std::string& filter) {
    std::string text;
    for (const td::CatalogueRow& row : td::kExportRows)
      if (RowMatches(row, filter)) text += std::string(text.empty() ? "" : " ") + row.name;
    return text;
  };
  EXPECT_EQ(names("openlink"), "OpenLink");
  EXPECT_EQ(names("OPENLINK"), "OpenLink");
  EXPECT_EQ(names("1901"), "OpenLink");
  // 0x76D is 1901, so hexadecimal finds the same row as decimal.
  EXPECT_EQ(names("0x76D"), "OpenLink");
  EXPECT_EQ(names("probehost"), "ProbeHost");
  EXPECT_EQ(names("nosuchthing"), "");
  // Every row matches its own ordinal, its twin's, its command code and its
  // signature in another case.
  for (const td::CatalogueRow& row : td::kExportRows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(RowMatches(row, std::to_string(row.ordinal)));
    // Only rows with a twin are searched by the twin's ordinal; the row itself is what matches, as
    // the twins are not in this table.
    if (row.twin) {
      EXPECT_TRUE(RowMatches(row, std::to_string(td::TwinOrdinal(row))));
    }
    if (row.command >= 0) {
      EXPECT_TRUE(RowMatches(row, std::to_string(row.command)));
    }
    std::string upper = row.signature;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(RowMatches(row, upper));
    EXPECT_TRUE(RowMatches(row, ""));
  }
}

TEST(List, CommandColumn) {
  for (const td::CatalogueRow& row : td::kExportRows) {
    const std::string column = CommandColumn(row);
    // A negative command means that the row has no code; its column then shows a dash or one of
    // the two alarm marks.
    if (row.command >= 0) {
      EXPECT_EQ(column, std::to_string(row.command));
    } else {
      EXPECT_TRUE(column == "-" || column == "alarm+" || column == "alarm-") << column;
    }
  }
}

TEST(Help, CallDescribesEveryArgumentKindOfTheTable) {
  const std::string help = CommandHelp("call");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.find("@KINDS@"), std::string::npos);
  for (const char* notation : {"  i32 ", "  index ", "  &rec<S> ", "  &u8 ", "  &u16 ", "  &u32 ",
                               "  arr<S> ", "  buf<S> ", "  transfer ", "  &transfer ",
                               "fn<completion>", "fn<retrying>", "  &link ", "  tbuf "})
    EXPECT_NE(help.find(notation), std::string::npos) << notation;
  for (const std::string& command : CommandNames())
    EXPECT_FALSE(CommandHelp(command).empty()) << command;
  // The generated parts fit an 80-column terminal.
  size_t at = 0;
  for (const std::string text = GeneralHelp() + help; at < text.size();) {
    const size_t end = text.find('\n', at);
    EXPECT_LE(end - at, 80u) << text.substr(at, end - at);
    at = end + 1;
  }
  EXPECT_EQ(CommandHelp("nosuch"), "");
}

TEST(Help, ManualAndCompletionComeFromTheHelp) {
  const std::string page = ManPage();
  EXPECT_EQ(page.rfind(".TH TDCTL 1", 0), 0u);
  for (const std::string& command : CommandNames())
    EXPECT_NE(page.find(".SS " + command + "\n"), std::string::npos) << command;
  for (size_t at = page.find("\n.nf\n"); at != std::string::npos;
       at = page.find("\n.nf\n", at + 1)) {
    const size_t end = page.find("\n.fi\n", at);
    ASSERT_NE(end, std::string::npos);
    // Inside a block no line starts a request by accident.
    for (size_t line = page.find('\n', at + 1); line < end; line = page.find('\n', line + 1))
      EXPECT_TRUE(page[line + 1] != '.' && page[line + 1] != '\'') << page.substr(line + 1, 40);
  }
  const std::string completion = BashCompletion();
  EXPECT_NE(completion.find("complete -F _tdctl tdctl"), std::string::npos);
  EXPECT_NE(completion.find("alarms) options=\"--host --port --timeout --json --count --seconds "
                            "--help --version\""),
            std::string::npos);
  EXPECT_NE(completion.find(" OpenLink "), std::string::npos);
}

}  // namespace
}  // namespace tdctl

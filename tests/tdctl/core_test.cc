// The command line's values, texts, words for numbers and JSON of tdctl.
#include <gtest/gtest.h>

#include "tools/tdctl/json.h"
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
      {"127.0.0.1", true},   {"10.0.0.5", true},    {"255.255.255.255", true},
      {"localhost", true},   {"0.0.0.0", true},     {"256.1.1.1", false},
      {"1.2.3", false},      {"1.2.3.4.5", false},  {"1..2.3", false},
      {"a.b.c.d", false},    {"", false},           {"1.2.3.4 ", false},
      {"1234.1.1.1", false}, {"-1.2.3.4", false},   {"controller", false},
      {"1.2.3.", false},     {".1.2.3", false},     {"1.2.3.4:5566", false},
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
      {"0", true, 0},           {"-17", true, -17},      {"+5", true, 5},
      {"0x1f", true, 31},       {"0XFF", true, 255},     {"-0x10", true, -16},
      {"4294967295", true, 4294967295LL},                {"4294967296", false, 0},
      {"", false, 0},           {"-", false, 0},         {"0x", false, 0},
      {"12a", false, 0},        {" 1", false, 0},        {"99999999999999999999", false, 0},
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
  ASSERT_TRUE(Utf8ToUtf16(text, &wide));
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide[3], TDCHAR(0xD83D));
  EXPECT_EQ(Utf16ToUtf8(wide.data(), wide.size()), text);
}

TEST(Text, MalformedInputIsRefusedOrReplaced) {
  tdtext wide;
  for (const char* bad : {"\x80", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(Utf8ToUtf16(bad, &wide)) << "bytes of " << bad;
  const TDCHAR lone[] = {'a', TDCHAR(0xD800), 'b', TDCHAR(0xDC00)};
  EXPECT_EQ(Utf16ToUtf8(lone, 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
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
  const uint8_t bytes[] = {0x00, 0xAB, 0x7f};
  EXPECT_EQ(HexBytes(bytes, 3), "00ab7f");
}

TEST(Json, StringsAreEscapedAndObjectsKeepTheirOrder) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(JsonString("\xC3\xA9"), "\"\xC3\xA9\"");
  EXPECT_EQ(JsonString("a\xFF"), "\"a\xEF\xBF\xBD\"");
  CJsonObject o;
  o.Text("name", "Api10").Number("result", -1).Flag("ok", false).Null("x").Raw("list",
                                                                               JsonArray({"1", "2"}));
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
}

}  // namespace
}  // namespace tdctl

// tdgate without a broker or a controller: the configuration's checks with
// their lines, the sharing of a file, the password's sources, write
// payloads, a call plan's outputs, the alarm spool across runs, the log and
// the metrics page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "tdapi/tdapi.h"
#include "tools/tdgate/calls.h"
#include "tools/tdgate/config.h"
#include "tools/tdgate/json.h"
#include "tools/tdgate/log.h"
#include "tools/tdgate/metrics.h"
#include "tools/tdgate/spool.h"

namespace {

using tdgate::Config;
using tdgate::Value;

// Keeps one temporary directory for the length of a test. Errors() writes its text over the same
// gate.toml, so a test can load several configurations one after the other.
class ConfigFile : public ::testing::Test {
 protected:
  // The errors of `text` as a configuration file (empty: it loads).
  std::vector<std::string> Errors(const std::string& text, Config* out = nullptr) {
    const std::string path = (dir_ / "gate.toml").string();
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before LoadConfig() opens the file.
    std::ofstream(path) << text;
    // A fresh Config for every call, so that no setting of an earlier text can show up in what a
    // later check sees.
    Config config;
    std::vector<std::string> errors;
    tdgate::LoadConfig(path, &config, &errors);
    // An error starts with the file's path and one separator character. Cutting both makes the
    // expected texts independent of the temporary directory's name. An error shorter than that
    // prefix would make substr() throw.
    for (std::string& e : errors) e = e.substr(path.size() + 1);  // "LINE: what"
    // The caller's configuration is replaced even when there were errors, so a test has to check
    // that the list is empty before it relies on the values.
    if (out) *out = config;
    return errors;
  }
  td::test::TempDir dir_;
};

TEST_F(ConfigFile, EachErrorNamesItsLine) {
  struct Case {
    const char* text;
    const char* error;  // the first error, "LINE: what" from its start
  };
  // Lines count from 1 by the "\n" in the text. A wrong value is reported at its own line, such as
  // 4 for "hots = 1" in the second case. A missing setting has no line, so its table's header
  // stands for it: 1 for a missing "host", 4 for an item's missing "key".
  const Case cases[] = {
      {"[[controller]]\nname = \"m1\"\n", "1: controller \"m1\": \"host\" is missing"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\nhots = 1\n",
       "4: controller: no setting \"hots\""},
      {"[[controller]]\nname = \"m/1\"\nhost = \"127.0.0.2\"\n", "2: controller: \"name\" is 1 to"},
      {"[[controller]]\nname = \"m1\"\nhost = \"mill.example\"\n",
       "3: controller \"m1\": \"host\" is a dotted IPv4 address"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.256\"\n",
       "3: controller \"m1\": \"host\" is a dotted IPv4 address"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\ntimeout_ms = 0\n",
       "4: \"timeout_ms\" is a whole number from 1 to 600000"},
      {"[broker]\npassword = \"secret\"\n[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n",
       "2: broker: a password is never written here"},
      {"[broker]\nuser = \"u\"\ncert = \"/c.pem\"\n[[controller]]\nname = \"m\"\nhost = "
       "\"127.0.0.2\"\n",
       "1: broker: \"cert\" and \"key\" go together"},
      {"[gateway]\nlog_level = \"loud\"\n[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n",
       "2: gateway: \"log_level\" is"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller]]\nname = \"m1\"\n"
       "host = \"127.0.0.3\"\n",
       "4: a second controller \"m1\""},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller]]\nname = \"m2\"\n"
       "host = \"127.0.0.2\"\n",
       "4: controller \"m2\": a second controller on host 127.0.0.2"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\ngateway = \"a\"\n[[controller]]\n"
       "name = \"m2\"\nhost = \"127.0.0.3\"\n",
       "1: some controllers name their \"gateway\" and some do not"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\ncall = 10\n"
       "args = [1]\n",
       "4: controller \"m1\": item: \"key\" is missing"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = \"Api9999\"\n",
       "6: controller \"m1\": item \"a\": no export Api9999 with a handle twin"},
      // A list the function reads has no place in an item.
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = 8\n",
       "6: controller \"m1\": item \"a\": Api8 takes buf<268>, count: an item cannot give its"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = \"api10\"\n",
       "4: controller \"m1\": item \"a\": Api10 takes 1 values (i32, &i32), \"args\" gives 0"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = 10\nargs = [\"x\"]\n",
       "7: controller \"m1\": item \"a\": argument 1 of Api10: a number is expected"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = 22\nargs = [3]\nwrite = 23\nwrite_args = [3, 300]\n",
       "9: controller \"m1\": item \"a\": argument 2 of Api23: 300 is outside 0 to 255"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = 10\nargs = [3]\nwrite = 10\nwrite_args = [3]\n",
       "8: controller \"m1\": item \"a\": Api10 takes 1 values, none left for the written value"},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n[[controller.item]]\nkey = \"a\"\n"
       "call = 10\nargs = [3]\n[[controller.item]]\nkey = \"a\"\ncall = 7\n",
       "8: controller \"m1\": a second item \"a\""},
      {"[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\n", "3: "},
      {"[gateway]\nid = \"g\"\n", "1: no controller"},
      {"[gateway]\nid = \"_g\"\n[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n",
       "2: gateway: \"id\" is 1 to 64"},
  };
  // Just the first error is compared, and just its beginning, so a text may cause further errors
  // and a message may go on with a hint without breaking its case.
  for (const Case& c : cases) {
    const std::vector<std::string> errors = Errors(c.text);
    ASSERT_FALSE(errors.empty()) << c.text;
    // rfind() with position 0 can match nowhere but at the start, so it gives 0 for a prefix and
    // npos otherwise. The text is printed because the cases have no names.
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0] << "\n  for: " << c.text;
  }
}

// One load reports three faults from two tables, so an early error must not end the reading of the
// file.
TEST_F(ConfigFile, EveryErrorOfTheFileIsNamed) {
  const std::vector<std::string> errors =
      Errors("[gateway]\nwrites = 1\n[[controller]]\nname = \"m1\"\nhost = \"x\"\nalarm = true\n");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "2: \"writes\" is true or false");
  EXPECT_EQ(errors[1].rfind("6: controller: no setting \"alarm\"", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("5: controller \"m1\": \"host\"", 0), 0u) << errors[2];
}

TEST_F(ConfigFile, DefaultsAndItemsLoad) {
  Config config;
  // The intervals set three levels against each other: 250 in the defaults, 500 in the controller,
  // 50 in the second item. The nearest one has to win. The timeout is given in the defaults alone
  // and has to reach the controller.
  ASSERT_TRUE(Errors("[defaults]\ntimeout_ms = 700\ninterval_ms = 250\n"
                     "[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\ninterval_ms = 500\n"
                     "[[controller.item]]\nkey = \"spindle\"\ncall = \"Api10\"\nargs = [3219]\n"
                     "write = \"Api9\"\n"
                     "[[controller.item]]\nkey = \"fast\"\ncall = 258\nargs = [1]\n"
                     "interval_ms = 50\n",
                     &config)
                  .empty());
  ASSERT_EQ(config.controllers.size(), 1u);
  const tdgate::ControllerConfig& c = config.controllers[0];
  EXPECT_EQ(c.timeoutMs, 700);
  ASSERT_EQ(c.items.size(), 2u);
  // This item has no interval of its own and takes the controller's 500, not the 250 of the
  // defaults.
  EXPECT_EQ(c.items[0].intervalMs, 500);
  EXPECT_TRUE(c.items[0].writable);
  // The setter takes the item's own argument first; the payload brings the value.
  ASSERT_EQ(c.items[0].writeArgs.size(), 1u);
  EXPECT_EQ(c.items[0].writeArgs[0].number, 3219);
  // Two inputs against one stored argument: the place left over is the one that the written value
  // fills.
  EXPECT_EQ(c.items[0].write.inputs(), 2u);
  // An alias calls its own twin.
  EXPECT_EQ(c.items[1].read.row().twin, 1258);
  EXPECT_EQ(c.items[1].intervalMs, 50);
  EXPECT_FALSE(c.items[1].writable);
  // A writable item does not turn writing on for the gateway. That is a separate setting, and it
  // is off unless the file says otherwise.
  EXPECT_FALSE(config.gateway.writes);
  // Api62 (text, tbuf, cap, i32) read with ["x", 5]; Api90 (i32, i32, i32)
  // cannot take "x" first, so it takes none of them: 5 is not its first.
  ASSERT_TRUE(Errors("[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\n"
                     "[[controller.item]]\nkey = \"k\"\ncall = 62\nargs = [\"x\", 5]\n"
                     "write = 90\n",
                     &config)
                  .empty());
  // The second load has replaced config as a whole, so the reference c from above must not be used
  // here. The check goes through config again.
  EXPECT_TRUE(config.controllers[0].items[0].writeArgs.empty());
}

TEST_F(ConfigFile, ASharedFileGivesEachGatewayItsControllers) {
  Config config;
  ASSERT_TRUE(Errors("[[controller]]\nname = \"m1\"\nhost = \"127.0.0.2\"\ngateway = \"a\"\n"
                     "[[controller]]\nname = \"m2\"\nhost = \"127.0.0.3\"\ngateway = \"b\"\n"
                     "[[controller]]\nname = \"m3\"\nhost = \"127.0.0.4\"\ngateway = \"a\"\n",
                     &config)
                  .empty());
  // KeepShare() removes controllers from the configuration it is given, so the first share is
  // taken from a copy and config stays whole for the second.
  Config a = config;
  tdgate::KeepShare("a", &a);
  ASSERT_EQ(a.controllers.size(), 2u);
  // The controllers that stay keep the order of the file: m1 and m3, with m2 of gateway "b" gone
  // from between them.
  EXPECT_EQ(a.controllers[0].name, "m1");
  EXPECT_EQ(a.controllers[1].name, "m3");
  // A gateway that no controller names ends up with none at all. It does not fall back to the
  // whole list.
  tdgate::KeepShare("c", &config);
  EXPECT_TRUE(config.controllers.empty());
}

TEST_F(ConfigFile, PasswordComesFromItsFileOrVariable) {
  tdgate::BrokerConfig broker;
  std::string password, error;
  // With neither a file nor a variable named, there is no password to read. That is a success with
  // an empty password, not an error.
  EXPECT_TRUE(tdgate::ReadPassword(broker, &password, &error));
  EXPECT_EQ(password, "");

  broker.passwordFile = (dir_ / "password").string();
  // The file is named but does not exist yet. This has to fail, since an empty password would hide
  // the missing file.
  EXPECT_FALSE(tdgate::ReadPassword(broker, &password, &error));
  // The password is the first line without its line end. Both characters of "\r\n" must go, or a
  // file saved with such line ends would give a password with a stray "\r".
  std::ofstream(broker.passwordFile) << "s3cret\r\nnext line\n";
  EXPECT_TRUE(tdgate::ReadPassword(broker, &password, &error));
  EXPECT_EQ(password, "s3cret");

  // The file's name is cleared so that the variable is the one source left. Which of the two would
  // win is not tested here.
  broker.passwordFile.clear();
  broker.passwordEnv = "TDGATE_TEST_PASSWORD";
  ::unsetenv("TDGATE_TEST_PASSWORD");
  // The variable was removed just before, so a value in the environment of the test run cannot
  // make this pass. The error gives the variable's name.
  EXPECT_FALSE(tdgate::ReadPassword(broker, &password, &error));
  EXPECT_EQ(error, "the environment has no TDGATE_TEST_PASSWORD (broker password)");
  ::setenv("TDGATE_TEST_PASSWORD", "from env", 1);
  EXPECT_TRUE(tdgate::ReadPassword(broker, &password, &error));
  EXPECT_EQ(password, "from env");
  ::unsetenv("TDGATE_TEST_PASSWORD");
}

TEST(Payload, NumbersTextsAndArrays) {
  struct Case {
    const char* payload;
    bool ok;
    size_t values;
  };
  // The last member is the number of values a payload yields: one for a bare number or text, the
  // length for an array, and none for "[]", which is still valid. Refused are an empty payload,
  // anything left after the first value as in "4 2", a fraction, and a number too large for 64
  // bits.
  const Case cases[] = {
      {"42", true, 1},
      {" -7 ", true, 1},
      {"\"a \\\"b\\\"\"", true, 1},
      {"[1, \"x\", 3]", true, 3},
      {"[]", true, 0},
      {"", false, 0},
      {"4 2", false, 0},
      {"[1,", false, 0},
      {"1.5", false, 0},
      {"\"open", false, 0},
      {"99999999999999999999999", false, 0},
      {"\"a\xFF\"", false, 0},  // no UTF-8
  };
  for (const Case& c : cases) {
    std::vector<Value> values;
    std::string error;
    EXPECT_EQ(tdgate::ParsePayload(c.payload, &values, &error), c.ok) << c.payload;
    // The count is compared for accepted payloads alone, so the test demands nothing of what a
    // refused one leaves in values.
    if (c.ok) {
      EXPECT_EQ(values.size(), c.values) << c.payload;
    }
  }
  std::vector<Value> values;
  std::string error;
  // Counting does not show that the contents are right. Here the escaped quotes must come out as
  // plain quotes and the minus sign must survive.
  ASSERT_TRUE(tdgate::ParsePayload("[\"a \\\"b\\\"\", -3]", &values, &error));
  EXPECT_EQ(values[0].text, "a \"b\"");
  EXPECT_EQ(values[1].number, -3);
}

// A host's text becomes UTF-8 for the JSON value, whatever its UTF-16 holds.
TEST(Payload, HostTextsBecomeUtf8) {
  // a, é, a pair, a high half alone, b, a low half alone.
  const char16_t text[] = {u'a', 0x00E9, 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
  // The array has no terminator, so its length of 7 units is passed. The pair D83D DE00 is
  // U+1F600, four bytes in UTF-8, and each lone half becomes U+FFFD, the bytes EF BF BD. The
  // expected literal is split before "b" because the compiler would otherwise read that letter as
  // another digit of "\xBD".
  EXPECT_EQ(td::platform::WideToUtf8(text, 7),
            "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

// A stand-in for a twin that fills its outputs as the library would: a
// count above the room it was given (as a host may send), a text, a byte.
int32_t FillOutputs(const intptr_t* w) {
  // The words follow the row's signature with the handle in front: w[1] and w[2] are the inputs,
  // w[3] to w[5] the records, their room and their count, w[6] and w[7] the text and its room,
  // w[8] the byte. A plan that left out the handle or shifted a word would fail here or write to a
  // wrong place.
  if (reinterpret_cast<void*>(w[0]) != reinterpret_cast<void*>(0x1234)) return TD_E_FAIL;
  const int32_t capacity = static_cast<int32_t>(w[4]);
  uint8_t* records = reinterpret_cast<uint8_t*>(w[3]);
  // A record has two bytes, so the capacity counts records and the loop runs over twice as many
  // bytes. They rise from A0: room for 3 ends with a4a5, room for 20 with c6c7.
  for (int32_t i = 0; i < capacity * 2; ++i) records[i] = static_cast<uint8_t>(0xA0 + i);
  *reinterpret_cast<int32_t*>(w[5]) = capacity + 5;
  // As the library copies a text: at most the room, without its end when cut.
  char16_t* text = reinterpret_cast<char16_t*>(w[6]);
  const char16_t said[] = u"Stufe \u00e9 \"1\"";
  const size_t room = static_cast<size_t>(w[7]);
  // The text has 11 characters and a terminator. With room for 3, "Stu" is copied and no
  // terminator follows, so the reader has to stop at the room by itself. With room for 20 the
  // terminator is copied too.
  for (size_t i = 0; i < sizeof said / sizeof said[0] && i < room; ++i) text[i] = said[i];
  *reinterpret_cast<uint8_t*>(w[8]) = static_cast<uint8_t>(w[1] + w[2]);
  return TD_S_OK;
}

TEST(CallPlan, OutputsBecomeTheValue) {
  // The signature drives the plan: i32 and u8 are inputs, while the buffers, their capacities and
  // the "&" parameters are the plan's to supply. Changing it means changing the word numbers in
  // FillOutputs().
  const tdgate::GateRow row{99, "Api99", 1099, "i32, u8, buf<2>, cap, &cnt, tbuf, cap, &u8",
                            &FillOutputs};
  tdgate::CCallPlan plan;
  std::string error;
  // The 3 is the room for the records and for the characters of the text alike, as the expected
  // value further down shows for both.
  ASSERT_TRUE(plan.Make(row, 3, &error)) << error;
  ASSERT_EQ(plan.inputs(), 2u);
  Value big;
  // 256 is the first number that a u8 cannot hold. Input 1 is the second one, counted from 0.
  big.number = 256;
  EXPECT_FALSE(plan.CheckInput(1, big, &error));
  EXPECT_EQ(error, "256 is outside 0 to 255");
  std::vector<Value> values(2);
  // FillOutputs() returns the sum of both inputs in its byte, so the 42 at the end of the JSON
  // proves that 40 and 2 arrived.
  values[0].number = 40;
  values[1].number = 2;
  std::string json;
  // The twin reports capacity + 5, here 8 records, although it filled 3. The list has to end at
  // the 3 there was room for.
  ASSERT_EQ(plan.Call(reinterpret_cast<void*>(0x1234), values, &json), TD_S_OK);
  // Never more records or characters than the room, whatever the host says.
  EXPECT_EQ(json, "[[\"a0a1\",\"a2a3\",\"a4a5\"],\"Stu\",42]");
  // FillOutputs() refuses any handle but 0x1234, and the caller has to get that failure back as
  // the result.
  EXPECT_EQ(plan.Call(nullptr, values, &json), TD_E_FAIL);

  // Make() is called again on the same plan, so what it held for a room of 3 has to give way
  // entirely.
  ASSERT_TRUE(plan.Make(row, 20, &error)) << error;
  ASSERT_EQ(plan.Call(reinterpret_cast<void*>(0x1234), values, &json), TD_S_OK);
  // The 20th record ends the list.
  const size_t end = json.find("\"c6c7\"],");
  ASSERT_NE(end, std::string::npos) << json;
  // The searched text is 8 characters long, so the rest starts at the value after the list. The
  // quotes inside the text are escaped for JSON, while the é stays as its two UTF-8 bytes.
  EXPECT_EQ(json.substr(end + 8), "\"Stufe \xc3\xa9 \\\"1\\\"\",42]");
}

TEST(AlarmSpool, KeepsOrderAcrossRunsAndGivesWayWhenFull) {
  td::test::TempDir dir;
  const std::string path = (dir / "alarms.spool").string();
  std::vector<std::string> sent;
  std::vector<int> mids;
  // Stands for the MQTT client. It takes every alarm and gives it the number of messages in sent
  // as its id, so the ids start at 1 again whenever sent is cleared.
  auto publish = [&](const std::string& topic, const std::string& payload, int* mid) {
    sent.push_back(topic + " " + payload);
    *mid = static_cast<int>(sent.size());
    mids.push_back(*mid);
    return true;
  };
  std::string error;
  {
    // The block ends this spool before the next one opens the same path, which is how the test
    // plays a restart of the program.
    tdgate::CAlarmSpool spool;
    ASSERT_TRUE(spool.Open(path, 3, &error)) << error;
    // Four alarms go into a spool with room for three. The oldest gives way, so 2, 3 and 4 stay
    // and one is counted as dropped.
    for (int i = 1; i <= 4; ++i) spool.Add("tdapi/m1/alarm", "\"wparam\":" + std::to_string(i));
    EXPECT_EQ(spool.depth(), 3u);
    EXPECT_EQ(spool.dropped(), 1u);
    spool.Hand(publish);
    ASSERT_EQ(sent.size(), 3u);
    // The caller adds the members without braces. The spool puts the sequence number in front and
    // closes the object, and the number is the alarm's own, not its place in the queue.
    EXPECT_EQ(sent[0], "tdapi/m1/alarm {\"seq\":2,\"wparam\":2}");
    // Handing an alarm over does not remove it. It leaves the spool when its message id is
    // acknowledged: id 1 belongs to alarm 2, so 3 and 4 remain.
    spool.Acknowledged(mids[0]);
    EXPECT_EQ(spool.depth(), 2u);
  }
  // What was not acknowledged goes out again, in order; numbering goes on.
  sent.clear();
  {
    tdgate::CAlarmSpool spool;
    ASSERT_TRUE(spool.Open(path, 3, &error)) << error;
    EXPECT_EQ(spool.depth(), 2u);
    // The new number is 5 although just two alarms are waiting. It continues from what the file
    // holds and does not depend on the depth.
    EXPECT_EQ(spool.Add("tdapi/m1/alarm", "\"wparam\":5"), 5u);
    spool.Hand([&](const std::string& t, const std::string& p, int* mid) {
      *mid = static_cast<int>(100 + sent.size());
      sent.push_back(t + " " + p);
      return sent.size() < 2;  // the client takes one, then refuses
    });
    // Three alarms wait but the client saw two: the spool stops at the first refusal, because
    // going on would let alarm 5 overtake alarm 4.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "tdapi/m1/alarm {\"seq\":3,\"wparam\":3}");
    // The refused alarm does not count as handed over, so the next Hand() has to offer it again.
    EXPECT_EQ(spool.handed(), 1u);
    spool.Acknowledged(100);
    sent.clear();
    // Alarm 3 went with the acknowledgement of id 100. The refused alarm 4 now comes first, and 5
    // follows it for the first time.
    spool.Hand(publish);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "tdapi/m1/alarm {\"seq\":4,\"wparam\":4}");
    EXPECT_EQ(sent[1], "tdapi/m1/alarm {\"seq\":5,\"wparam\":5}");
    // Unlike sent, mids is not cleared, so its last two entries are the ids of the latest Hand():
    // 1 for alarm 4 and 2 for alarm 5.
    spool.Acknowledged(mids[mids.size() - 2]);
    spool.Acknowledged(mids.back());
    EXPECT_EQ(spool.depth(), 0u);
  }
  tdgate::CAlarmSpool spool;
  ASSERT_TRUE(spool.Open(path, 3, &error)) << error;
  EXPECT_EQ(spool.depth(), 0u);
  // The file keeps the next number even when no alarm is left in it. Otherwise a restart with an
  // empty spool would begin at 1 again and repeat numbers already sent.
  EXPECT_EQ(spool.Add("tdapi/m1/alarm", "\"wparam\":6"), 6u);

  std::ofstream(path) << "something else\n";
  tdgate::CAlarmSpool other;
  // A file that is not a spool is refused, so a wrong path in the settings shows up as an error.
  EXPECT_FALSE(other.Open(path, 3, &error));
}

TEST(AlarmSpool, ADamagedFileIsReadAsFarAsItCan) {
  td::test::TempDir dir;
  const std::string path = (dir / "alarms.spool").string();
  struct Case {
    const char* text;
    bool opens;
    size_t depth;
  };
  // The header's next number has to be readable, since without it numbers could repeat: missing,
  // not a number and too large are all refused. A bad alarm line costs no more than itself, so in
  // the last case two of five lines are kept.
  const Case cases[] = {
      {"tdgate-alarms 1 next \n", false, 0},
      {"tdgate-alarms 1 next x7\n", false, 0},
      {"tdgate-alarms 1 next 99999999999999999999999\n", false, 0},
      // Lines that are no alarm are left out, the others kept.
      {"tdgate-alarms 1 next 3\nx t {}\n1 tdapi/m1/alarm {\"seq\":1}\n"
       "99999999999999999999999 t {}\n-x\n2 tdapi/m1/alarm {\"seq\":2}\n",
       true, 2},
  };
  for (const Case& c : cases) {
    // The stream closes at the end of the statement, so Open() reads the complete text of this
    // case and nothing of the one before.
    std::ofstream(path, std::ios::trunc) << c.text;
    tdgate::CAlarmSpool spool;
    std::string error;
    EXPECT_EQ(spool.Open(path, 10, &error), c.opens) << c.text;
    if (c.opens) {
      EXPECT_EQ(spool.depth(), c.depth) << c.text;
    }
  }
}

TEST(AlarmSpool, StaysSmallWhileTheBrokerIsAway) {
  td::test::TempDir dir;
  const std::string path = (dir / "alarms.spool").string();
  constexpr int kAlarms = 5000;
  std::string error;
  {
    tdgate::CAlarmSpool spool;
    ASSERT_TRUE(spool.Open(path, 3, &error)) << error;
    for (int i = 1; i <= kAlarms; ++i)
      spool.Add("tdapi/m1/alarm", "\"wparam\":" + std::to_string(i));
    // Room for three out of 5000 leaves 4997 dropped.
    EXPECT_EQ(spool.dropped(), static_cast<uint64_t>(kAlarms - 3));
  }
  // Nothing was acknowledged: the file is written anew as alarms give way,
  // not only on acknowledgements.
  std::ifstream in(path);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  // One line for each alarm added would make at least 5000. The limit is far below that, yet
  // leaves room for lines to gather between two rewrites.
  EXPECT_LT(lines, 2000u);
  tdgate::CAlarmSpool spool;
  ASSERT_TRUE(spool.Open(path, 3, &error)) << error;
  EXPECT_EQ(spool.depth(), 3u);
  // The rewriting must not lose the numbering: after 5000 alarms the next one is 5001, though the
  // file holds just three.
  EXPECT_EQ(spool.Add("tdapi/m1/alarm", "\"wparam\":0"), static_cast<uint64_t>(kAlarms + 1));
}

// A line that quotes what came from outside (a write request's payload) is
// still one line: a line break in it would start a line of its own, with a
// priority prefix of the sender's choosing.
TEST(Log, OneLinePerEvent) {
  ::testing::internal::CaptureStderr();
  // "\n" and "\r" each become "?", so the forged "<0>" ends up in the middle of the line, where it
  // is no prefix. The single line break left is the one that ends the event.
  tdgate::Log(tdgate::Priority::kWarning, "refused: \"x\n<0>forged\r\"");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "<4>refused: \"x?<0>forged?\"\n");
}

namespace p = td::platform;

// A socket connected to 127.0.0.1:`port`, or kInvalidSocket.
p::SocketHandle ConnectTo(uint16_t port) {
  p::SocketHandle s = p::CreateStreamSocket();
  // When the connection fails, the socket is closed here, so a caller has something to close only
  // if it got a valid handle.
  if (s != p::kInvalidSocket && p::Connect(s, p::LoopbackAddress(), port) != 0) {
    p::CloseSocket(s);
    return p::kInvalidSocket;
  }
  return s;
}

// A port of 127.0.0.1 that nothing listens on just now.
uint16_t FreePort() {
  p::SocketHandle probe = p::CreateStreamSocket();
  uint32_t address = 0;
  uint16_t port = 0;
  // Port 0 lets the system choose. The number it chose is known after the bind and is read back
  // with LocalAddress().
  EXPECT_EQ(p::Bind(probe, p::LoopbackAddress(), 0), 0);
  EXPECT_EQ(p::LocalAddress(probe, &address, &port), 0);
  p::CloseSocket(probe);
  return port;
}

TEST(MetricsPage, AClientThatTricklesItsRequestHoldsNothingUp) {
  using namespace std::chrono_literals;
  ASSERT_EQ(p::SocketStartup(), 0);
  const uint16_t port = FreePort();
  tdgate::CMetricsPage page;
  std::string error;
  ASSERT_TRUE(page.Start(
      port, [] { return std::string("tdgate_up 1\n"); }, &error))
      << error;
  p::SocketHandle fast = ConnectTo(port);
  ASSERT_NE(fast, p::kInvalidSocket);
  const std::string request = "GET /metrics HTTP/1.0\r\n\r\n";
  p::Send(fast, request.data(), static_cast<int>(request.size()));
  // A bound on the reads below, so a page that never answers ends the loop and fails the test
  // where it would otherwise hang.
  p::SetSocketTimeouts(fast, 5000);
  std::string answer;
  char buffer[512];
  // The loop ends when Receive() gives 0 or less. The page closes the connection after its answer,
  // and that marks the end of the body.
  for (int n; (n = p::Receive(fast, buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  p::CloseSocket(fast);
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\n\r\ntdgate_up 1\n"), std::string::npos) << answer;

  // A byte every 100 ms, each well within the wait for one, for up to 10 s.
  p::SocketHandle slow = ConnectTo(port);
  ASSERT_NE(slow, p::kInvalidSocket);
  std::atomic<bool> done{false};
  // The client sends no line break, so its request never becomes complete. The loop ends early
  // once done is set or the page has closed the connection and sending fails.
  std::thread trickle([&] {
    for (int i = 0; i < 100 && !done; ++i) {
      if (p::Send(slow, "G", 1) != 1) break;
      std::this_thread::sleep_for(100ms);
    }
  });
  // Gives the page time to accept the slow client and read a few bytes, so that Stop() meets it in
  // the middle of a request.
  std::this_thread::sleep_for(300ms);
  const auto before = std::chrono::steady_clock::now();
  page.Stop();
  const auto took = std::chrono::steady_clock::now() - before;
  // done is set after the time is taken. Set before Stop(), it would silence the client and hide
  // the very wait that is measured. The thread is joined before its socket is closed, since it
  // still sends on it.
  done = true;
  trickle.join();
  p::CloseSocket(slow);
  p::SocketCleanup();
  // The client could go on for 10 s, so a Stop() that waited for it would be well over the 4 s.
  EXPECT_LT(took, 4s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
}

// With no descriptor left in the process, a waiting client cannot be
// accepted: the page tries again after a pause, not in a loop that takes a
// processor for as long as it lasts.
TEST(MetricsPage, NoDescriptorLeftTakesNoProcessor) {
  using namespace std::chrono_literals;
  ASSERT_EQ(p::SocketStartup(), 0);
  const uint16_t port = FreePort();
  tdgate::CMetricsPage page;
  std::string error;
  ASSERT_TRUE(page.Start(
      port, [] { return std::string(); }, &error))
      << error;
  // The client's socket must exist before the limit is lowered, since no descriptor can be had
  // afterwards. Connecting it needs no new one.
  p::SocketHandle client = p::CreateStreamSocket();
  ASSERT_NE(client, p::kInvalidSocket);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // open() returns the lowest free number, so every number below it is in use.
  const int lowestFree = open("/dev/null", O_RDONLY);  // the next descriptor given
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = saved;
  // The limit is one more than the highest number allowed. If 7 is the lowest free one, a limit of
  // 7 allows 0 to 6, which are all taken.
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // This succeeds although the page cannot accept: the system completes the connection and keeps
  // it in the listening socket's queue, where it stays ready and would wake a waiting loop again
  // and again.
  ASSERT_EQ(p::Connect(client, p::LoopbackAddress(), port), 0);
  rusage before{}, after{};
  // RUSAGE_SELF adds up all threads of the process, so the page's own thread is included while
  // this one sleeps.
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(500ms);
  getrusage(RUSAGE_SELF, &after);
  // The limit is restored before anything is reported, as the rest of the test and the tests after
  // it need descriptors again.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  auto micros = [](const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
  };
  // A loop without a pause would use close to 500000 us in this time. A fifth of that separates
  // the two cases clearly, even on a busy machine.
  EXPECT_LT(micros(after) - micros(before), 100000L) << "processor time in 500 ms, in us";
  page.Stop();
  p::CloseSocket(client);
  p::SocketCleanup();
}

}  // namespace

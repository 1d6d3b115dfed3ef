// The settings reader: which lines carry which value, the number
// conversions, fields that the values do not fit, and the two file
// locations with their line pieces.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "discovery/settings.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace td {
namespace {

namespace fs = std::filesystem;

Settings Apply(std::string line, Settings s = Settings()) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  ApplySettingsLine(buffer.data(), &s);
  return s;
}

TEST(SettingsLine, TagTestIsAScatteredSubsequenceInOrder) {
  struct Case {
    const char* line;
    const char* tag;
    bool holds;
  } cases[] = {
      {"<TimeOut>5000</TimeOut>", "<TimeOut>", true},
      {"< TimeOut >5000", "<TimeOut>", true},  // blanks inside the brackets
      {"x<yTzimeOut>", "<TimeOut>", true},     // characters between the tag's
      {"TimeOut>5000<", "<TimeOut>", false},   // "<" only after the name
      {"<TimeOu", "<TimeOut>", false},         // the line ends first
      {"", "<TimeOut>", false},                // an empty line holds nothing
      {"<timeout>5000", "<TimeOut>", false},   // letter case counts
  };
  for (const Case& c : cases) EXPECT_EQ(LineHoldsTag(c.line, c.tag), c.holds) << c.line;
}

TEST(SettingsLine, EachTagSetsItsValue) {
  struct Case {
    const char* line;
    int32_t mode;
    const char* ip;
    int32_t timeOut;
    const char* serial;
  } cases[] = {
      {"<TransferMode>2</TransferMode>\n", 2, "", 3000, ""},
      {"  <TransferMode>  -7x</TransferMode>", -7, "", 3000, ""},
      {"<TransferMode>abc</TransferMode>", 0, "", 3000, ""},
      {"<TransferMode>99999999999</TransferMode>", INT32_MAX, "", 3000, ""},
      {"<ServerIP>10.0.0.5</ServerIP>", 0, "10.0.0.5", 3000, ""},
      {"<ServerIP>10.0.0.5\n", 0, "10.0.0.5\n", 3000, ""},  // no closing tag: the line break stays
      {"<TimeOut>5000</TimeOut>", 0, "", 5000, ""},
      {"<TimeOut>0x1F4</TimeOut>", 0, "", 500, ""},
      {"<TimeOut>010</TimeOut>", 0, "", 8, ""},
      {"<TimeOut>12ms</TimeOut>", 0, "", 12, ""},
      {"<TimeOut>0b101</TimeOut>", 0, "", 0, ""},  // no binary numbers: 0, then a letter
      {"<TimeOut>-0B1</TimeOut>", 0, "", 0, ""},
      {"<TimeOut>-1</TimeOut>", 0, "", -1, ""},  // 0xFFFFFFFF, as the C runtime makes it
      {"<TimeOut>99999999999</TimeOut>", 0, "", -1, ""},
      {"<TimeOut>\n", 0, "", 0, ""},
      {"<SerialNo>TD-0042</SerialNo>", 0, "", 3000, "TD-0042"},
      // Two tags: the first of the order wins, the value is the first one's.
      {"<ServerIP>10.0.0.5</ServerIP><TimeOut>10</TimeOut>", 0, "10.0.0.5", 3000, ""},
      {"<TimeOut>10</TimeOut><TransferMode>1</TransferMode>", 10, "", 3000, ""},
      {"<SerialNo", 0, "", 3000, ""},  // no ">": the tag is not all there
      {"<Serial No>x</Serial No>", 0, "", 3000, "x"},
  };
  for (const Case& c : cases) {
    const Settings s = Apply(c.line);
    EXPECT_EQ(s.transferMode, c.mode) << c.line;
    EXPECT_STREQ(s.serverIP, c.ip) << c.line;
    EXPECT_EQ(s.timeOut, c.timeOut) << c.line;
    EXPECT_STREQ(s.serialNo, c.serial) << c.line;
    EXPECT_FALSE(s.serverIPTooLong || s.serialNoTooLong) << c.line;
  }
}

TEST(SettingsLine, ValuesLongerThanTheirFieldsAreMarkedAndNotKept) {
  struct Case {
    const char* line;
    bool ipTooLong, serialTooLong;
  } cases[] = {
      {"<ServerIP>192.168.100.200</ServerIP>", false, false},  // 15 characters fit
      {"<ServerIP>192.168.100.200\n", true, false},            // with its line break 16 do not
      {"<ServerIP>192.168.100.200.1</ServerIP>", true, false},
      {"<SerialNo>0123456789012345678901234567890</SerialNo>", false, false},  // 31
      {"<SerialNo>01234567890123456789012345678901</SerialNo>", false, true},  // 32
  };
  for (const Case& c : cases) {
    Settings before;
    std::strcpy(before.serverIP, "10.1.1.1");
    std::strcpy(before.serialNo, "OLD");
    const Settings s = Apply(c.line, before);
    EXPECT_EQ(s.serverIPTooLong, c.ipTooLong) << c.line;
    EXPECT_EQ(s.serialNoTooLong, c.serialTooLong) << c.line;
    // A field too small is left empty; nothing is written past it.
    if (c.ipTooLong) {
      EXPECT_STREQ(s.serverIP, "") << c.line;
    }
    if (c.serialTooLong) {
      EXPECT_STREQ(s.serialNo, "") << c.line;
    }
    EXPECT_EQ(s.serverIP[kServerIPSize - 1], '\0');
    EXPECT_EQ(s.serialNo[kSerialNoSize - 1], '\0');
  }
  // A later value that fits makes the field usable again.
  Settings s = Apply("<SerialNo>01234567890123456789012345678901</SerialNo>");
  s = Apply("<SerialNo>short</SerialNo>", s);
  EXPECT_FALSE(s.serialNoTooLong);
  EXPECT_STREQ(s.serialNo, "short");
}

// A shared directory of the test's own with the settings file at either place.
class SettingsFile : public ::testing::Test {
 protected:
  void Write(const std::string& folder, const std::string& text) {
    fs::create_directories(root_ / folder / "Common");
    std::ofstream(root_ / folder / "Common" / "VarizeSettings.xml", std::ios::binary) << text;
  }
  bool Read(Settings* s, const fs::path& dir) {
    const std::string native = test::NativePath(dir.string());
    const tdstring wide(native.begin(), native.end());
    return ReadSettingsBelow(wide.c_str(), s);
  }
  bool Read(Settings* s) { return Read(s, root_); }

  test::TempDir dir_;
  // The shared directory: the test's folder, unless a test moves it.
  fs::path root_ = dir_.path();
};

TEST_F(SettingsFile, FirstLocationBeforeSecond) {
  Write("StdMMIRes", "<TransferMode>2</TransferMode>\n");
  Settings s;
  ASSERT_TRUE(Read(&s));
  EXPECT_EQ(s.transferMode, 2);  // only the second exists
  Write("TDRes", "<TransferMode>1</TransferMode>\n");
  Settings t;
  ASSERT_TRUE(Read(&t));
  EXPECT_EQ(t.transferMode, 1);
}

TEST_F(SettingsFile, MissingFileKeepsTheDefaults) {
  Settings s;
  EXPECT_FALSE(Read(&s));
  EXPECT_EQ(s.transferMode, kTransferLocal);
  EXPECT_EQ(s.timeOut, kDefaultTimeOutMs);
  EXPECT_FALSE(ReadSettingsBelow(nullptr, &s));
}

TEST_F(SettingsFile, WholeFileLineByLine) {
  Write(
      "TDRes",
      "<?xml version=\"1.0\"?>\n<Settings>\n  <TransferMode>1</TransferMode>\n"
      "  <ServerIP>10.77.0.11</ServerIP>\n  <TimeOut>0x1F4</TimeOut>\n  <SerialNo>TD-1</SerialNo>\n"
      "</Settings>\n");
  Settings s;
  ASSERT_TRUE(Read(&s));
  EXPECT_EQ(s.transferMode, 1);
  EXPECT_STREQ(s.serverIP, "10.77.0.11");
  EXPECT_EQ(s.timeOut, 500);
  EXPECT_STREQ(s.serialNo, "TD-1");
}

TEST_F(SettingsFile, LongLinesArriveInPiecesOf127) {
  // 127 characters of padding fill the first piece; the tag in the rest of
  // the line is a line of its own.
  const std::string pad(127, ' ');
  // A tag spread over two pieces is in neither (no closing tag that would
  // hold it again).
  const std::string split = std::string(120, ' ') + "<TimeOut>7\n";
  Write("TDRes", pad + "<TransferMode>2</TransferMode>\n" + split);
  Settings s;
  ASSERT_TRUE(Read(&s));
  EXPECT_EQ(s.transferMode, 2);
  EXPECT_EQ(s.timeOut, kDefaultTimeOutMs);
}

// Only the file's first MiB is read: what lies beyond does not count, and a
// file that never ends (a link to a device) holds nothing up.
TEST_F(SettingsFile, OnlyTheFirstMebibyteIsRead) {
  const std::string line = std::string(99, ' ') + "\n";  // 100 bytes
  std::string padding;
  while (padding.size() + line.size() <= kSettingsFileLimit - 32) padding += line;
  const std::string head = "<TransferMode>1</TransferMode>\n";
  // The first tag within the first MiB, the second right behind it.
  std::string text = head + padding;
  text += std::string(kSettingsFileLimit - text.size() - 1, ' ') + "\n<TimeOut>5</TimeOut>\n";
  ASSERT_EQ(text.find("<TimeOut>"), kSettingsFileLimit);
  Write("TDRes", text);
  Settings s;
  ASSERT_TRUE(Read(&s));
  EXPECT_EQ(s.transferMode, 1);
  EXPECT_EQ(s.timeOut, kDefaultTimeOutMs) << "a value past the first MiB";
}

#ifndef _WIN32
TEST_F(SettingsFile, AFileThatNeverEndsIsReadToItsFirstMebibyteOnly) {
  fs::create_directories(root_ / "TDRes" / "Common");
  fs::create_symlink("/dev/zero", root_ / "TDRes" / "Common" / "VarizeSettings.xml");
  Settings s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Read(&s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(s.transferMode, kTransferLocal);
}
#endif

TEST_F(SettingsFile, PathLongerThan255IsNotRead) {
  // A directory whose settings path needs 256 characters or more: never cut
  // into a shorter path, not read at all.
  fs::path deep = root_;
  while (test::NativePath(deep.string()).size() +
             std::strlen("\\TDRes\\Common\\VarizeSettings.xml") <
         256)
    deep /= "d";
  const fs::path saved = root_;
  root_ = deep;
  Write("TDRes", "<TransferMode>1</TransferMode>\n");
  Write("StdMMIRes", "<TransferMode>1</TransferMode>\n");
  root_ = saved;
  // Where a path cut to its 255 characters would lead, a file waits too.
  for (const char* folder : {"TDRes", "StdMMIRes"}) {
    const std::string name = "VarizeSettings.xml";
    const size_t full = test::NativePath(deep.string()).size() + std::strlen("\\") +
                        std::strlen(folder) + std::strlen("\\Common\\") + name.size();
    ASSERT_GT(full, 255u);
    ASSERT_LT(full - 255, name.size()) << "the cut falls inside the file name";
    std::ofstream(deep / folder / "Common" / name.substr(0, name.size() - (full - 255)),
                  std::ios::binary)
        << "<TransferMode>1</TransferMode>\n";
  }
  Settings s;
  EXPECT_FALSE(Read(&s, deep));
  EXPECT_EQ(s.transferMode, kTransferLocal);
  // One level up the paths fit and the file is read.
  Write("TDRes", "<TransferMode>2</TransferMode>\n");
  Settings t;
  EXPECT_TRUE(Read(&t));
  EXPECT_EQ(t.transferMode, 2);
}

}  // namespace
}  // namespace td

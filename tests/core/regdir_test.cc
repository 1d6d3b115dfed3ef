// Ordinal 87: registered directories from the Dirs and SystemConfig keys.
#include <vector>

#include "core_fixture.h"

namespace td::test {
namespace {

constexpr TDRESULT kAccessDenied = static_cast<TDRESULT>(0x80070005u);
constexpr int kGuard = 16;  // characters watched past the offered capacity
constexpr TDCHAR kUntouched = 0x5A5A;

// Every byte of a literal but its terminator, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The length has to be given: built from the pointer alone, the string would end at the first
  // NUL. "\xFF\xFE\x00\x00garbage" yields 11 bytes this way and would yield 2 otherwise.
  return std::string(literal, N - 1);
}

// Read refills buffer_ on every call and Result decodes what is in it, so Result speaks of the
// latest Read only.
class RegisteredDir : public CoreTest {
 protected:
  // Calls ordinal 87 with `capacity` characters offered out of a larger
  // buffer whose tail must stay untouched.
  TDRESULT Read(Tdapi& api, const std::string& name, int32_t capacity) {
    // A negative capacity counts as 0 here, since cast to size_t it would be a huge size; the
    // library still receives it unchanged. Capacity 11 gives 27 characters, capacity -1 gives the
    // 16 guard characters alone.
    buffer_.assign(static_cast<size_t>(capacity > 0 ? capacity : 0) + kGuard, kUntouched);
    std::basic_string<TDCHAR> text = Text(name);
    TDRESULT r = api.GetRegisteredDir(text.c_str(), buffer_.data(), capacity);
    // Starts at the first character that was not offered. EXPECT rather than ASSERT, because a
    // fatal assertion cannot be used in a function that returns a value.
    for (size_t i = static_cast<size_t>(capacity > 0 ? capacity : 0); i < buffer_.size(); ++i) {
      EXPECT_EQ(buffer_[i], kUntouched) << "written past the buffer at " << i;
    }
    return r;
  }
  // Valid only after a Read that succeeded: the fill holds no terminator, and the pointer carries
  // no length.
  std::string Result() const { return Ascii(buffer_.data()); }

  std::vector<TDCHAR> buffer_;
};

// The library is loaded but InitLocal is not called; the call count of 0 shows that the registry
// alone gave the answer.
TEST_F(RegisteredDir, SharedWorksBeforeInitialisation) {
  registry_.SetString(kDirsKey, "Shared", "C:\\DiskC\\Shared");
  auto api = Load();
  EXPECT_EQ(Read(*api, "Shared", 64), TD_S_OK);
  EXPECT_EQ(Result(), "C:\\DiskC\\Shared");
  EXPECT_EQ(controller_->callCount, 0);
}

// NcFiles has a value under both keys, so its failure comes from the missing initialisation and
// not from a missing value. It must not fall back to the Dirs key either.
TEST_F(RegisteredDir, NcFilesNeedsTheLibraryInitialised) {
  registry_.SetString(std::string(kSystemConfigKey) + "0", "NcFiles", "C:\\Nc0");
  registry_.SetString(kDirsKey, "NcFiles", "C:\\FromDirs");
  auto api = Load();
  EXPECT_EQ(Read(*api, "NcFiles", 64), TD_E_FAIL);
  EXPECT_EQ(Read(*api, "RegDir", 64), TD_E_FAIL);
  EXPECT_EQ(controller_->callCount, 0);
}

// The controller writes 2 through argument 1 of its read call, and that number is appended to the
// SystemConfig key. Each candidate place holds a different text, so "C:\Nc2" can only come from
// key 2, neither from key 0 nor from Dirs.
TEST_F(RegisteredDir, NcFilesAndRegDirComeFromTheControllersSystemConfigKey) {
  ScriptIntWrite(kReadItemSlot, 1, 2);
  registry_.SetString(std::string(kSystemConfigKey) + "0", "NcFiles", "C:\\Nc0");
  registry_.SetString(std::string(kSystemConfigKey) + "2", "NcFiles", "C:\\Nc2");
  registry_.SetString(std::string(kSystemConfigKey) + "2", "RegDir", "C:\\Reg2");
  registry_.SetString(kDirsKey, "NcFiles", "C:\\FromDirs");
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(Read(*api, "NcFiles", 64), TD_S_OK);
  EXPECT_EQ(Result(), "C:\\Nc2");
  EXPECT_EQ(Read(*api, "RegDir", 64), TD_S_OK);
  EXPECT_EQ(Result(), "C:\\Reg2");
  // Two lookups make two controller calls: the number is asked for again each time, not
  // remembered. ASSERT, because the next line indexes the recorded calls.
  ASSERT_EQ(CallsOfSlot(kReadItemSlot), 2);
  EXPECT_EQ(controller_->calls[0].args[0], kSystemConfigItem);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

// Key 0 holds a value on purpose: a lookup that ignored the controller's failure and went on with
// number 0 would find it and succeed.
TEST_F(RegisteredDir, AFailingControllerResultIsHandedBack) {
  controller_->controllerResults[kReadItemSlot] = kAccessDenied;
  registry_.SetString(std::string(kSystemConfigKey) + "0", "NcFiles", "C:\\Nc0");
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(Read(*api, "NcFiles", 64), kAccessDenied);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

TEST_F(RegisteredDir, OtherLetterCaseReadsTheDirsKey) {
  ScriptIntWrite(kReadItemSlot, 1, 2);
  registry_.SetString(std::string(kSystemConfigKey) + "2", "NcFiles", "C:\\Nc2");
  registry_.SetString(kDirsKey, "NcFiles", "C:\\FromDirs");
  auto api = Load();
  for (const char* name : {"ncfiles", "NCFILES", "regdir"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Read(*api, name, 64),
              name[0] == 'r' ? TD_E_FAIL : TD_S_OK);  // no "regdir" under Dirs
    if (name[0] != 'r') {
      EXPECT_EQ(Result(), "C:\\FromDirs");
    }
  }
  EXPECT_EQ(controller_->callCount, 0);
}

TEST_F(RegisteredDir, OnlyARegSzValueOfTheRightSizeIsAnswered) {
  registry_.SetString(kDirsKey, "Ten", "0123456789");
  registry_.SetExpandString(kDirsKey, "Expand", "%SystemRoot%\\x");
  registry_.SetString("Software\\Kelmar\\Tandrel\\Other", "Elsewhere", "C:\\Other");
  auto api = Load();
  struct Case {
    const char* name;
    int32_t capacity;
    TDRESULT result;
  } cases[] = {
      {"Ten", 11, TD_S_OK},    // exactly the text and its terminator
      {"Ten", 10, TD_E_FAIL},  // one character short
      {"Ten", 1, TD_E_FAIL},      {"Ten", 0, TD_E_FAIL},
      {"Ten", -1, TD_E_FAIL},     // a negative capacity is no capacity
      {"Expand", 64, TD_E_FAIL},  // REG_EXPAND_SZ is not REG_SZ
      {"Missing", 64, TD_E_FAIL}, {"Elsewhere", 64, TD_E_FAIL},  // only the Dirs key is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    EXPECT_EQ(Read(*api, c.name, c.capacity), c.result);
  }
  ASSERT_EQ(Read(*api, "Ten", 11), TD_S_OK);
  EXPECT_EQ(Result(), "0123456789");
}

TEST_F(RegisteredDir, NullArgumentsFailWithoutReading) {
  registry_.SetString(kDirsKey, "Shared", "C:\\Shared");
  auto api = Load();
  TDCHAR buffer[8] = {};
  std::basic_string<TDCHAR> name = Text("Shared");
  EXPECT_EQ(api->GetRegisteredDir(nullptr, buffer, 8), TD_E_FAIL);
  EXPECT_EQ(api->GetRegisteredDir(name.c_str(), nullptr, 8), TD_E_FAIL);
}

#ifndef _WIN32
// The registry file is written by people: whatever it holds, a lookup either
// finds a well-formed value or fails as a missing key does.
TEST_F(RegisteredDir, AFileThatCannotBeParsedFailsEveryLookup) {
  const std::string good =
      "[HKEY_LOCAL_MACHINE\\Software\\Kelmar\\Tandrel\\Dirs]\n\"Shared\"=\"/srv/shared\"\n";
  const std::string bad[] = {
      good + "\"Broken\"=\"no end\n",
      good + "\"Escape\"=\"a\\qb\"\n",
      good + "[HKEY_LOCAL_MACHINE\\Software\\\\Double]\n",
      good + "[HKEY_NOWHERE\\Software]\n",
      good + "not a line of the format\n",
      good + "\"Number\"=dword:123456789\n",
      good + "\"Trailing\"=\"x\" y\n",
      "\"Shared\"=\"before any section\"\n" + good,
      good + std::string("\"Bad\"=\"\xC3\x28\"\n"),  // invalid UTF-8
      good + Bytes("\"Nul\"=\"a\0b\"\n"),            // a NUL byte
      Bytes("\xFF\xFE\x00\x00garbage"),
  };
  auto api = Load();
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    registry_.WriteRawFile(text);
    EXPECT_EQ(Read(*api, "Shared", 64), TD_E_FAIL);
  }
  std::remove(registry_.path().c_str());
  EXPECT_EQ(Read(*api, "Shared", 64), TD_E_FAIL);
}

// Covers a byte order mark, mixed line ends, both comment signs, blanks around an entry, the short
// hive name and key names in other letter case.
TEST_F(RegisteredDir, TheFileFormatAsAPersonWritesIt) {
  registry_.WriteRawFile(
      "\xEF\xBB\xBF; installation directories\r\n"
      "\r\n"
      "[hklm\\SOFTWARE\\kelmar\\Tandrel\\Dirs]\r\n"
      "  \"Shared\" = \"/srv/\\\"quoted\\\"\\\\dir\"  \r\n"
      "\"Count\"=dword:0000002a\n"
      "# a later definition wins\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Kelmar\\Tandrel\\Dirs]\n"
      "\"Count\"=\"later\"\n"
      "\"Uml\"=\"/srv/\xC3\xBC\"\n");
  auto api = Load();
  EXPECT_EQ(Read(*api, "shared", 64), TD_S_OK);
  // The file holds /srv/\"quoted\"\\dir; each backslash escape gives one character.
  EXPECT_EQ(Result(), "/srv/\"quoted\"\\dir");
  // Both sections name the same key despite their spelling, and the later entry replaces value and
  // type: the number 0x2a gives way to a text, which can be answered.
  EXPECT_EQ(Read(*api, "Count", 64), TD_S_OK);
  EXPECT_EQ(Result(), "later");
  ASSERT_EQ(Read(*api, "Uml", 64), TD_S_OK);
  // "/srv/" fills indexes 0 to 4, so the two UTF-8 bytes C3 BC must have become the single
  // character U+00FC at 5, with the terminator right behind it.
  EXPECT_EQ(buffer_[5], static_cast<TDCHAR>(0xFC));
  EXPECT_EQ(buffer_[6], 0);
}
#endif

}  // namespace
}  // namespace td::test

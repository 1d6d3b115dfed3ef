// Initialisation from the settings file and the LAN search through the
// built library, on the test LAN: two simulated hosts answering the search
// (SERIAL-1 at the first address, SERIAL-2 at the second) unless told
// otherwise.
#include <cstring>
#include <thread>

#include "lan_fixture.h"
#include "transport/support.h"

namespace td::test {
namespace {

// Builds the text of a settings file with one tag to a line. An empty ip or serial leaves its
// whole line out, so the library meets a missing tag, not an empty value. It writes no TimeOut
// line; a test that needs one appends it to the result.
std::string Settings(int mode, const std::string& ip = "", const std::string& serial = "") {
  std::string s = "<Settings>\n  <TransferMode>" + std::to_string(mode) + "</TransferMode>\n";
  if (!ip.empty()) s += "  <ServerIP>" + ip + "</ServerIP>\n";
  if (!serial.empty()) s += "  <SerialNo>" + serial + "</SerialNo>\n";
  return s + "</Settings>\n";
}

TEST_F(LanTest, ServerIPOfTheLanIsConnectedThere) {
  const std::string host = LanHosts()[0];
  WriteSettings(Settings(1, host));
  auto api = LoadSettingsApi();
  EXPECT_EQ(api->InitFromSettings(0), 0);
  EXPECT_TRUE(IsRemote(*api));
  EXPECT_EQ(api->IsRemoteConnected(), 1);
  EXPECT_EQ(RemoteHost(*api), host);
  EXPECT_EQ(Field(HostState(0), "datagrams"), 0) << "no search in mode 1";
  // Raised once, and kept.
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

// The address of a peer that never completes a connect (SilentPeer's).
constexpr char kSilentAddress[] = "127.0.0.5";

// The peer takes no connect to its end, so the time InitFromSettings needs is the timeout itself.
// The first case has no TimeOut line and shows the default of 3000 ms; in the second, 0x1F4 is 1 x
// 256 + 15 x 16 + 4 = 500 ms.
TEST_F(LanTest, TimeOutLimitsTheConnect) {
  SilentPeer silent(kSilentAddress);
  ASSERT_TRUE(silent.ok());
  struct Case {
    const char* timeOutLine;
    long limitMs;
  } cases[] = {{"", 3000}, {"<TimeOut>0x1F4</TimeOut>\n", 500}};
  for (const Case& c : cases) {
    // The extra line lands behind the closing Settings tag. It still counts, because the reader
    // looks for tags line by line and does not follow the nesting.
    WriteSettings(Settings(1, kSilentAddress) + c.timeOutLine);
    auto api = LoadSettingsApi();
    const auto start = Clock::now();
    EXPECT_EQ(api->InitFromSettings(0), TD_E_FAIL) << c.limitMs;
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, c.limitMs - 100) << c.limitMs;
    // The upper bound also tells the two cases apart: 500 + 1500 = 2000 ms is less than the
    // default of 3000, so a TimeOut line that was ignored would fail here.
    EXPECT_LT(ms, c.limitMs + 1500) << c.limitMs;
  }
}

TEST_F(LanTest, RemoteWithoutServerIPConnectsToLoopback) {
  // Where the library connects without ServerIP.
  Listener local("127.0.0.1", 5566);
  // If something else held the port, the connect could succeed there and the test would say
  // nothing about this listener.
  ASSERT_TRUE(local.bound());
  WriteSettings(Settings(1));
  auto api = LoadSettingsApi();
  EXPECT_EQ(api->InitFromSettings(0), 0);
  EXPECT_EQ(RemoteHost(*api), "127.0.0.1");
  // InitFromSettings and RemoteHost give only the library's own account; the waiting connection
  // shows that the connect reached this listener.
  EXPECT_TRUE(local.Pending());
}

TEST_F(LanTest, OtherModesAndNoFileAreLocal) {
  struct Case {
    const char* name;
    const char* file;  // null: no settings file
  } cases[] = {{"mode 0", "<TransferMode>0</TransferMode>\n"},
               {"mode 7", "<TransferMode>7</TransferMode>\n"},
               {"mode -1", "<TransferMode>-1</TransferMode>\n"},
               {"no file", nullptr}};
  for (const Case& c : cases) {
    // The file of the round before has to go first, or the "no file" case would read the one with
    // mode -1.
    RemoveSettings();
    if (c.file) WriteSettings(c.file);
    // The counter belongs to the fixture and outlives the round, so it is set back to let the
    // check below expect exactly one controller per case.
    controller_->controllersCreated = 0;
    auto api = LoadSettingsApi();
    EXPECT_EQ(api->InitFromSettings(0), 0) << c.name;
    EXPECT_EQ(controller_->controllersCreated, 1) << c.name;
    // Starts at -1, which is neither local nor remote, so the 0 expected below must have been
    // written by the call.
    int32_t remote = -1, length = 0;
    EXPECT_EQ(api->GetRemoteInfo(&remote, nullptr, 0, &length), TD_S_OK);
    EXPECT_EQ(remote, 0) << c.name;
  }
}

TEST_F(LanTest, SearchFindsTheHostWithTheSerialAndConnectsThere) {
  const std::string host = LanHosts()[1];
  WriteSettings(Settings(2, "", "SERIAL-2"));
  auto api = LoadSettingsApi();
  const auto start = Clock::now();
  EXPECT_EQ(api->InitFromSettings(0), 0);
  // The host connected back at once: no wait for the attempt's end.
  EXPECT_LT(ElapsedMs(start), 900);
  EXPECT_EQ(RemoteHost(*api), host);
  const std::string state = HostState(1);
  EXPECT_EQ(Field(state, "datagrams"), 1) << state;
  // The datagram names this machine's LAN address, not a loopback one.
  EXPECT_EQ(FieldText(state, "last").rfind(LanSelf() + ":", 0), 0u) << state;
  const long port = std::atol(FieldText(state, "last").substr(LanSelf().size() + 1).c_str());
  // The search listens on a port from 8001 to 9000, and the datagram has to name that port for the
  // host to connect back.
  EXPECT_GE(port, 8001);
  EXPECT_LE(port, 9000);
}

TEST_F(LanTest, AnswersWithTerminatorOrTwiceAreFound) {
  struct Case {
    const char* control;
  } cases[] = {{"discovery terminator on"}, {"discovery twice on"}};
  for (const Case& c : cases) {
    // The reset comes before the control line, so that "terminator on" from the first round does
    // not mix with "twice on" in the second.
    Host(0, "discovery reset");
    Host(0, c.control);
    Host(1, "discovery silent");
    WriteSettings(Settings(2, "", "SERIAL-1"));
    auto api = LoadSettingsApi();
    TDCHAR buffer[40] = {};
    EXPECT_EQ(api->SearchHostSerial(buffer, 40), 0) << c.control;
    EXPECT_EQ(Ascii(buffer), "SERIAL-1") << c.control;
  }
}

TEST_F(LanTest, LateAnswerIsRefusedAndTheNextAttemptFinds) {
  // Only the first answer is held back. The first attempt therefore runs out, and the second
  // datagram is answered at once.
  Host(0, "discovery late 1");
  Host(1, "discovery silent");
  WriteSettings(Settings(2, "", "SERIAL-1"));
  auto api = LoadSettingsApi();
  const auto start = Clock::now();
  TDCHAR buffer[32] = {};
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), 0);
  // One full attempt of 1,001 ms and the pause of 100 ms come before the second datagram, so
  // success takes about 1.1 s. Less than 1 s would mean that the late answer had been accepted.
  EXPECT_GE(ElapsedMs(start), 1000);
  EXPECT_LT(ElapsedMs(start), 2500);
  // The late answer to the first datagram finds its listener gone.
  long refused = -1;
  // The host may try its late connect only after the search has returned, so its counter is
  // polled, for at most 40 x 50 ms = 2 s.
  for (int i = 0; i < 40 && refused < 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    refused = Field(HostState(0), "refused");
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(Field(HostState(0), "datagrams"), 2);
}

TEST_F(LanTest, OneOtherHostGivesItsText) {
  Host(0, "discovery silent");
  Host(1, "discovery serial OTHER-HOST");
  WriteSettings(Settings(2, "", "SERIAL-1"));
  auto api = LoadSettingsApi();
  TDCHAR buffer[40];
  // The buffer starts without a zero, so the end of the text read below must be the terminator the
  // call wrote.
  std::fill(std::begin(buffer), std::end(buffer), TDCHAR('#'));
  const auto start = Clock::now();
  EXPECT_EQ(api->SearchHostSerial(buffer, 40), -2);
  // (wait factor 0 + 1) x 5 s after the host connected in the first attempt.
  EXPECT_GE(ElapsedMs(start), 5000);
  EXPECT_LT(ElapsedMs(start), 7000);
  EXPECT_EQ(Ascii(buffer), "OTHER-HOST");
}

// An answer with another serial number is handed over cut to 31 characters and a terminator, or to
// less if the caller's buffer is smaller. Of the 40 characters sent, capacity 64 gets 31 and
// capacity 4 gets 3.
TEST_F(LanTest, LongOtherAnswerIsCutAndEveryBufferTerminated) {
  const std::string text(40, 'L');
  Host(0, "discovery serial " + text);
  Host(1, "discovery silent");
  WriteSettings(Settings(2, "", "SERIAL-1"));
  auto api = LoadSettingsApi();
  struct Case {
    int32_t capacity;
    size_t length;
  } cases[] = {{64, 31}, {4, 3}};
  for (const Case& c : cases) {
    TDCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), TDCHAR('#'));
    EXPECT_EQ(api->SearchHostSerial(buffer, c.capacity), -2) << c.capacity;
    EXPECT_EQ(Ascii(buffer), text.substr(0, c.length)) << c.capacity;
    // Looks at the first element the call must leave alone: index 4 for capacity 4, and index 32
    // for capacity 64, since 31 characters and the zero fill 0 to 31.
    EXPECT_EQ(buffer[c.capacity < 32 ? c.capacity : 32], TDCHAR('#'))
        << "nothing past the used part";
  }
}

TEST_F(LanTest, TwoOtherHostsAreAmbiguous) {
  WriteSettings(Settings(2, "", "NOBODY"));
  auto api = LoadSettingsApi();
  // The first element is not zero beforehand, so the check for 0 below proves that the call
  // empties the buffer when it has no single answer to give.
  TDCHAR buffer[32] = {'#', '#'};
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -3);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(api->InitFromSettings(0), -3);
  EXPECT_EQ(api->ReleaseLibrary(), -1) << "the failure took its increment back";
}

// With a factor of 101 the search ends as soon as a host connects and gives -6, although SERIAL-1
// is on the LAN. The limit of 1500 ms lies well below the 5 s that factor 0 would allow after a
// connect.
TEST_F(LanTest, WaitFactorAbove100EndsAtTheFirstConnect) {
  WriteSettings(Settings(2, "", "SERIAL-1"));
  auto api = LoadSettingsApi();
  const auto start = Clock::now();
  EXPECT_EQ(api->InitFromSettingsEx(101, 0), -6);
  EXPECT_LT(ElapsedMs(start), 1500);
  // The factor stays for later searches.
  TDCHAR buffer[32];
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -6);
  // Passing 0 replaces the stored 101, and the same file now leads to the host.
  EXPECT_EQ(api->InitFromSettingsEx(0, 0), 0);
}

TEST_F(LanTest, SearchOutsideModeTwoFailsAtOnceAndSetsTheMode) {
  auto api = LoadSettingsApi();
  const std::basic_string<TDCHAR> host = Text(LanHosts()[0]);
  // Being connected first matters: only then can the check further down show that the search call
  // itself turns the remote mode off.
  ASSERT_EQ(api->InitRemote(host.c_str(), 2000), TD_S_OK);
  ASSERT_TRUE(IsRemote(*api));
  WriteSettings(Settings(0));
  TDCHAR buffer[32] = {'#', 0};
  const auto start = Clock::now();
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -1);
  EXPECT_LT(ElapsedMs(start), 500);
  EXPECT_FALSE(IsRemote(*api)) << "remoteMode follows the file, even in Remote";
  EXPECT_EQ(Field(HostState(0), "datagrams"), 0);
}

TEST_F(LanTest, SecondInitDoesNotReadTheFileAgain) {
  WriteSettings(Settings(1, LanHosts()[0]));
  auto api = LoadSettingsApi();
  ASSERT_EQ(api->InitFromSettings(0), 0);
  WriteSettings(Settings(0));
  EXPECT_EQ(api->InitFromSettings(0), 0);
  EXPECT_TRUE(IsRemote(*api));
  // Both inits raised the count, the second without reading the file, so one release takes it from
  // 2 to 1.
  EXPECT_EQ(api->ReleaseLibrary(), 1);
}

TEST_F(LanTest, ReadingTheSettingsForgetsTheHostsObjectIds) {
  WriteSettings(Settings(1, LanHosts()[0]));
  auto api = LoadSettingsApi();
  ASSERT_EQ(api->InitFromSettings(0), 0);
  const std::basic_string<TDCHAR> text = Text("v");
  // The log is cleared before the calls whose requests are compared as a whole, so that HostCodes
  // lists nothing from earlier ones.
  Host(0, "log clear");
  ASSERT_EQ(api->Api75(3, 9, text.c_str()), TD_S_OK);
  EXPECT_EQ(HostCodes(0), (std::vector<int>{73, 75})) << "index 3 not in use: created on the host";
  Host(0, "log clear");
  ASSERT_EQ(api->Api75(3, 9, text.c_str()), TD_S_OK);
  // The index now has an id from the host, so request 73 is not sent a second time.
  EXPECT_EQ(HostCodes(0), std::vector<int>{75});
  ASSERT_EQ(api->Api76(3), TD_S_OK);
  EXPECT_NE(HostRequestWord(0, 76, 4), 0) << "the host's id in place of the index";
  // Ordinal 356 reads the settings (mode 1: no search) and forgets the ids.
  TDCHAR buffer[32];
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -1);
  // Mode 1 keeps the library remote. Without that, the next calls would not reach the host and the
  // test could not see the lost id.
  ASSERT_TRUE(IsRemote(*api));
  ASSERT_EQ(api->Api76(3), TD_S_OK);
  EXPECT_EQ(HostRequestWord(0, 76, 4), 0) << "no id any more";
  Host(0, "log clear");
  ASSERT_EQ(api->Api75(3, 9, text.c_str()), TD_S_OK);
  EXPECT_EQ(HostCodes(0), (std::vector<int>{73, 75})) << "the id was forgotten";
}

TEST_F(LanTest, ValuesTooLongForTheirFieldsAreNotUsed) {
  // Where the library connects without ServerIP.
  Listener local("127.0.0.1", 5566);
  ASSERT_TRUE(local.bound());
  // The hosts' counter runs on from earlier connections, so the test compares it with this
  // starting value, not with zero.
  const long connectionsBefore = Field(LanControl(0, "stats"), "connections");
  // The first host's address padded with blanks to 15 characters: cut to
  // its field it would still be that address (trailing blanks are allowed).
  std::string padded = LanHosts()[0];
  // An IPv4 address has at most 15 characters, so this only lengthens. With the line break the
  // value has 16, one more than the field holds beside its terminator.
  padded.resize(15, ' ');
  struct Case {
    const char* name;
    std::string file;
    TDRESULT result;
  } cases[] = {
      // 15 characters and the line break of a value without closing tag.
      {"ServerIP of 16", "<TransferMode>1</TransferMode>\n<ServerIP>192.168.100.200\n", TD_E_FAIL},
      {"ServerIP of 16 naming a host", "<TransferMode>1</TransferMode>\n<ServerIP>" + padded + "\n",
       TD_E_FAIL},
      {"SerialNo of 32", Settings(2, "", std::string(32, 'S')), -1},
  };
  for (const Case& c : cases) {
    WriteSettings(c.file);
    auto api = LoadSettingsApi();
    EXPECT_EQ(api->InitFromSettings(0), c.result) << c.name;
    // A failed init must leave the count at 0, and this release then takes it to -1.
    EXPECT_EQ(api->ReleaseLibrary(), -1) << c.name;
  }
  {
    WriteSettings(Settings(2, "", std::string(32, 'S')));
    auto api = LoadSettingsApi();
    TDCHAR buffer[32] = {'#', 0};
    EXPECT_EQ(api->SearchHostSerial(buffer, 32), -1) << "SerialNo of 32, ordinal 356";
    EXPECT_EQ(buffer[0], 0);
  }
  EXPECT_FALSE(local.Pending()) << "an address cut to nothing is not 127.0.0.1";
  EXPECT_EQ(Field(LanControl(0, "stats"), "connections"), connectionsBefore)
      << "a cut address is not connected";
  EXPECT_EQ(Field(HostState(0), "datagrams"), 0) << "no search for a cut serial number";
}

// About 17 s: every attempt waits its 1,001 ms and pauses 100 ms.
TEST_F(LanTest, NoHostAnsweringEndsAfterFifteenDatagrams) {
  Host(0, "discovery silent");
  Host(1, "discovery silent");
  WriteSettings(Settings(2, "", "SERIAL-1"));
  auto api = LoadSettingsApi();
  const auto start = Clock::now();
  EXPECT_EQ(api->InitFromSettings(0), -5);
  const long ms = ElapsedMs(start);
  // Fifteen waits and the fourteen pauses between them: 15015 + 1400 = 16415 ms. The upper bound
  // leaves about 4.5 s for a slow machine.
  EXPECT_GE(ms, 15 * 1001 + 14 * 100);
  EXPECT_LT(ms, 21000);
  // The search sends a broadcast, so both hosts count all fifteen datagrams, one for each attempt.
  EXPECT_EQ(Field(HostState(0), "datagrams"), 15);
  EXPECT_EQ(Field(HostState(1), "datagrams"), 15);
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}

}  // namespace
}  // namespace td::test

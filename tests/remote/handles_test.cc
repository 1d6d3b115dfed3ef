// Connection handles: opening, checking, reconnecting and closing them, one
// host per handle with its own alarms, and every handle twin on a handle.
#include <atomic>
#include <thread>

#include "remote_fixture.h"
#include "twin_call.h"

namespace td::test {
namespace {

using LongestTwin = TDRESULT TDAPI_CALL(TDLINK, int32_t*);
using TextTwin = TDRESULT TDAPI_CALL(TDLINK, const TDCHAR*);
using RetriedTwin = TDRESULT TDAPI_CALL(TDLINK, TdRetriedFn);

using Handles = RemoteTest;

// The two time bounds belong together: at least 80 ms shows that the call really waited for the
// peer, and less than 1500 ms that it did not use the 10000 it was given.
TEST_F(Handles, OpenLinkGivesUpOnASilentHostAfterAbout100Ms) {
  SilentPeer silent;
  EXPECT_TRUE(silent.ok());
  // Starts as a non-null value, so the null found afterwards shows that a failed open clears the
  // output.
  TDLINK h = reinterpret_cast<TDLINK>(1);
  const auto start = Clock::now();
  EXPECT_EQ(api_->OpenLink(Text(kSilentHost).c_str(), &h, 10000), TD_E_FAIL);
  const long ms = ElapsedMs(start);
  EXPECT_GE(ms, 80);
  EXPECT_LT(ms, 1500) << "the caller's 10 s do not count for the first connect";
  EXPECT_EQ(h, nullptr);
  // ReleaseLibrary returns the count after lowering it. A result of -1 means that the count stood
  // at 0, so the failed open left no increment behind.
  EXPECT_EQ(api_->ReleaseLibrary(), -1) << "initCount back where it was";
}

TEST_F(Handles, OpenLinkWithoutTimeLimitWorksAndTwinsWaitAsLongAsNeeded) {
  TDLINK h = Open(kHost2, 0);
  HostOk("@127.0.0.2 fault 4 delay 400 once");
  int32_t value = 0;
  EXPECT_EQ(ReadItem(h, 1, &value), TD_S_OK);
  // A single 4 in the log shows that the answer, 400 ms late, was waited for without sending the
  // command again.
  EXPECT_EQ(Codes(kHost2), std::vector<int>{4});
  EXPECT_EQ(api_->ReleaseLibrary(), 0) << "the handle holds one count";
}

std::atomic<intptr_t> alarmData{0};
std::atomic<int> alarms{0};
// Packs the three values into one number, so one comparison tells whose registration was called
// and with what: data 2 with 5 and 7 gives 2000 + 50 + 7 = 2057. This works while both parameters
// are single digits. The counter is raised last, so a reader who sees the new count also sees the
// new data.
void TDAPI_CALL OnAlarm(intptr_t data, int32_t wparam, int32_t lparam) {
  alarmData = data * 1000 + wparam * 10 + lparam;
  ++alarms;
}

TEST_F(Handles, TwoHandlesReachTheirOwnHostsAndHearTheirOwnAlarms) {
  TDLINK h2 = Open(kHost2), h3 = Open(kHost3);
  ASSERT_NE(h2, h3);
  int32_t value = 0;
  EXPECT_EQ(ReadItem(h2, 2, &value), TD_S_OK);
  EXPECT_EQ(ReadItem(h3, 3, &value), TD_S_OK);
  EXPECT_EQ(Codes(kHost2), std::vector<int>{4});
  EXPECT_EQ(Codes(kHost3), std::vector<int>{4});
  EXPECT_EQ(Word(LastRequest(kHost2, 4), 4), 2);
  EXPECT_EQ(Word(LastRequest(kHost3, 4), 4), 3);
  EXPECT_TRUE(Codes(kHost1).empty());

  auto reg = Export<RegisterTwin>(1039);
  int32_t i2 = 0, i3 = 0;
  // The data word is the host's number, which puts the handle into the thousands of alarmData.
  EXPECT_EQ(reg(h2, reinterpret_cast<intptr_t>(&OnAlarm), 2, &i2), TD_S_OK);
  EXPECT_EQ(reg(h3, reinterpret_cast<intptr_t>(&OnAlarm), 3, &i3), TD_S_OK);
  EXPECT_EQ(i2, 1) << "each handle has a receiver table of its own";
  EXPECT_EQ(i3, 1);
  // The counter is shared by the tests of this file, so it has to be reset before it is compared.
  alarms = 0;
  EXPECT_EQ(Field(HostOk("@127.0.0.2 alarm 1 5 7"), "ack"), 0);
  EXPECT_EQ(alarms.load(), 1);
  EXPECT_EQ(alarmData.load(), 2057);
  EXPECT_EQ(Field(HostOk("@127.0.0.3 alarm 1 8 9"), "ack"), 0);
  EXPECT_EQ(alarms.load(), 2);
  EXPECT_EQ(alarmData.load(), 3089);

  // Closing one handle must leave the other's connection, receiver and count alone, so the checks
  // after this go through h3.
  EXPECT_EQ(api_->CloseLink(h2), TD_S_OK);
  EXPECT_EQ(api_->ValidateLink(h2), TD_E_FAIL);
  EXPECT_EQ(api_->ValidateLink(h3), TD_S_OK);
  EXPECT_EQ(ReadItem(h3, 3, &value), TD_S_OK);
  EXPECT_EQ(Export<TDRESULT TDAPI_CALL(TDLINK, int32_t)>(1040)(h3, i3), TD_S_OK);
  // Two opens raised the count to 2 and the close took one back; this release lowers it from 1 to
  // 0.
  EXPECT_EQ(api_->ReleaseLibrary(), 0) << "one handle left";
}

TEST_F(Handles, CloseLinkTwiceAndTwinsOnClosedHandlesFailWithoutTraffic) {
  TDLINK h = Open(kHost2);
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
  EXPECT_EQ(api_->CloseLink(h), TD_E_FAIL);
  EXPECT_EQ(api_->CloseLink(nullptr), TD_E_FAIL);
  // The 5 lets the 0 expected below show that IsLinkConnected clears its output even when it
  // refuses the handle.
  int32_t value = 0, connected = 5;
  int never = 0;
  // Three kinds of bad handle: one already closed, a null, and the address of a local variable
  // that the library never gave out.
  for (TDLINK bad : {h, static_cast<TDLINK>(nullptr), static_cast<TDLINK>(&never)}) {
    EXPECT_EQ(ReadItem(bad, 1, &value), TD_E_FAIL);
    EXPECT_EQ(api_->ValidateLink(bad), TD_E_FAIL);
    EXPECT_EQ(api_->DisconnectLink(bad), TD_E_FAIL);
    EXPECT_EQ(api_->ReconnectLink(bad, Text(kHost2).c_str()), TD_E_FAIL);
    EXPECT_EQ(api_->IsLinkConnected(bad, &connected), TD_E_FAIL);
    EXPECT_EQ(connected, 0);
  }
  EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0);
  EXPECT_TRUE(Codes(kHost2).empty());
}

TEST_F(Handles, DisconnectAndReconnect) {
  // The hosts may already have counted connections of earlier tests, so only the difference from
  // these values is compared.
  const long before = Connections(kHost2), before3 = Connections(kHost3);
  TDLINK h = Open(kHost2);
  EXPECT_EQ(Settled(before + 1, &Connections, kHost2), before + 1);
  int32_t connected = 0, value = 0;
  EXPECT_EQ(api_->IsLinkConnected(h, &connected), TD_S_OK);
  EXPECT_EQ(connected, 1);
  // On a connected handle the call succeeds without using the new address, so kHost3 must see no
  // connection.
  EXPECT_EQ(api_->ReconnectLink(h, Text(kHost3).c_str()), TD_S_OK);
  // A count that should stay the same cannot be waited for; the pause gives an unwanted connection
  // time to show up.
  platform::SleepMs(50);
  EXPECT_EQ(Connections(kHost2), before + 1) << "a connected handle keeps its connection";
  EXPECT_EQ(Connections(kHost3), before3);

  EXPECT_EQ(api_->DisconnectLink(h), TD_S_OK);
  EXPECT_EQ(api_->DisconnectLink(h), TD_S_OK) << "also without an open connection";
  EXPECT_EQ(api_->IsLinkConnected(h, &connected), TD_S_OK);
  EXPECT_EQ(connected, 0);
  // A disconnected handle is still a valid one, as IsLinkConnected has just shown, but its twins
  // fail without sending anything.
  EXPECT_EQ(ReadItem(h, 1, &value), TD_E_FAIL);
  EXPECT_TRUE(Codes(kHost2).empty());

  // A failed reconnect does not use up the handle: the next call connects the same one.
  EXPECT_EQ(api_->ReconnectLink(h, Text(kClosedHost).c_str()), TD_E_FAIL);
  EXPECT_EQ(api_->ReconnectLink(h, Text(kHost2).c_str()), TD_S_OK);
  EXPECT_EQ(api_->IsLinkConnected(h, &connected), TD_S_OK);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(ReadItem(h, 1, &value), TD_S_OK);
  EXPECT_EQ(Codes(kHost2), std::vector<int>{4});
}

TEST_F(Handles, Twin1326AnswersForAnyHandleOnceInitialised) {
  auto longest = Export<LongestTwin>(1326);
  int32_t v = 0;
  int never = 0;
  // Before initialisation even this twin fails; afterwards it answers for a null or unknown handle
  // too, because it never needs the connection.
  EXPECT_EQ(longest(nullptr, &v), TD_E_FAIL);
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  for (TDLINK any : {static_cast<TDLINK>(nullptr), static_cast<TDLINK>(&never)}) {
    // Reset in each round, so the 8192 cannot be left over from the round before.
    v = 0;
    EXPECT_EQ(longest(any, &v), TD_S_OK);
    EXPECT_EQ(v, 8192);
  }
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(Handles, Twin1323RefusesALongTextBeforeLookingAtTheHandle) {
  auto send = Export<TextTwin>(1323);
  const std::basic_string<TDCHAR> longer(8193, 'x'), longest(8192, 'x');
  // With both a bad handle and a text that is too long, the result is 111 and not TD_E_FAIL, which
  // shows that the length is checked first.
  EXPECT_EQ(send(nullptr, longer.c_str()), 111);
  TDLINK h = Open(kHost2);
  EXPECT_EQ(send(h, longer.c_str()), 111);
  EXPECT_TRUE(Codes(kHost2).empty());
  EXPECT_EQ(send(h, longest.c_str()), TD_S_OK);
  EXPECT_EQ(Codes(kHost2), std::vector<int>{141});
}

// Two separate counters, so the test can tell which of the two installed functions was called.
std::atomic<int> retriedA{0}, retriedB{0};
void TDAPI_CALL RetriedA(void*, const TDCHAR*) { ++retriedA; }
void TDAPI_CALL RetriedB(void*, const TDCHAR*) { ++retriedB; }

TEST_F(Handles, RetryFunctionsSetThroughAHandleAreLibraryWide) {
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 300));
  retriedA = retriedB = 0;
  api_->SetRetriedCallback(&RetriedA);
  TDLINK h = Open(kHost2);
  int never = 0;
  EXPECT_EQ(Export<RetriedTwin>(1412)(&never, &RetriedB), TD_E_FAIL);
  EXPECT_EQ(Export<RetriedTwin>(1412)(h, &RetriedB), TD_S_OK);
  // The delay is twice the 300 ms limit given to GoRemote, so the first receive fails and the
  // transaction has to be retried.
  HostOk("fault 4 delay 600 once");
  int32_t value = 0;
  EXPECT_EQ(Export<TDRESULT TDAPI_CALL(int32_t, int32_t*)>(10)(1, &value), TD_S_OK);
  // A zero here shows that the second function replaced the first instead of being added to it.
  EXPECT_EQ(retriedA.load(), 0);
  EXPECT_EQ(retriedB.load(), 1) << "globalLink calls the function set through the handle";
}

TEST_F(Handles, TwinsWorkWhileTheLibraryIsUninitialised) {
  TDLINK h = Open(kHost2);
  int32_t value = 0;
  EXPECT_EQ(ReadItem(h, 9, &value), TD_S_OK);
  // The default answer of command 4 for its second argument: 65536 + 64 + 2 = 65602.
  EXPECT_EQ(value, 0x10000 + 4 * 16 + 2);
  // An open handle holds a count but does not initialise the library, so the plain function still
  // fails.
  EXPECT_EQ(Export<TDRESULT TDAPI_CALL(int32_t, int32_t*)>(10)(9, &value), TD_E_FAIL);
}

TEST_F(Handles, ABlockedTransactionDoesNotHoldUpOtherHandles) {
  // The first handle has no time limit, so the delay below cannot end its transaction early.
  TDLINK h2 = Open(kHost2, 0), h3 = Open(kHost3);
  HostOk("@127.0.0.2 fault 4 delay 500 once");
  std::thread slow([&] {
    int32_t value = 0;
    EXPECT_EQ(ReadItem(h2, 1, &value), TD_S_OK);
  });
  // Gives the other thread time to get into its transaction before the measurement starts.
  platform::SleepMs(100);
  const auto start = Clock::now();
  int32_t connected = 0, value = 0;
  EXPECT_EQ(api_->IsLinkConnected(h3, &connected), TD_S_OK);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(ReadItem(h3, 1, &value), TD_S_OK);
  EXPECT_EQ(api_->IsLinkConnected(h2, &connected), TD_S_OK) << "nor a look at its own handle";
  EXPECT_EQ(connected, 1);
  // About 400 ms of the delay are left when the clock starts, so calls that had to wait for the
  // slow transaction would exceed this bound.
  EXPECT_LT(ElapsedMs(start), 250) << "libraryLock is not held for the transaction";
  // The lambda refers to h2 on this stack frame, so the thread must end before the test returns.
  slow.join();
}

TEST_F(Handles, UnloadingWithTwoOpenHandlesClosesBoth) {
  Open(kHost2);
  Open(kHost3);
  // Both connections must have been counted first; otherwise the zeros after unloading could mean
  // that the host had not seen them yet.
  EXPECT_EQ(Settled(1, &OpenConnections, kHost2), 1);
  EXPECT_EQ(Settled(1, &OpenConnections, kHost3), 1);
  api_.reset();  // TearDown checks that the library is gone
  EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0);
  EXPECT_EQ(Settled(0, &OpenConnections, kHost3), 0);
}

TEST_F(Handles, UnloadingInRemoteWithHandlesAndAlarmConnections) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDLINK h2 = Open(kHost2);
  int32_t index = 0;
  EXPECT_EQ(Export<RegisterTwin>(1039)(h2, reinterpret_cast<intptr_t>(&OnAlarm), 2, &index),
            TD_S_OK);
  // Alarm connections held open by the hosts while the library unloads.
  EXPECT_EQ(Field(HostOk("@127.0.0.2 alarm 1 1 1"), "ack"), 0);
  EXPECT_EQ(Field(HostOk("alarm 1 1 1"), "ack"), 0);
  const auto start = Clock::now();
  api_.reset();
  EXPECT_LT(ElapsedMs(start), 3000);
}

// Every twin of the table on an open handle reaches that handle's host with
// N's command and N's arguments; the library itself stays uninitialised.
TEST_F(Handles, EveryTwinReachesItsHandlesHost) {
  HostOk("@127.0.0.2 host-defaults model");  // the host services' commands too: the model answers
  TDLINK h = Open(kHost2);
  int walked = 0;
  for (const CatalogueRow& row : kExportRows) {
    if (!row.twin) continue;
    const int32_t twin = TwinOrdinal(row);
    SCOPED_TRACE("twin " + std::to_string(twin) + " (" + row.signature + ")");
    void* fn = Resolve(twin);
    ASSERT_NE(fn, nullptr);
    if (row.aliasOf) {
      EXPECT_EQ(fn, Resolve(kTwinOffset + row.aliasOf)) << "an alias's twin is its row's twin";
    }
    Invoker invoke = TwinInvokerFor(twin);
    ASSERT_NE(invoke, nullptr);
    RowCall call(row);
    if (row.args[0].kind == kFn) continue;  // 1411, 1412, 1432 install functions: below
    ClearLog(kHost2);
    std::vector<intptr_t> words = TwinWords(h, call);
    // 1345 refuses a nonzero last argument, the local start (tests/hostsvc/).
    if (row.ordinal == 345) words.back() = 0;
    const int32_t result = invoke(fn, words.data());
    ++walked;
    const std::vector<int> codes = Codes(kHost2);
    if (row.command > 0) {
      EXPECT_EQ(codes, std::vector<int>{row.command});
      if (row.ordinal == 73) {
        EXPECT_GE(result, 1) << "the host's new id";
      } else {
        EXPECT_EQ(result, TD_S_OK);
      }
    } else {
      EXPECT_TRUE(codes.empty());
    }
    // Sub-object twins send the id they are given, unchanged.
    if (row.iface == kSlotObject && row.argc > 0 && row.ordinal != 75) {
      // Behind L for the rows whose request is a counted text.
      const size_t at = row.ordinal == 80 || row.ordinal == 84 ? 8 : 4;
      EXPECT_EQ(Word(LastRequest(kHost2, row.command), at), static_cast<int32_t>(call.word(0)));
    }
  }
  EXPECT_GT(walked, 0);
  EXPECT_TRUE(Codes(kHost1).empty());
  for (int twin : {1411, 1412, 1432}) {
    using InstallFn = TDRESULT TDAPI_CALL(TDLINK, void*);
    EXPECT_EQ(Export<InstallFn>(twin)(h, nullptr), TD_S_OK) << twin;
    EXPECT_EQ(Export<InstallFn>(twin)(nullptr, nullptr), TD_E_FAIL) << twin;
  }
}

TEST_F(Handles, SubObjectTwinsBypassTheMirror) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDLINK h = Open(kHost2);
  using CreateTwin = TDRESULT TDAPI_CALL(TDLINK);
  using ReleaseTwin = TDRESULT TDAPI_CALL(TDLINK, int32_t);
  // The reply is the word 4 with its lowest byte first, which the create twin returns as the new
  // index.
  HostOk("@127.0.0.2 fault 73 reply 04000000 once");
  EXPECT_EQ(Export<CreateTwin>(1073)(h), 4);
  EXPECT_EQ(Export<ReleaseTwin>(1074)(h, 25), TD_S_OK) << "no range check";
  EXPECT_EQ(Word(LastRequest(kHost2, 74), 4), 25);
  // globalLink's mirror never heard of index 4.
  ClearLog(kHost1);
  // UninitRemote sends a command 74 for each object in the mirror. The empty log afterwards shows
  // that the object created through the handle was not entered there.
  EXPECT_EQ(api_->UninitRemote(), 1);
  EXPECT_TRUE(Codes(kHost1).empty());
}

}  // namespace
}  // namespace td::test

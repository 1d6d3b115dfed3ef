// The remote branch of every catalogue function: in remote mode each row's
// call reaches the host as the row's command, the fixed-argument variants
// with their fixed arguments, and the few exceptions as their rules say.
#include "api/catalogue/rows.h"
#include "catalogue/row_call.h"
#include "remote_fixture.h"

namespace td::test {
namespace {

using TextFn = TDRESULT TDAPI_CALL(const TDCHAR*);
using OutFn = TDRESULT TDAPI_CALL(int32_t*);

// Puts the library into remote mode against kHost1 before each test and then empties that host's
// log, so what Codes(kHost1) returns later was sent by the test itself. The tests make exported
// calls with known arguments and read the requests back from the simulated host.
class RemoteBranches : public RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    // A fatal failure inside the base SetUp only returns from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(GoRemote());
    ClearLog(kHost1);
  }
  // The ordinal picks both the invoker and the exported function, so the call passes through the
  // export like an application's.
  int32_t Call(const CatalogueRow& row, const RowCall& call) {
    return InvokerFor(row.ordinal)(Resolve(row.ordinal), call.words());
  }
};

TEST_F(RemoteBranches, EveryRowReachesTheHostWithItsCommand) {
  int walked = 0;
  for (const CatalogueRow& row : kCatalogueRows) {
    if (row.pattern == kHandWritten) continue;
    SCOPED_TRACE("ordinal " + std::to_string(row.ordinal) + " (" + row.signature + ")");
    RowCall call(row);
    const int32_t result = Call(row, call);
    ++walked;
    const std::vector<int> codes = Codes(kHost1);
    ClearLog(kHost1);
    if (row.command > 0) {
      EXPECT_EQ(codes, std::vector<int>{row.command});
      EXPECT_EQ(result, TD_S_OK) << "the simulator's result";
    } else {
      // 39 and 40 work on the connection's receiver table, 326 answers
      // itself and 355 fails: none of them sends anything.
      EXPECT_TRUE(codes.empty());
    }
  }
  EXPECT_EQ(walked, GeneratedCatalogueRowCount());
  EXPECT_EQ(controller_->callCount, 0) << "remote mode never reaches the component";
}

TEST_F(RemoteBranches, FixedArgumentVariantsSendTheirFixedArguments) {
  struct Case {
    int ordinal, command;
    int32_t first;
  };
  // Three ordinals share each command and differ in the fixed first word: 304 and 305 send 3, the
  // other four send 0.
  for (const Case c : {Case{57, 57, 0}, Case{304, 57, 3}, Case{261, 57, 0}, Case{58, 58, 0},
                       Case{305, 58, 3}, Case{262, 58, 0}}) {
    SCOPED_TRACE(c.ordinal);
    const CatalogueRow* row = nullptr;
    for (const CatalogueRow& r : kCatalogueRows)
      if (r.ordinal == c.ordinal) row = &r;
    ASSERT_NE(row, nullptr);
    RowCall call(*row);
    EXPECT_EQ(Call(*row, call), TD_S_OK);
    const std::vector<uint8_t> sent = LastRequest(kHost1, c.command);
    // 57: L, a1, a2, text; 58: a1, a2, cap.
    const size_t at = c.command == 57 ? 8 : 4;
    // The first argument word of a request is at byte 4. Command 57 has the length L there, which
    // moves a1 to 8 and a2 to 12; command 58 has them at 4 and 8.
    EXPECT_EQ(Word(sent, at), c.first);
    EXPECT_EQ(Word(sent, at + 4), static_cast<int32_t>(call.word(0)));
  }
}

TEST_F(RemoteBranches, Ordinal290SendsItsFourthArgumentPlusOneAsTheSixth) {
  using Fn = TDRESULT TDAPI_CALL(const void*, const void*, int32_t, int32_t, int32_t);
  const int32_t x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
  EXPECT_EQ(Export<Fn>(290)(x, y, 4, 7, 9), TD_S_OK);
  const std::vector<uint8_t> sent = LastRequest(kHost1, 102);
  EXPECT_EQ(Word(sent, 4), 4);
  EXPECT_EQ(Word(sent, 8), 7);
  EXPECT_EQ(Word(sent, 12), 9);
  // The fourth argument is 7, so 7 + 1 = 8 follows the three values 4, 7 and 9.
  EXPECT_EQ(Word(sent, 16), 8);
  EXPECT_EQ(Word(sent, 20), 1) << "the first array behind the four values";
}

TEST_F(RemoteBranches, Ordinal323RefusesALongTextBeforeSendingAnything) {
  auto send = Export<TextFn>(323);
  const std::basic_string<TDCHAR> longest(8192, 'x'), longer(8193, 'x');
  // The refused text goes first, while the log is still empty: 8193 characters give 111, and 8192
  // is the longest length sent.
  EXPECT_EQ(send(longer.c_str()), 111);
  EXPECT_TRUE(Codes(kHost1).empty());
  EXPECT_EQ(send(longest.c_str()), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), std::vector<int>{141});
}

TEST_F(RemoteBranches, Ordinal325TakesTheRemoteBranchEvenUninitialised) {
  auto feature = Export<OutFn>(325);
  int32_t present = -1;
  EXPECT_EQ(feature(&present), TD_S_OK);
  EXPECT_EQ(present, 0x10000 + 140 * 16 + 1) << "the host's value, not a comparison";
  // Uninitialised with remoteMode kept: a failed connect in Remote.
  EXPECT_EQ(api_->InitRemote(Text(kClosedHost).c_str(), 500), TD_E_FAIL);
  ClearLog(kHost1);
  present = -1;
  EXPECT_EQ(feature(&present), TD_E_FAIL)
      << "the connection to the host went with the failed connect";
  EXPECT_EQ(present, -1) << "the remote branch does not clear the output";
}

TEST_F(RemoteBranches, Ordinal326AnswersWithoutTraffic) {
  int32_t longest = 0;
  EXPECT_EQ(Export<OutFn>(326)(&longest), TD_S_OK);
  EXPECT_EQ(longest, 8192);
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(RemoteBranches, AlarmReceiversLiveOnTheConnectionsTable) {
  using RegisterFn = TDRESULT TDAPI_CALL(intptr_t, intptr_t, int32_t*);
  using UnregisterFn = TDRESULT TDAPI_CALL(int32_t);
  // Static because a local class cannot use the automatic variables of the function around it, and
  // atomic so that the count holds even if the callback runs on another thread.
  static std::atomic<int> heard{0};
  static std::atomic<intptr_t> heardData{0};
  struct Receiver {
    static void TDAPI_CALL On(intptr_t data, int32_t wparam, int32_t lparam) {
      if (wparam == 5 && lparam == 7) ++heard;
      heardData = data;
    }
  };
  heard = 0;
  int32_t index = 0;
  EXPECT_EQ(Export<RegisterFn>(39)(reinterpret_cast<intptr_t>(&Receiver::On), 42, &index), TD_S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Field(HostOk("alarm 1 5 7"), "ack"), 0);
  // Read as soon as the host reports the ack, so the receiver must have run before the alarm is
  // acknowledged.
  EXPECT_EQ(heard.load(), 1);
  EXPECT_EQ(heardData.load(), 42);
  EXPECT_EQ(Export<UnregisterFn>(40)(index), TD_S_OK);
  EXPECT_EQ(Export<UnregisterFn>(40)(64), TD_E_FAIL);
  HostOk("alarm 1 5 7");
  EXPECT_EQ(heard.load(), 1) << "removed";
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(RemoteBranches, NcFilesAsksTheHostForTheControllerValue) {
  // The host's default answer of command 4 for argument 2.
  const std::string key = std::string(kSystemConfigKey) + std::to_string(0x10000 + 4 * 16 + 2);
  // The key ends in the controller value in decimal, 65536 + 4 * 16 + 2 = 65602, so the directory
  // is found only if the host's answer was used.
  registry_.SetString(key, "NcFiles", "C:\\Nc");
  TDCHAR buffer[64] = {};
  EXPECT_EQ(api_->GetRegisteredDir(Text("NcFiles").c_str(), buffer, 64), TD_S_OK);
  EXPECT_EQ(Ascii(buffer), "C:\\Nc");
  EXPECT_EQ(Codes(kHost1), std::vector<int>{4});
  EXPECT_EQ(Word(LastRequest(kHost1, 4), 4), 3219);
  ClearLog(kHost1);
  EXPECT_EQ(api_->GetRegisteredDir(Text("ncfiles").c_str(), buffer, 64), TD_E_FAIL);
  EXPECT_TRUE(Codes(kHost1).empty()) << "another letter case reads the Dirs key";
}

}  // namespace
}  // namespace td::test

// The search's own parts in a private network namespace with nothing but a
// loopback: listener ports, the address the datagram names, the random
// generator, and a search that cannot send or was never started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <vector>

#include "discovery/search.h"
#include "discovery/search_port.h"
#include "platform/local_address.h"
#include "platform/socket.h"

namespace td {
namespace {

namespace p = platform;

// Winsock is started for the whole program, as an endpoint would start it.
class SocketsStarted : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(p::SocketStartup(), 0); }
  void TearDown() override { p::SocketCleanup(); }
};
const auto* const kSockets = ::testing::AddGlobalTestEnvironment(new SocketsStarted);

struct Socket {
  p::SocketHandle s = p::CreateStreamSocket();
  ~Socket() {
    if (s != p::kInvalidSocket) p::CloseSocket(s);
  }
};

TEST(SearchPort, RandomPortsStayInTheRangeAndVary) {
  std::set<uint16_t> seen;
  for (int i = 0; i < 200; ++i) {
    const uint16_t port = RandomSearchPort();
    ASSERT_GE(port, kSearchFirstPort);
    ASSERT_LT(port, kSearchFirstPort + kSearchPortCount);
    seen.insert(port);
  }
  EXPECT_GT(seen.size(), 150u);
}

TEST(SearchPort, BusyPortGivesWayToTheNextOfTheRange) {
  struct Case {
    uint16_t busy, want;
  } cases[] = {{8500, 8501}, {9000, 8001}};  // after the last comes the first
  for (const Case& c : cases) {
    Socket holder, listener;
    ASSERT_EQ(p::Bind(holder.s, 0, c.busy), 0);
    ASSERT_EQ(p::Listen(holder.s, -1), 0);
    uint16_t bound = 0;
    ASSERT_TRUE(BindSearchListener(listener.s, c.busy, &bound)) << c.busy;
    EXPECT_EQ(bound, c.want);
  }
  Socket free;
  uint16_t bound = 0;
  ASSERT_TRUE(BindSearchListener(free.s, 8123, &bound));
  EXPECT_EQ(bound, 8123);
}

TEST(LocalAddress, OnlyLoopbackGivesLoopback) {
  // This namespace has its loopback and nothing else.
  uint32_t address = 0;
  ASSERT_TRUE(p::LocalIPv4Address(&address));
  EXPECT_TRUE(p::IsLoopbackIPv4(address));
}

TEST(Search, ClientWithoutSocketsIsNotStarted) {
  CTCPFunctionClient client;
  client.started = false;
  char server[16] = {}, answer[kSearchAnswerSize] = {};
  p::QuestionBoxHandle box = nullptr;
  EXPECT_EQ(SearchLan(client, server, "X", answer, &box), TCP_NOT_STARTED);
  p::CloseQuestionBox(box);
  EXPECT_EQ(SearchResult(TCP_NOT_STARTED), -1);
}

TEST(Search, SerialNumberTooLongForTheAnswerIsRefused) {
  CTCPFunctionClient client;
  char server[16] = {}, answer[kSearchAnswerSize] = {};
  p::QuestionBoxHandle box = nullptr;
  const std::string serial(kSearchAnswerSize, 'S');
  EXPECT_EQ(SearchLan(client, server, serial.c_str(), answer, &box), TCP_NOT_STARTED);
  p::CloseQuestionBox(box);
  EXPECT_EQ(answer[0], '\0');
}

TEST(Search, NoRouteForTheBroadcastEndsNotFoundAndLeavesRandAlone) {
  // Without a route for 255.255.255.255 every datagram fails: 15 attempts,
  // each with a new listener on a port drawn at random, and their pauses.
  // The application's rand() sequence goes on as if no search had run.
  // Where this program sees an interface besides the loopback (run outside
  // its namespace) the datagrams would go out there: no search then.
  uint32_t local = 0;
  ASSERT_TRUE(p::LocalIPv4Address(&local));
  ASSERT_TRUE(p::IsLoopbackIPv4(local)) << "run in a namespace with nothing but a loopback";
  std::srand(4711);
  std::vector<int> expected;
  for (int i = 0; i < 4; ++i) expected.push_back(std::rand());
  std::srand(4711);
  CTCPFunctionClient client;
  char server[16] = {}, answer[kSearchAnswerSize] = {};
  p::QuestionBoxHandle box = nullptr;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SearchLan(client, server, "X", answer, &box), TCP_SEARCH_NOT_FOUND);
  p::CloseQuestionBox(box);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 5000);
  std::vector<int> got;
  for (int i = 0; i < 4; ++i) got.push_back(std::rand());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace td

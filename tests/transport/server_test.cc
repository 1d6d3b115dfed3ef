#include "transport/server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support.h"
#include "transport/client.h"

namespace td {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Server, ListenOnPortZeroTakesAPortOfTheSystem) {
  CTCPFunctionServer server;
  ASSERT_EQ(server.Listen(0), TCP_OK);
  EXPECT_GT(server.port, 0);
  EXPECT_TRUE(server.IsConnected());
}

TEST(Server, AcceptHandsTheConnectionOverAndKeepsListening) {
  CTCPFunctionServer server;
  server.SetTimeout(2000);
  ASSERT_EQ(server.Listen(0), TCP_OK);
  // The second round shows that the first Accept left the listening socket usable.
  for (int round = 0; round < 2; ++round) {
    CTCPFunctionClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.port), TCP_OK);
    CTCPFunction accepted;
    ASSERT_EQ(server.Accept(accepted), TCP_OK);
    EXPECT_STREQ(accepted.GetAddressA(), "127.0.0.1");
    ASSERT_EQ(client.SendFrame(16, "hi", 2, 7, nullptr), TCP_OK);
    uint16_t type;
    uint32_t length, param;
    char buf[2];
    EXPECT_EQ(accepted.ReceiveFrame(&type, buf, 2, &length, &param, nullptr), TCP_OK);
    EXPECT_EQ(param, 7u);
  }
}

TEST(Server, AcceptWithoutListeningIsRefused) {
  CTCPFunctionServer server;
  CTCPFunction connection;
  EXPECT_EQ(server.Accept(connection), TCP_NOT_LISTENING);
}

TEST(Server, AcceptTimesOut) {
  CTCPFunctionServer server;
  server.SetTimeout(200);
  ASSERT_EQ(server.Listen(0), TCP_OK);
  CTCPFunction connection;
  EXPECT_EQ(server.Accept(connection), TCP_WAIT_TIMEOUT);
  EXPECT_FALSE(connection.IsConnected());
}

TEST(Server, StopEndsABlockedAcceptAndStaysSet) {
  CTCPFunctionServer server;  // timeout 0: no limit
  ASSERT_EQ(server.Listen(0), TCP_OK);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.SignalStop();
  });
  CTCPFunction connection;
  EXPECT_EQ(server.Accept(connection), TCP_STOPPED);
  stopper.join();
  auto start = Clock::now();
  EXPECT_EQ(server.Accept(connection), TCP_STOPPED);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            100);
}

TEST(Server, ListenAgainReplacesTheSocket) {
  CTCPFunctionServer server;
  ASSERT_EQ(server.Listen(0), TCP_OK);
  int first = server.port;
  ASSERT_EQ(server.Listen(0), TCP_OK);
  EXPECT_NE(server.port, 0);
  CTCPFunctionClient client;
  // The refusal shows that the second Listen closed the first socket.
  EXPECT_EQ(client.Connect("127.0.0.1", first), TCP_REFUSED);
}

}  // namespace
}  // namespace td

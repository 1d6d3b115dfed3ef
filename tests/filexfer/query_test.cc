// Host file queries: a connection of their own to port 5566 of the command
// client's host. Runs in a network namespace of its own (fixed port).
#include <gtest/gtest.h>

#include <thread>

#include "filexfer/setup.h"
#include "host.h"
#include "transport/frame.h"

namespace td::test {
namespace {

// Answers one query on `listener` with a frame of `type` and `param`; stores
// the request.
std::thread AnswerOnce(Listener& listener, uint16_t type, uint32_t param, FrameHeader* request,
                       Bytes* path) {
  return std::thread([&listener, type, param, request, path] {
    platform::SocketHandle s = listener.Accept();
    if (s == platform::kInvalidSocket) return;
    if (ReadFrame(s, request, path)) SendAll(s, MakeFrame(type, param, {}));
    ReceiveExact(s, 1);  // until the client closes
    CloseRaw(s);
  });
}

struct QueryCase {
  uint16_t asked;
  uint16_t answered;
  Result result;
  uint16_t status;
};

TEST(QueryHostFileTest, AnswerOfTheSameTypeIsTakenAnotherTypeIsRefused) {
  const QueryCase cases[] = {
      {2, 2, kS_OK, TCP_OK},
      {3, 3, kS_OK, TCP_OK},
      {4, 4, kS_OK, TCP_OK},
      {3, 2, kE_FAIL, TCP_BAD_TYPE},
  };
  Listener queries("127.0.0.1", kHostFileQueryPort);
  ASSERT_TRUE(queries.bound());
  CTCPFunctionClient command;  // never connected: the host is 127.0.0.1
  for (const QueryCase& c : cases) {
    FrameHeader request{};
    Bytes path;
    std::thread host = AnswerOnce(queries, c.answered, 7, &request, &path);
    uint32_t answer = 0;
    uint16_t status = 0xFFFF;
    EXPECT_EQ(QueryHostFile(command, c.asked, Text("\\Storage\\a.nc").c_str(), &answer, &status),
              c.result);
    host.join();
    EXPECT_EQ(status, c.status) << c.asked;
    EXPECT_EQ(answer, c.result == kS_OK ? 7u : 0u) << c.asked;
    EXPECT_EQ(request.type, c.asked);
    EXPECT_EQ(request.param, 0u);
    EXPECT_EQ(path, PathPayload("\\Storage\\a.nc"));
  }
}

TEST(QueryHostFileTest, GoesToTheCommandClientsHost) {
  Listener queries("127.0.0.3", kHostFileQueryPort);
  ASSERT_TRUE(queries.bound());
  CTCPFunctionClient command;
  // The command connection only needs to stand; its listener is never served.
  Listener commandPort("127.0.0.3", 6000);
  ASSERT_TRUE(commandPort.bound());
  ASSERT_EQ(command.Connect("127.0.0.3", 6000), TCP_OK);
  FrameHeader request{};
  Bytes path;
  std::thread host = AnswerOnce(queries, 4, 0x12345678, &request, &path);
  uint32_t answer = 0;
  uint16_t status = 0xFFFF;
  EXPECT_EQ(QueryHostFile(command, 4, Text("x").c_str(), &answer, &status), kS_OK);
  host.join();
  EXPECT_EQ(answer, 0x12345678u);
  EXPECT_EQ(status, TCP_OK);
}

TEST(QueryHostFileTest, NoHostGivesTheConnectStatus) {
  CTCPFunctionClient command;
  uint32_t answer = 99;
  uint16_t status = 0;
  EXPECT_EQ(QueryHostFile(command, 2, Text("x").c_str(), &answer, &status), kE_FAIL);
  EXPECT_EQ(status, TCP_REFUSED);
  EXPECT_EQ(answer, 99u);
}

}  // namespace
}  // namespace td::test

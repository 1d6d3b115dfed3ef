// The simulator's discovery responder in this process, in a private network
// namespace: datagrams sent to it on the loopback, answers taken on a
// listener of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/socket.h"
#include "tools/tdhost/discovery.h"

namespace tdhost {
namespace {

namespace p = td::platform;

// kDatagram spells this port out as text, so the two have to change together.
constexpr uint16_t kListenPort = 8123;
// Long enough for an answer on the loopback, short for one that never comes.
constexpr int kAnswerWaitMs = 500;

class Responder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(p::SocketStartup(), 0);
    ResponderOptions o;
    o.serial = "TD-7";
    // Has to lie between the waits of the late-answer test: nothing may arrive within its first
    // 150 ms, but the answer must come before 150 + 500 = 650 ms.
    o.lateMs = 300;
    responder_ = std::make_unique<CDiscoveryResponder>(o);
    ASSERT_EQ(responder_->Start(), TCP_OK);
    listener_ = p::CreateStreamSocket();
    event_ = p::CreateEvent(false, false);
    ASSERT_EQ(p::Bind(listener_, p::LoopbackAddress(), kListenPort), 0);
    // The listener is ready before a test sends its first datagram; otherwise the responder's
    // connect would be refused and the answer lost.
    ASSERT_EQ(p::Listen(listener_, -1), 0);
    ASSERT_EQ(p::EventSelect(listener_, event_, p::kFdAccept), 0);
  }
  void TearDown() override {
    // The responder stops before the listener it connects to is closed, and the socket layer goes
    // down last, after everything that uses it.
    responder_->Stop();
    p::CloseSocket(listener_);
    p::CloseEvent(event_);
    p::SocketCleanup();
  }

  void Send(const std::string& bytes) {
    p::SocketHandle u = p::CreateDatagramSocket();
    // The length is passed explicitly, so zero bytes inside the text are sent too, and an empty
    // string goes out as a datagram of no bytes.
    ASSERT_EQ(
        p::SendTo(u, bytes.data(), static_cast<int>(bytes.size()), p::LoopbackAddress(), 8000),
        static_cast<int>(bytes.size()));
    p::CloseSocket(u);
  }
  // The texts of the answers that arrive within `ms`.
  std::vector<std::string> Answers(int ms) {
    std::vector<std::string> out;
    // The wait starts anew after each signal, so the method returns only after `ms` without a new
    // connection. An answer after 200 ms makes Answers(500) last about 700 ms.
    while (p::WaitForEvents(&event_, 1, ms) == 0) {
      // One signal can stand for two connections, as with "twice on", so connections are taken
      // until Accept has none left.
      for (;;) {
        p::SocketHandle c = p::Accept(listener_, nullptr, nullptr);
        if (c == p::kInvalidSocket) break;
        p::SetSocketTimeouts(c, 2000);
        std::string text;
        char buffer[256];
        // Reads until the peer closes or the timeout strikes. A zero byte stays in the text, which
        // is how the terminator case differs from the plain one.
        for (int n; (n = p::Receive(c, buffer, sizeof buffer)) > 0;)
          text.append(buffer, static_cast<size_t>(n));
        out.push_back(text);
        p::CloseSocket(c);
      }
    }
    return out;
  }
  // Splits the line at single blanks, as in "discovery late 1" to three words. Two blanks in a row
  // would give an empty word; one at the end gives none.
  std::string Control(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      const size_t end = line.find(' ', at);
      words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? line.size() : end + 1;
    }
    return responder_->Control(words);
  }

  std::unique_ptr<CDiscoveryResponder> responder_;
  p::SocketHandle listener_ = p::kInvalidSocket;
  p::EventHandle event_ = nullptr;
};

// The zero is added as a character because a literal would end at it. That makes 14 + 1 = 15
// bytes, and without the last one the datagram counts as malformed.
const std::string kDatagram = std::string("127.0.0.1:8123") + '\0';

TEST_F(Responder, AnswersEachWellFormedDatagram) {
  struct Case {
    const char* control;
    std::vector<std::string> answers;
  } cases[] = {
      {"discovery answer", {"TD-7"}},
      {"discovery terminator on", {std::string("TD-7") + '\0'}},
      {"discovery serial OTHER", {"OTHER"}},
      {"discovery twice on", {"TD-7", "TD-7"}},
      {"discovery silent", {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Control("discovery reset"), "ok");
    ASSERT_EQ(Control(c.control), "ok") << c.control;
    Send(kDatagram);
    EXPECT_EQ(Answers(kAnswerWaitMs), c.answers) << c.control;
  }
  // The last case was the silent one after a reset, so this also shows that a datagram is noted
  // when no answer follows.
  EXPECT_NE(Control("discovery").find("last=127.0.0.1:8123"), std::string::npos)
      << Control("discovery");
}

TEST_F(Responder, MalformedDatagramsAreCountedAndNotAnswered) {
  // The lengths count the zero byte, as in 11 + 1 = 12 for port 0. Without them the strings would
  // end before it, and those cases would all test the missing zero.
  const std::string cases[] = {
      std::string("", 0),                    // nothing at all
      "127.0.0.1:8123",                      // no zero byte
      std::string("127.0.0.1:8123\0x", 16),  // something after it
      std::string("127.0.0.1\0", 10),        // no port
      std::string("127.0.0.1:\0", 11),
      std::string("127.0.0.1:0\0", 12),
      std::string("127.0.0.1:65536\0", 16),
      std::string("127.0.0.1:81x3\0", 15),
      std::string("localhost:8123\0", 15),  // no name lookups
  };
  for (const std::string& d : cases) {
    Send(d);
    EXPECT_TRUE(Answers(100).empty()) << d;
  }
  const std::string state = Control("discovery");
  // The number is that of the cases above and changes with them.
  EXPECT_NE(state.find("malformed=9"), std::string::npos) << state;
  EXPECT_NE(state.find("answers=0"), std::string::npos) << state;
  // The responder goes on answering.
  Send(kDatagram);
  EXPECT_EQ(Answers(kAnswerWaitMs), std::vector<std::string>{"TD-7"});
}

TEST_F(Responder, LateAnswersComeAfterTheDelayAndOnlyForTheCount) {
  ASSERT_EQ(Control("discovery late 1"), "ok");
  Send(kDatagram);
  EXPECT_TRUE(Answers(150).empty());
  // The first 150 ms are gone, so the answer due at 300 ms falls about 150 ms into this wait.
  EXPECT_EQ(Answers(kAnswerWaitMs), std::vector<std::string>{"TD-7"});
  Send(kDatagram);
  // The count of 1 is used up, so the second answer must come within 150 ms, half the delay.
  EXPECT_EQ(Answers(150), std::vector<std::string>{"TD-7"});
}

TEST_F(Responder, ControlLinesOutsideTheirRangeAreRefused) {
  const char* cases[] = {"discovery late -1", "discovery late 10000", "discovery twice maybe",
                         "discovery terminator", "discovery nonsense"};
  for (const char* line : cases) EXPECT_EQ(Control(line).rfind("error", 0), 0u) << line;
  // The longest serial number accepted has 128 characters; the two lines test both sides of that
  // limit.
  EXPECT_EQ(Control("discovery serial " + std::string(129, 'x')).rfind("error", 0), 0u);
  EXPECT_EQ(Control("discovery serial " + std::string(128, 'x')), "ok");
}

}  // namespace
}  // namespace tdhost

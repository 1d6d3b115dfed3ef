/*
 * Drives a CTCPFunction over a real stream connection and checks how waits end: with data, a
 * time-out, a stop signal or the peer's close. Most tests call AttachToPeer, which gives the
 * endpoint one end of a connection and returns the other as a raw handle that the test writes to,
 * reads from and closes itself. Time-outs are set before attaching and are in milliseconds, with 0
 * meaning no limit. Stop signals are sticky: one raised while nobody waits is kept for the next
 * WaitReceive. The last test needs no connection and checks the translation of Winsock error
 * numbers into statuses.
 */
#include "transport/endpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support.h"

namespace td {
namespace {

using test::Bytes;
using test::Clock;
using test::ElapsedMs;

// Receives until the endpoint reports something other than success.
Status ReceiveUntilFailure(CTCPFunction& ep, Bytes* got) {
  // The bound keeps a peer that goes on sending from hanging the test; TCP_OK as the result means
  // no failure came within 1000 receives.
  for (int i = 0; i < 1000; ++i) {
    unsigned char buf[64];
    uint32_t n = 0;
    Status s = ep.WaitReceive(buf, sizeof buf, &n);
    if (s != TCP_OK) return s;
    if (got) got->insert(got->end(), buf, buf + n);
  }
  return TCP_OK;
}

TEST(Endpoint, WithoutSocketEveryPrimitiveSaysNotConnected) {
  CTCPFunction ep;
  unsigned char buf[4];
  // Starts at a value no call would produce, so the zero expected below proves that the failing
  // receive wrote the count.
  uint32_t n = 99;
  EXPECT_FALSE(ep.IsConnected());
  EXPECT_EQ(ep.WaitReceive(buf, 4, &n), TCP_NOT_CONNECTED);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ep.SendRaw(buf, 4, &n), TCP_NOT_CONNECTED);
  uint16_t type;
  uint32_t length;
  EXPECT_EQ(ep.ReceiveFrame(&type, buf, 4, &length, nullptr, nullptr), TCP_NOT_CONNECTED);
  EXPECT_FALSE(ep.Close());
}

TEST(Endpoint, AttachWithoutWinsockIsRefusedAndLeavesTheSocketToTheCaller) {
  CTCPFunction ep;
  ep.started = false;
  platform::SocketHandle s = platform::CreateStreamSocket();
  EXPECT_EQ(ep.Attach(s), TCP_NOT_STARTED);
  EXPECT_EQ(ep.socket, platform::kInvalidSocket);
  EXPECT_EQ(platform::CloseSocket(s), 0);  // still ours to close
  // Set again before ep goes out of scope, so its destructor runs with the flag on.
  ep.started = true;
}

TEST(Endpoint, AddressesKeepBothForms) {
  CTCPFunction ep;
  // Each setter is read back through the getter of the other character type, so a setter that
  // updated one form only would fail here. Null is accepted and leaves an empty string.
  ep.SetAddressA("127.0.0.5");
  EXPECT_EQ(test::Narrow(ep.GetAddressW()), "127.0.0.5");
  ep.SetAddressW(test::Text("127.0.0.9").c_str());
  EXPECT_STREQ(ep.GetAddressA(), "127.0.0.9");
  ep.SetAddressA(nullptr);
  EXPECT_STREQ(ep.GetAddressA(), "");
}

TEST(Endpoint, SilenceEndsInReceiveTimeout) {
  CTCPFunction ep;
  ep.SetTimeout(500);
  platform::SocketHandle peer = test::AttachToPeer(ep);
  ASSERT_NE(peer, platform::kInvalidSocket);
  auto start = Clock::now();
  unsigned char buf[4];
  uint32_t n;
  EXPECT_EQ(ep.WaitReceive(buf, 4, &n), TCP_RECV_TIMEOUT);
  // The lower bound sits 50 ms under the time-out to allow for coarse timers, the upper one leaves
  // room for a loaded machine.
  EXPECT_GE(ElapsedMs(start), 450);
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_TRUE(ep.IsConnected());
  test::CloseRaw(peer);
}

TEST(Endpoint, OneStopSignalEndsExactlyOneWait) {
  CTCPFunction ep;
  ep.SetTimeout(200);
  platform::SocketHandle peer = test::AttachToPeer(ep);
  ASSERT_TRUE(ep.SignalStop());
  unsigned char buf[4];
  uint32_t n;
  auto start = Clock::now();
  EXPECT_EQ(ep.WaitReceive(buf, 4, &n), TCP_STOPPED);
  // Less than the 200 ms time-out, so this return can only come from the stop. The second wait
  // then runs its full time, which shows that the first one used the signal up.
  EXPECT_LT(ElapsedMs(start), 150);
  EXPECT_EQ(ep.WaitReceive(buf, 4, &n), TCP_RECV_TIMEOUT);
  test::CloseRaw(peer);
}

TEST(Endpoint, StopFromAnotherThreadEndsAnUnlimitedWaitAtOnce) {
  CTCPFunction ep;  // timeout 0: no limit
  platform::SocketHandle peer = test::AttachToPeer(ep);
  std::thread stopper([&] {
    // Gives the main thread time to enter the wait. Should it be late, the signal is kept and the
    // wait still ends with TCP_STOPPED.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ep.SignalStop();
  });
  unsigned char buf[4];
  uint32_t n;
  auto start = Clock::now();
  EXPECT_EQ(ep.WaitReceive(buf, 4, &n), TCP_STOPPED);
  EXPECT_LT(ElapsedMs(start), 1000);
  stopper.join();
  test::CloseRaw(peer);
}

// A stop that meets the peer's bytes on their way ends the wait or lets the
// bytes through, but never swallows them: on Win32 the stop cancels a
// receive already under way, which may have taken bytes by then.
TEST(Endpoint, AStopRacingTheDataLosesNoByte) {
  CTCPFunction ep;
  ep.SetTimeout(2000);
  platform::SocketHandle peer = test::AttachToPeer(ep);
  ASSERT_NE(peer, platform::kInvalidSocket);
  constexpr int kRounds = 40;
  Bytes sent, got;
  int stops = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The round number and its complement make each piece distinct, so a lost, doubled or
    // reordered byte shows in the final comparison: round 3 sends 03 A5 FC.
    const Bytes piece = {static_cast<unsigned char>(round), 0xA5,
                         static_cast<unsigned char>(~round)};
    sent.insert(sent.end(), piece.begin(), piece.end());
    std::thread racer([&] {
      // Delays run from 0 to 1400 microseconds in steps of 200, and odd rounds stop before sending
      // while even ones send first. Round 5 thus waits 1000 microseconds, stops, then sends.
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 8)));
      if (round % 2) ep.SignalStop();
      ASSERT_TRUE(test::SendAll(peer, piece));
      if (!(round % 2)) ep.SignalStop();
    });
    // This round's bytes arrive by a receive of this round or of a later one.
    unsigned char buf[64];
    uint32_t n = 0;
    Status s = ep.WaitReceive(buf, sizeof buf, &n);
    racer.join();
    if (s == TCP_STOPPED) ++stops;
    ASSERT_TRUE(s == TCP_OK || s == TCP_STOPPED) << "round " << round << ": status " << s;
    got.insert(got.end(), buf, buf + n);
    // A stop not taken yet ends the next wait; what it leaves is read after.
    while (got.size() < sent.size()) {
      s = ep.WaitReceive(buf, sizeof buf, &n);
      if (s == TCP_STOPPED) {
        ++stops;
        continue;
      }
      ASSERT_EQ(s, TCP_OK) << "round " << round;
      got.insert(got.end(), buf, buf + n);
    }
  }
  EXPECT_EQ(got, sent);
  // Only one stop is demanded, not one per round: a signal left over when a round has all its
  // bytes carries into the next round, where it can coincide with that round's own.
  EXPECT_GT(stops, 0);
  test::CloseRaw(peer);
}

TEST(Endpoint, DataSentJustBeforeACloseArrivesBeforeTheClose) {
  for (bool abortive : {false, true}) {
    CTCPFunction ep;
    ep.SetTimeout(2000);
    platform::SocketHandle peer = test::AttachToPeer(ep);
    if (!abortive) {
      ASSERT_TRUE(test::SendAll(peer, Bytes{1, 2, 3, 4, 5}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::CloseRaw(peer, abortive);
    Bytes got;
    EXPECT_EQ(ReceiveUntilFailure(ep, &got), TCP_PEER_CLOSED) << "abortive " << abortive;
    if (!abortive) {
      EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
    }
    // Reporting the close also releases the endpoint's side: the socket and its event are gone
    // without a call to Close.
    EXPECT_FALSE(ep.IsConnected());
    EXPECT_EQ(ep.socketEvent, nullptr);
  }
}

TEST(Endpoint, AttachClosesTheSocketItHeld) {
  CTCPFunction ep;
  platform::SocketHandle first = test::AttachToPeer(ep);
  platform::SocketHandle second = test::AttachToPeer(ep);
  unsigned char byte;
  // A receive of 0 bytes is the orderly end; a reset connection would give an error instead.
  EXPECT_EQ(platform::Receive(first, &byte, 1), 0);  // orderly end of the old connection
  ASSERT_TRUE(test::SendAll(second, Bytes{42}));
  uint32_t n = 0;
  Status s = TCP_OK;
  // A successful wait may bring no bytes, so it is tried up to ten times, ending at the first byte
  // or failure.
  for (int i = 0; i < 10 && n == 0 && s == TCP_OK; ++i) s = ep.WaitReceive(&byte, 1, &n);
  EXPECT_EQ(s, TCP_OK);
  EXPECT_EQ(byte, 42);
  test::CloseRaw(first);
  test::CloseRaw(second);
}

TEST(Endpoint, SendRawReachesThePeer) {
  CTCPFunction ep;
  platform::SocketHandle peer = test::AttachToPeer(ep);
  uint32_t n = 0;
  EXPECT_EQ(ep.SendRaw("abc", 3, &n), TCP_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(test::ReceiveExact(peer, 3), (Bytes{'a', 'b', 'c'}));
  test::CloseRaw(peer);
}

// Several codes may share a status, as 10039 and 10049 do, and codes without an entry of their
// own, including 0 and negative ones, come out as TCP_FAILED.
TEST(Endpoint, WinsockErrorsMapOntoStatuses) {
  struct Row {
    int error;
    Status status;
  };
  const Row rows[] = {
      {10000, TCP_OK},
      {10014, TCP_FAULT},
      {10022, TCP_INVALID},
      {10035, TCP_WOULD_BLOCK},
      {10036, TCP_FAILED},
      {10039, TCP_BAD_ADDRESS},
      {10040, TCP_MESSAGE_SIZE},
      {10048, TCP_ADDRESS_IN_USE},
      {10049, TCP_BAD_ADDRESS},
      {10051, TCP_NET_UNREACHABLE},
      {10052, TCP_NET_RESET},
      {10053, TCP_ABORTED},
      {10054, TCP_RESET},
      {10055, TCP_NO_BUFFERS},
      {10057, TCP_NOT_CONNECTED},
      {10060, TCP_RECV_TIMEOUT},
      {10061, TCP_REFUSED},
      {10065, TCP_HOST_UNREACHABLE},
      {11001, TCP_HOST_NOT_FOUND},
      {11002, TCP_TRY_AGAIN},
      {0, TCP_FAILED},
      {10058, TCP_FAILED},
      {-1, TCP_FAILED},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CTCPFunction::StatusFromWinsock(r.error), r.status) << r.error;
}

}  // namespace
}  // namespace td

// The alarm channel against the simulated hosts: dispatch and
// acknowledgement, frames that are no alarms, a silent host, routing of
// alarm connections to the object connected to their host, and the drop of
// the alarm connection when the command connection fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "connection/link.h"
#include "platform/socket.h"
#include "tests/connection/hosts.h"

namespace td {
namespace {

using namespace test;

struct Heard {
  intptr_t data;
  int32_t wparam, lparam;
};

std::mutex heardLock;
std::vector<Heard> heard;

void TD_RECEIVER_CALL Receiver(intptr_t data, int32_t wparam, int32_t lparam) {
  std::lock_guard<std::mutex> lock(heardLock);
  heard.push_back({data, wparam, lparam});
}

std::vector<Heard> TakeHeard() {
  std::lock_guard<std::mutex> lock(heardLock);
  std::vector<Heard> out;
  out.swap(heard);
  return out;
}

intptr_t ReceiverKind() { return reinterpret_cast<intptr_t>(&Receiver); }

class Alarm : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHosts();
    TakeHeard();
  }
};

TEST_F(Alarm, KindOneReachesEveryReceiverAndIsAcknowledged) {
  auto link = NewLink();
  int a = 0, b = 0;
  ASSERT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), 11, &a), kS_OK);
  ASSERT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), 22, &b), kS_OK);
  std::string answer = HostOk("alarm 1 5 7");
  EXPECT_EQ(Field(answer, "ack"), 0);
  EXPECT_EQ(Field(answer, "type"), 16);
  EXPECT_EQ(Field(answer, "length"), 4);
  std::vector<Heard> got = TakeHeard();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, 11);
  EXPECT_EQ(got[1].data, 22);
  for (const Heard& h : got) {
    EXPECT_EQ(h.wparam, 5);
    EXPECT_EQ(h.lparam, 7);
  }
}

TEST_F(Alarm, FramesThatAreNoAlarmsGetNothingBack) {
  auto link = NewLink();
  int index = 0;
  ASSERT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), 1, &index), kS_OK);
  // Another kind, and a frame shorter than kind, wparam and lparam.
  EXPECT_EQ(HostOk("alarm 2 5 7 wait 300").substr(0, 8), "ok noack");
  EXPECT_EQ(HostOk("alarm-raw 0100000005000000 wait 300").substr(0, 8), "ok noack");
  EXPECT_TRUE(TakeHeard().empty());
  EXPECT_EQ(HostOk("alarm-state"), "ok open");
  // The connection still serves alarms.
  EXPECT_EQ(Field(HostOk("alarm 1 1 2"), "connects"), 0);
  EXPECT_EQ(TakeHeard().size(), 1u);
}

TEST_F(Alarm, SilentHostKeepsItsConnection) {
  auto link = NewLink();
  HostOk("alarm 1 0 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(kAlarmServeTimeoutMs + 500));
  EXPECT_EQ(HostOk("alarm-state"), "ok open");
  EXPECT_EQ(Field(HostOk("alarm 1 0 0"), "connects"), 0);
}

TEST_F(Alarm, EachHostReachesOnlyTheObjectConnectedToIt) {
  auto two = NewLink("127.0.0.2");
  auto three = NewLink("127.0.0.3");
  int index = 0;
  ASSERT_EQ(two->RegisterAlarmReceiver(ReceiverKind(), 2, &index), kS_OK);
  ASSERT_EQ(three->RegisterAlarmReceiver(ReceiverKind(), 3, &index), kS_OK);

  // A host nobody is connected to is not heard, though both objects are free.
  EXPECT_EQ(HostControl("@127.0.0.4 alarm 1 40 41 tries 3").substr(0, 5), "error");
  EXPECT_TRUE(TakeHeard().empty());

  // The later object's host first: the first object must not take it.
  HostOk("@127.0.0.3 alarm 1 30 31");
  std::vector<Heard> got = TakeHeard();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, 3);
  EXPECT_EQ(got[0].wparam, 30);

  HostOk("@127.0.0.2 alarm 1 20 21");
  got = TakeHeard();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, 2);
}

// Objects connected to the same host share its alarm connections: each
// accepted connection goes to one that holds none yet.
TEST_F(Alarm, SameHostConnectionsGoToObjectsWithoutOne) {
  auto first = NewLink();
  auto second = NewLink();
  int index = 0;
  ASSERT_EQ(first->RegisterAlarmReceiver(ReceiverKind(), 1, &index), kS_OK);
  ASSERT_EQ(second->RegisterAlarmReceiver(ReceiverKind(), 2, &index), kS_OK);
  HostOk("alarm 1 0 0");
  std::vector<Heard> got = TakeHeard();
  ASSERT_EQ(got.size(), 1u);

  // A second connection from the same address, made here.
  namespace p = platform;
  uint32_t loopback = p::LoopbackAddress();
  p::SocketHandle s = p::CreateStreamSocket();
  ASSERT_EQ(p::Bind(s, loopback, 0), 0);
  ASSERT_EQ(p::Connect(s, loopback, kAlarmPort), 0);
  CTCPFunction raw;
  ASSERT_EQ(raw.Attach(s), 0);
  raw.SetTimeout(3000);
  const int32_t alarm[3] = {1, 8, 9};
  ASSERT_EQ(raw.SendFrame(16, alarm, sizeof alarm, 0, nullptr), 0);
  uint16_t type = 0;
  int32_t ack = -1;
  uint32_t length = 0;
  ASSERT_EQ(raw.ReceiveFrame(&type, &ack, sizeof ack, &length, nullptr, nullptr), 0);
  EXPECT_EQ(ack, 0);
  std::vector<Heard> more = TakeHeard();
  ASSERT_EQ(more.size(), 1u);
  EXPECT_NE(more[0].data, got[0].data);
  EXPECT_EQ(more[0].wparam, 8);
}

TEST_F(Alarm, CommandFailureDropsTheAlarmConnection) {
  auto link = NewLink();
  EXPECT_EQ(Field(HostOk("alarm 1 0 0"), "connects"), 1);
  HostOk("fault * close once");
  int32_t v = 0;
  EXPECT_EQ(link->Cmd<1>(&v), kE_FAIL);
  bool closed = false;
  for (int i = 0; i < 20 && !closed; ++i) closed = HostOk("alarm-state") == "ok closed";
  EXPECT_TRUE(closed);
  EXPECT_EQ(link->Connect("127.0.0.1"), kS_OK);
  // The alarm thread closes the dropped connection before it listens again;
  // a host that calls in between is turned away and calls once more.
  for (int i = 0; i < 200 && !link->AlarmListening(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(link->AlarmListening());
  EXPECT_EQ(Field(HostOk("alarm 1 0 0"), "connects"), 1);
}

// The receiver table needs no host.
TEST(AlarmReceivers, SixtyThreeEntriesThenFailure) {
  auto link = std::make_unique<CTCPClientLink>();
  for (int i = 1; i <= 63; ++i) {
    int index = -1;
    ASSERT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), i, &index), kS_OK);
    EXPECT_EQ(index, i);
  }
  int index = -1;
  EXPECT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), 64, &index), kE_FAIL);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(link->UnregisterAlarmReceiver(5), kS_OK);
  EXPECT_EQ(link->RegisterAlarmReceiver(ReceiverKind(), 5, &index), kS_OK);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(link->UnregisterAlarmReceiver(64), kE_FAIL);
  EXPECT_EQ(link->UnregisterAlarmReceiver(0), kS_OK);

  // Dispatch reaches each entry once, in ascending order, and a receiver
  // removed before the alarm is not called.
  link->UnregisterAlarmReceiver(7);
  TakeHeard();
  EXPECT_EQ(link->DispatchAlarm(1, 2), 0);
  std::vector<Heard> got = TakeHeard();
  ASSERT_EQ(got.size(), 62u);
  EXPECT_EQ(got[5].data, 6);
  EXPECT_EQ(got[6].data, 8);
}

}  // namespace
}  // namespace td

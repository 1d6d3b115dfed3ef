// The endpoints one stop must reach: a connection's own, and those that a
// call on it opens beside it for as long as the call waits on them (a
// transfer's connection while the transfer starts, a file query's
// connection of its own). The stop is for good: it ends the current or next
// wait of every member, and of every endpoint that joins later.
#pragma once

#include <atomic>
#include <vector>

#include "platform/sync.h"
#include "transport/endpoint.h"

namespace td {

class CStopGroup {
 public:
  CStopGroup() = default;
  CStopGroup(const CStopGroup&) = delete;
  CStopGroup& operator=(const CStopGroup&) = delete;

  // Stops the group and signals the stop of every member; from any thread.
  void Stop();
  bool Stopped() const { return stopped_.load(); }
  // Makes `endpoint` a member until Leave. False when the group is stopped
  // already: the endpoint's stop is then signalled at once (its next wait
  // ends) and it does not join.
  bool Join(CTCPFunction& endpoint);
  // Ends the membership; a stop after it no longer reaches the endpoint.
  void Leave(CTCPFunction& endpoint);

 private:
  std::atomic<bool> stopped_{false};
  platform::CriticalSection lock_;  // guards members_
  std::vector<CTCPFunction*> members_;
};

// The membership of an endpoint in a group (null: none) for the lifetime of
// the guard, or until Leave.
class StopGroupMember {
 public:
  StopGroupMember(CStopGroup* group, CTCPFunction& endpoint);
  ~StopGroupMember() { Leave(); }
  StopGroupMember(const StopGroupMember&) = delete;
  StopGroupMember& operator=(const StopGroupMember&) = delete;
  // False when the group was stopped before or during the membership: the
  // endpoint's waits are then being ended.
  bool Live() const { return !group_ || (!refused_ && !group_->Stopped()); }
  // Leaves the group now; Live() still tells whether a stop came first.
  void Leave();

 private:
  CStopGroup* group_;
  CTCPFunction& endpoint_;
  bool joined_ = false;
  bool refused_ = false;
};

}  // namespace td

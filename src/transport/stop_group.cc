#include "transport/stop_group.h"

#include <algorithm>
#include <new>

namespace td {

void CStopGroup::Stop() {
  // Set before the members are looked at: an endpoint that joins after the
  // look finds the group stopped (Join takes the same lock).
  stopped_.store(true);
  platform::Lock lock(lock_);
  for (CTCPFunction* member : members_) member->SignalStop();
}

bool CStopGroup::Join(CTCPFunction& endpoint) {
  {
    platform::Lock lock(lock_);
    if (!stopped_.load()) {
      try {
        members_.push_back(&endpoint);
        return true;
      } catch (const std::bad_alloc&) {
        // Not a member: the stop could not reach it, so the call ends here.
      }
    }
  }
  endpoint.SignalStop();
  return false;
}

void CStopGroup::Leave(CTCPFunction& endpoint) {
  platform::Lock lock(lock_);
  members_.erase(std::remove(members_.begin(), members_.end(), &endpoint), members_.end());
}

StopGroupMember::StopGroupMember(CStopGroup* group, CTCPFunction& endpoint)
    : group_(group), endpoint_(endpoint) {
  joined_ = group_ && group_->Join(endpoint_);
  refused_ = group_ && !joined_;
}

void StopGroupMember::Leave() {
  if (!joined_) return;
  group_->Leave(endpoint_);
  joined_ = false;
}

}  // namespace td

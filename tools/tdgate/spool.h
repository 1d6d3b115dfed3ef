// The alarms on their way to the broker: kept in order, in memory and in a
// file, from their arrival until the broker has acknowledged them, so that
// neither a broker that is away nor a restart of the gateway loses one.
// Bounded: when full, the oldest alarm gives way and is counted. The file
// holds one line per alarm and one per acknowledgement, and is written anew
// now and then with what is still waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

namespace tdgate {

class CAlarmSpool {
 public:
  // Hands one message to the broker: true with its message id in *mid once
  // the broker's client holds it.
  using Publish =
      std::function<bool(const std::string& topic, const std::string& payload, int* mid)>;

  // Opens the file at `path` (made when missing) with room for `limit`
  // alarms; what an earlier run left there comes first. False with a reason.
  bool Open(const std::string& path, size_t limit, std::string* error);

  // Keeps an alarm for `topic`: its message is the JSON object of `members`
  // (without braces) after its sequence number "seq", which goes on from one
  // run to the next. Returns that number.
  uint64_t Add(const std::string& topic, const std::string& members);

  // Hands the alarms not handed yet to `publish`, oldest first, until it
  // refuses one.
  void Hand(const Publish& publish);

  // The broker acknowledged the message `mid`.
  void Acknowledged(int mid);

  // Alarms not acknowledged yet; of them, handed to the broker's client.
  size_t depth();
  size_t handed();
  uint64_t dropped();

 private:
  struct Entry {
    uint64_t seq;
    std::string topic;
    std::string payload;
    int mid;  // 0: not handed yet
    bool acked;
  };
  void Rewrite();  // the file anew from entries_ (under lock_)

  std::mutex lock_;
  std::string path_;
  size_t limit_ = 0;
  std::ofstream file_;
  std::deque<Entry> entries_;
  uint64_t next_ = 1;
  uint64_t dropped_ = 0;
  size_t sinceRewrite_ = 0;
};

}  // namespace tdgate

#include "tools/tdgate/spool.h"

#include <charconv>
#include <cstdio>

#include "tools/tdgate/log.h"

namespace tdgate {

namespace {

// The file's first line: its format and the next sequence number.
constexpr char kHeader[] = "tdgate-alarms 1 next ";
// Acknowledged or dropped alarms the file may still hold before it is
// written anew: the file stays small, and rewriting it stays rare.
constexpr size_t kRewriteAfter = 512;

// The sequence number that `size` bytes at `text` are, all digits; false
// for anything else (a line cut short, or not written by the gateway).
bool ParseSeq(const char* text, size_t size, uint64_t* seq) {
  const char* end = text + size;
  const auto [stop, error] = std::from_chars(text, end, *seq);
  return error == std::errc() && stop == end && size > 0;
}

}  // namespace

bool CAlarmSpool::Open(const std::string& path, size_t limit, std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  path_ = path;
  limit_ = limit;
  entries_.clear();
  std::ifstream in(path);
  std::string line;
  if (in && std::getline(in, line)) {
    const size_t header = sizeof kHeader - 1;
    if (line.compare(0, header, kHeader) != 0 ||
        !ParseSeq(line.data() + header, line.size() - header, &next_)) {
      *error = path + " is not an alarm spool of tdgate";
      return false;
    }
    while (std::getline(in, line)) {
      // "-SEQ": the broker acknowledged that alarm, or it gave way.
      uint64_t seq = 0;
      if (!line.empty() && line[0] == '-') {
        if (!ParseSeq(line.data() + 1, line.size() - 1, &seq)) continue;
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
          if (it->seq == seq) {
            entries_.erase(it);
            break;
          }
        continue;
      }
      // "SEQ TOPIC PAYLOAD"; a line cut short by a crash is left out.
      const size_t a = line.find(' ');
      const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b == std::string::npos || line.back() != '}' || !ParseSeq(line.data(), a, &seq)) continue;
      Entry e{seq, line.substr(a + 1, b - a - 1), line.substr(b + 1), 0, false};
      if (e.seq >= next_) next_ = e.seq + 1;
      entries_.push_back(std::move(e));
    }
    while (entries_.size() > limit_) {
      entries_.pop_front();
      ++dropped_;
    }
    if (!entries_.empty())
      Log(Priority::kNotice,
          "alarms: " + std::to_string(entries_.size()) + " left from the last run go out first");
  }
  in.close();
  Rewrite();
  if (!file_) {
    *error = "cannot write the alarm spool " + path;
    return false;
  }
  return true;
}

void CAlarmSpool::Rewrite() {
  file_.close();
  const std::string fresh = path_ + ".new";
  {
    std::ofstream out(fresh, std::ios::trunc);
    out << kHeader << next_ << "\n";
    for (const Entry& e : entries_) out << e.seq << ' ' << e.topic << ' ' << e.payload << "\n";
    out.flush();
    if (!out || std::rename(fresh.c_str(), path_.c_str()) != 0) {
      Log(Priority::kError, "alarms: cannot write " + path_ + ": alarms are kept in memory only");
      return;
    }
  }
  file_.open(path_, std::ios::app);
  sinceRewrite_ = 0;
}

uint64_t CAlarmSpool::Add(const std::string& topic, const std::string& members) {
  std::lock_guard<std::mutex> hold(lock_);
  Entry e{next_++, topic, "", 0, false};
  e.payload = "{\"seq\":" + std::to_string(e.seq) + "," + members + "}";
  if (file_) {
    file_ << e.seq << ' ' << e.topic << ' ' << e.payload << "\n";
    file_.flush();
  }
  entries_.push_back(std::move(e));
  if (entries_.size() > limit_) {
    const Entry& oldest = entries_.front();
    Log(Priority::kWarning, "alarms: the queue holds " + std::to_string(limit_) +
                                " alarms; the oldest, " + oldest.topic + " seq " +
                                std::to_string(oldest.seq) + ", is dropped");
    if (file_) file_ << '-' << oldest.seq << "\n";
    entries_.pop_front();
    ++dropped_;
    // While the broker is away every alarm drops one: the file is written
    // anew here too, or it would grow by two lines an alarm.
    if (++sinceRewrite_ >= kRewriteAfter) Rewrite();
  }
  return entries_.back().seq;
}

void CAlarmSpool::Hand(const Publish& publish) {
  std::lock_guard<std::mutex> hold(lock_);
  for (Entry& e : entries_) {
    if (e.mid || e.acked) continue;
    if (!publish(e.topic, e.payload, &e.mid)) {
      e.mid = 0;
      return;
    }
  }
}

void CAlarmSpool::Acknowledged(int mid) {
  std::lock_guard<std::mutex> hold(lock_);
  for (Entry& e : entries_)
    if (e.mid == mid && !e.acked) {
      e.acked = true;
      if (file_) {
        file_ << '-' << e.seq << "\n";
        file_.flush();
      }
      break;
    }
  while (!entries_.empty() && entries_.front().acked) {
    entries_.pop_front();
    ++sinceRewrite_;
  }
  if (sinceRewrite_ >= kRewriteAfter || (entries_.empty() && sinceRewrite_)) Rewrite();
}

size_t CAlarmSpool::depth() {
  std::lock_guard<std::mutex> hold(lock_);
  size_t n = 0;
  for (const Entry& e : entries_) n += !e.acked;
  return n;
}

size_t CAlarmSpool::handed() {
  std::lock_guard<std::mutex> hold(lock_);
  size_t n = 0;
  for (const Entry& e : entries_) n += e.mid && !e.acked;
  return n;
}

uint64_t CAlarmSpool::dropped() {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}

}  // namespace tdgate

// Ctrl-C while a command waits: noted, so that the command ends in its own
// way instead of being killed. A second Ctrl-C ends the program at once.
#pragma once

namespace tdctl {

// Catches SIGINT from construction to destruction (then the previous
// handling is back); one at a time.
class CInterruptWatch {
 public:
  CInterruptWatch();
  ~CInterruptWatch();
  CInterruptWatch(const CInterruptWatch&) = delete;
  CInterruptWatch& operator=(const CInterruptWatch&) = delete;
  // Whether Ctrl-C came since construction.
  bool interrupted() const;

 private:
  void (*previous_)(int);
};

// Whether Ctrl-C came while a watch was in place, for code that does not
// hold the watch (the retrying function ends a call on it).
bool InterruptNoted();

}  // namespace tdctl

#include "tools/tdctl/interrupt.h"

#include <csignal>

namespace tdctl {

namespace {

volatile std::sig_atomic_t interruptedFlag = 0;

extern "C" void OnInterrupt(int) {
  if (interruptedFlag) {
    // The second Ctrl-C: the default handling, which ends the program.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  interruptedFlag = 1;
  // Windows resets the handling to the default before each call.
  std::signal(SIGINT, OnInterrupt);
}

}  // namespace

CInterruptWatch::CInterruptWatch() {
  interruptedFlag = 0;
  previous_ = std::signal(SIGINT, OnInterrupt);
}

CInterruptWatch::~CInterruptWatch() {
  std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
  interruptedFlag = 0;
}

bool CInterruptWatch::interrupted() const { return interruptedFlag != 0; }

bool InterruptNoted() { return interruptedFlag != 0; }

}  // namespace tdctl

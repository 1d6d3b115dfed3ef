/*
 * Turns SIGINT into a flag that a waiting command polls through interrupted().
 */
#include "tools/tdctl/interrupt.h"

#include <csignal>

namespace tdctl {

namespace {

volatile std::sig_atomic_t interruptedFlag = 0;

extern "C" void OnInterrupt(int) { interruptedFlag = 1; }

}  // namespace

CInterruptWatch::CInterruptWatch() {
  interruptedFlag = 0;
  previous_ = std::signal(SIGINT, OnInterrupt);
}

CInterruptWatch::~CInterruptWatch() {
  // SIG_ERR is no handler to put back, so after a failed install the default is set.
  std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
}

bool CInterruptWatch::interrupted() const { return interruptedFlag != 0; }

}  // namespace tdctl

// upload and download: one transfer in the background of the library, its
// progress on a terminal, its result in words.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/terminal.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/call_limit.h"
#include "tools/tdctl/exports.h"
#include "tools/tdctl/interrupt.h"
#include "tools/tdctl/progress.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/transfer_request.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at Ctrl-C, the end and the counters.
constexpr std::chrono::milliseconds kPollInterval{50};
// At most ten redraws a second: smooth to the eye, cheap on a slow terminal.
constexpr std::chrono::milliseconds kRedrawInterval{100};

// The end of the transfer as its completion function reports it, on the
// library's worker thread. The function gets no data of the application's,
// so the record is the process's: tdctl runs one transfer at a time.
class CTransferEnd {
 public:
  static CTransferEnd& Instance() {
    static CTransferEnd end;
    return end;
  }
  static void TDAPI_CALL Completion(void* /*transfer*/, int32_t result) {
    CTransferEnd& e = Instance();
    {
      std::lock_guard<std::mutex> hold(e.lock_);
      e.ended_ = true;
      e.result_ = static_cast<uint32_t>(result);
      e.when_ = Clock::now();
    }
    e.changed_.notify_all();
  }
  // True once the end was reported, waiting at most `wait` for it.
  bool WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, wait, [this] { return ended_; });
  }
  uint32_t result() {
    std::lock_guard<std::mutex> hold(lock_);
    return result_;
  }
  Clock::time_point when() {
    std::lock_guard<std::mutex> hold(lock_);
    return when_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
  uint32_t result_ = 0;
  Clock::time_point when_;
};

// The progress line redrawn in place: a carriage return, the line, and
// spaces over what a longer previous line left.
class CProgressBar {
 public:
  explicit CProgressBar(bool shown) : shown_(shown), throttle_(kRedrawInterval) {}
  void Update(const ProgressSample& sample, bool force) {
    if (!shown_ || (!throttle_.Due(Clock::now()) && !force)) return;
    std::string line = ProgressLine(sample, td::platform::TerminalColumns());
    const size_t length = line.size();
    if (length < drawn_) line.append(drawn_ - length, ' ');
    std::fputs(("\r" + line).c_str(), stdout);
    std::fflush(stdout);
    drawn_ = length;
  }
  // Ends the bar's line so that the next output starts on a line of its own.
  void Finish() {
    if (!shown_ || drawn_ == 0) return;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    drawn_ = 0;
  }

 private:
  bool shown_;
  CRedrawThrottle throttle_;
  size_t drawn_ = 0;
};

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string Route(const TransferRequest& r) {
  return r.direction == TransferDirection::kUpload ? r.local + " to " + r.remote
                                                   : r.remote + " to " + r.local;
}

CJsonObject TransferJson(const Options& o, const TransferRequest& r, uint64_t done, uint64_t total,
                         double seconds) {
  CJsonObject object;
  object.Text("command", o.command)
      .Text("host", o.host)
      .Text("local", r.local)
      .Text("remote", r.remote)
      .Flag("handle", o.handle)
      .Number("bytes", static_cast<int64_t>(done))
      .Number("total", static_cast<int64_t>(total))
      .Number("milliseconds", static_cast<int64_t>(seconds * 1000));
  return object;
}

// Ctrl-C during a running transfer. The library has no way to cancel one:
// its worker thread goes on using the transfer object, its connection and
// the library. Waiting for it could take as long as the rest of the file,
// and destroying the transfer, uninitialising or returning from main (the
// library's unload tears its objects down) would pull them from under the
// thread. So tdctl says what is left behind and ends the process at once
// with _Exit, which runs no destructors: the operating system ends the
// thread and closes its socket and file, the host sees the connection end
// and keeps what it has received.
[[noreturn]] void LeaveInterrupted(const Options& o, const TransferRequest& r, CProgressBar* bar,
                                   uint64_t done, uint64_t total, double seconds) {
  bar->Finish();
  const std::string counts =
      " (" + std::to_string(done) + " of " + std::to_string(total) + " bytes)";
  const std::string left = r.direction == TransferDirection::kUpload
                               ? "the host keeps the partial file " + r.remote + counts
                               : "the local file " + r.local + " is partial" + counts;
  const std::string reason = "interrupted: a running transfer cannot be cancelled; " + left;
  PrintReason(reason);
  if (o.json)
    PrintJson(TransferJson(o, r, done, total, seconds)
                  .Flag("ok", false)
                  .Flag("interrupted", true)
                  .Text("error", reason));
  std::fflush(nullptr);
  std::_Exit(kExitFailed);
}

int RunTransfer(const Options& o, TransferDirection direction) {
  TransferRequest r;
  std::string error;
  if (!ParseTransfer(direction, o.operands, &r, &error)) return Refuse(o, kExitUsage, error);
  const bool up = direction == TransferDirection::kUpload;
  const int32_t startOrdinal = up ? kUploadFileOrdinal : kDownloadFileOrdinal;
  CBoundExports exports;
  if (!exports.Bind({startOrdinal, kDestroyTransferOrdinal, kTransferDoneOrdinal,
                     kTransferTotalOrdinal, kWaitTransferOrdinal},
                    o.handle, &error))
    return Refuse(o, kExitFailed, error + " (file transfer)");

  CRemoteSession session;
  if (!session.Open(o.host, o.timeoutMs, &error)) return Refuse(o, kExitFailed, error);
  CLinkHandle link;  // closed before the session
  if (o.handle) {
    if (!link.Open(o.host, o.timeoutMs, &error)) return Refuse(o, kExitFailed, error);
    exports.SetLink(link.word());
  }

  // Both starts take (out handle, local path, remote path, completion).
  // The time counts from here: a small file may be through before the
  // start returns.
  const Clock::time_point start = Clock::now();
  void* transfer = nullptr;
  // The set-up travels on the command connection and is bounded like a
  // call; the transfer after it is the library's worker's, which retries
  // nothing but the socket's would-block.
  std::string setupTrouble;
  int32_t started = TD_E_FAIL;
  {
    CCallLimit limit(o.host, o.timeoutMs);
    started =
        exports.Call(startOrdinal, {Word(&transfer), Word(r.localWide.c_str()),
                                    Word(r.remoteWide.c_str()), Word(&CTransferEnd::Completion)});
    setupTrouble = limit.Words();
  }
  if (started != TD_S_OK || !transfer) {
    const std::string why = !setupTrouble.empty() ? "the set-up failed: " + setupTrouble
                            : up ? r.local + " cannot be read, or the host refused " + r.remote
                                 : "the host has no " + r.remote + " or refused it, or " + r.local +
                                       " cannot be created";
    return Refuse(o, kExitFailed,
                  std::string(up ? "UploadFile" : "DownloadFile") + " (ordinal " +
                      std::to_string(exports.Called(startOrdinal)) + ") returned " +
                      ResultWords(started) + ": " + why);
  }

  // Only now: while the set-up talks to the host (which may retry for as
  // long as the host does not answer) Ctrl-C ends tdctl as usual.
  CInterruptWatch watch;
  CProgressBar bar(!o.json && !o.quiet && td::platform::StdoutIsTerminal());
  const auto counters = [&](uint64_t* done, uint64_t* total) {
    uint32_t d = 0, t = 0;
    exports.Call(kTransferDoneOrdinal, {Word(transfer), Word(&d)});
    exports.Call(kTransferTotalOrdinal, {Word(transfer), Word(&t)});
    *done = d;
    *total = t;
  };
  CTransferEnd& end = CTransferEnd::Instance();
  uint64_t done = 0, total = 0;
  while (!end.WaitFor(kPollInterval)) {
    counters(&done, &total);
    const double seconds = SecondsBetween(start, Clock::now());
    if (watch.interrupted()) LeaveInterrupted(o, r, &bar, done, total, seconds);
    bar.Update({done, total, seconds}, false);
  }

  // The result came through the completion function; the thread is at its
  // end, so the wait returns at once and the transfer can go.
  const uint32_t result = end.result();
  const bool waited = exports.Call(kWaitTransferOrdinal, {Word(transfer)}) == TD_S_OK;
  counters(&done, &total);
  exports.Call(kDestroyTransferOrdinal, {Word(transfer)});
  const double seconds = SecondsBetween(start, end.when());
  bar.Update({done, total, seconds}, true);
  bar.Finish();

  const std::string words = TransferResultWords(direction, result);
  const bool ok = result == 0 && waited;
  if (o.json) {
    CJsonObject object = TransferJson(o, r, done, total, seconds);
    object.Flag("ok", ok)
        .Number("result", result)
        .Text("resultName", TransferResultName(result))
        .Text("resultText", words);
    PrintJson(object);
  }
  const std::string what = std::string(DirectionName(direction)) + " " + Route(r) + " on " + o.host;
  if (result != 0) {
    PrintReason(what + ": " + words + " after " + std::to_string(done) + " of " +
                std::to_string(total) + " bytes");
    return kExitFailed;
  }
  if (!waited) {
    PrintReason(what + ": done, but WaitTransfer (ordinal " +
                std::to_string(exports.Called(kWaitTransferOrdinal)) + ") failed");
    return kExitFailed;
  }
  if (!o.json && !o.quiet) {
    char rate[64] = "";
    if (seconds > 0)
      std::snprintf(rate, sizeof rate, ", %s/s",
                    SizeText(static_cast<uint64_t>(done / seconds)).c_str());
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    PrintLine(what + ": done, " + std::to_string(done) + " bytes (" + SizeText(done) + ") in " +
              time + rate);
  }
  return kExitOk;
}

}  // namespace

int RunUpload(const Options& o) { return RunTransfer(o, TransferDirection::kUpload); }

int RunDownload(const Options& o) { return RunTransfer(o, TransferDirection::kDownload); }

}  // namespace tdctl

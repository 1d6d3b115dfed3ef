// upload and download: one transfer in the background of the library, its
// progress on a terminal, its result in words.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "platform/file.h"
#include "platform/terminal.h"
#include "platform/text.h"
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

// The progress line redrawn in place on standard error (as curl draws its
// own), so that standard output keeps only the result: a carriage return,
// the line, and spaces over what a longer previous line left.
class CProgressBar {
 public:
  explicit CProgressBar(bool shown) : shown_(shown), throttle_(kRedrawInterval) {}
  void Update(const ProgressSample& sample, bool force) {
    if (!shown_ || (!throttle_.Due(Clock::now()) && !force)) return;
    std::string line = ProgressLine(sample, td::platform::TerminalColumns());
    const size_t length = line.size();
    if (length < drawn_) line.append(drawn_ - length, ' ');
    std::fputs(("\r" + line).c_str(), stderr);
    std::fflush(stderr);
    drawn_ = length;
  }
  // Ends the bar's line so that the next output starts on a line of its own.
  void Finish() {
    if (!shown_ || drawn_ == 0) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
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

tdtext Wide(const std::string& utf8) {
  tdtext wide;
  td::platform::Utf8ToWide(utf8, &wide);
  return wide;
}

td::platform::PathKind KindOf(const std::string& path) {
  return td::platform::PathKindOf(Wide(path.empty() ? "." : path).c_str());
}

// What stands in the way of the transfer on this machine, checked before
// the host is asked: an upload's file must be there and readable, a
// download's folder there and LOCAL no directory.
std::string LocalTrouble(const TransferRequest& r) {
  if (r.direction == TransferDirection::kUpload) {
    switch (KindOf(r.local)) {
      case td::platform::PathKind::kNone:
        return r.local + ": no such file";
      case td::platform::PathKind::kDirectory:
        return r.local + ": is a directory, not a file";
      default:
        break;
    }
    td::platform::FileHandle file = td::platform::FileOpenRead(r.localWide.c_str());
    if (!file) return r.local + ": cannot be read";
    td::platform::FileClose(file);
    return "";
  }
  if (KindOf(r.local) == td::platform::PathKind::kDirectory)
    return r.local + ": is a directory; name the file to download into";
  const std::string folder = FolderOf(r.local);
  if (KindOf(folder) != td::platform::PathKind::kDirectory)
    return r.local + ": no such folder " + folder;
  return "";
}

// Where a download's bytes go until it has succeeded: a file of its own
// beside LOCAL, so that LOCAL is replaced only by a whole, checked file and
// an existing LOCAL stays as it was when the download fails.
class CDownloadFile {
 public:
  explicit CDownloadFile(const TransferRequest& r) : local_(r.local) {
    // Told apart from another tdctl's by time and chance; a name in use is
    // not taken.
    std::random_device chance;
    uint32_t tag = chance() ^ static_cast<uint32_t>(Clock::now().time_since_epoch().count());
    for (int tries = 0; tries < kNameTries; ++tries, ++tag) {
      temporary_ = TemporaryBeside(local_, tag);
      if (KindOf(temporary_) == td::platform::PathKind::kNone) break;
    }
    temporaryWide_ = Wide(temporary_);
  }
  const tdtext& temporaryWide() const { return temporaryWide_; }

  // Moves the finished download to LOCAL; "" or why it could not.
  std::string Keep() {
    if (td::platform::RenameFile(temporaryWide_.c_str(), Wide(local_).c_str())) return "";
    return "the whole file is in " + temporary_ + ", but it cannot replace " + local_;
  }

  // What becomes of a failed download's bytes: removed, or with
  // --keep-partial moved to LOCAL.part. The words for the reason, and
  // *kept the file that holds them ("" when removed).
  std::string Discard(bool keepPartial, std::string* kept) {
    kept->clear();
    if (KindOf(temporary_) == td::platform::PathKind::kNone) return local_ + " is left as it was";
    if (keepPartial) {
      const std::string part = local_ + kPartialSuffix;
      if (td::platform::RenameFile(temporaryWide_.c_str(), Wide(part).c_str())) {
        *kept = part;
        return local_ + " is left as it was; what arrived is kept in " + part;
      }
    } else if (td::platform::RemoveFile(temporaryWide_.c_str())) {
      return local_ + " is left as it was; what arrived was removed";
    }
    // Windows: the library's worker still holds the file open.
    *kept = temporary_;
    return local_ + " is left as it was; what arrived stays in " + temporary_;
  }

 private:
  // Names tried for the temporary file before the last is taken anyway.
  static constexpr int kNameTries = 100;
  std::string local_;
  std::string temporary_;
  tdtext temporaryWide_;
};

CJsonObject TransferJson(const Options& o, const TransferRequest& r, bool ok, uint32_t result,
                         uint64_t done, uint64_t total, double seconds) {
  const char* name = result == 0 ? "S_OK" : TransferResultName(result);
  CJsonObject object = JsonOutcome(o, ok, static_cast<int64_t>(result), name);
  object.Text("host", o.host)
      .Text("local", r.local)
      .Text("remote", r.remote)
      .Flag("handle", o.handle)
      .Number("bytes", static_cast<int64_t>(done))
      .Number("total", static_cast<int64_t>(total))
      .Number("milliseconds", static_cast<int64_t>(seconds * 1000))
      .Text("resultText", TransferResultWords(r.direction, result));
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
                                   CDownloadFile* download, uint64_t done, uint64_t total,
                                   double seconds) {
  bar->Finish();
  EndInterruptedLine();
  const std::string counts =
      " (" + std::to_string(done) + " of " + std::to_string(total) + " bytes)";
  std::string kept;
  const std::string left = download ? download->Discard(o.keepPartial, &kept) + counts
                                    : "the host keeps the partial file " + r.remote + counts;
  const std::string reason = "interrupted: a running transfer cannot be cancelled; " + left;
  PrintReason(reason);
  if (o.json)
    PrintJson(TransferJson(o, r, false, TCP_STOPPED, done, total, seconds)
                  .Flag("interrupted", true)
                  .Text("kept", kept)
                  .Text("error", reason));
  std::fflush(nullptr);
  std::_Exit(kExitInterrupt);
}

int RunTransfer(const Options& o, TransferDirection direction) {
  TransferRequest r;
  std::string error;
  if (!ParseTransfer(direction, o.operands, &r, &error)) return Refuse(o, kExitUsage, error);
  const bool up = direction == TransferDirection::kUpload;
  const std::string local = LocalTrouble(r);
  if (!local.empty()) return Refuse(o, kExitFailed, local);
  const int32_t startOrdinal = up ? kUploadFileOrdinal : kDownloadFileOrdinal;
  CBoundExports exports;
  if (!exports.Bind({startOrdinal, kDestroyTransferOrdinal, kTransferDoneOrdinal,
                     kTransferTotalOrdinal, kWaitTransferOrdinal},
                    o.handle, &error))
    return Refuse(o, kExitFailed, error + " (file transfer)");

  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
  CLinkHandle link;  // closed before the session
  if (o.handle) {
    if (!link.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
    exports.SetLink(link.word());
  }

  std::optional<CDownloadFile> download;
  if (!up) download.emplace(r);
  const tdtext& localWide = up ? r.localWide : download->temporaryWide();
  // Ctrl-C from here on ends the transfer as tdctl says; during the set-up
  // (bounded by --timeout) it is noted and ends the set-up's retries.
  CInterruptWatch watch;
  CProgressBar bar(!o.json && !o.quiet && td::platform::StderrIsTerminal());

  // Both starts take (out handle, local path, remote path, completion).
  // The time counts from here: a small file may be through before the
  // start returns.
  const Clock::time_point start = Clock::now();
  void* transfer = nullptr;
  // The set-up travels on the command connection and is bounded like a
  // call; the transfer after it is the library's worker's, which retries
  // nothing but the socket's would-block.
  CallTrouble setup;
  std::string setupWords;
  int32_t started = TD_E_FAIL;
  {
    CCallLimit limit(o.host, o.timeoutMs);
    started =
        exports.Call(startOrdinal, {Word(&transfer), Word(localWide.c_str()),
                                    Word(r.remoteWide.c_str()), Word(&CTransferEnd::Completion)});
    setup = limit.Trouble();
    setupWords = limit.Words();
  }
  if (started != TD_S_OK || !transfer) {
    std::string kept;
    const std::string left = download ? "; " + download->Discard(false, &kept) : "";
    if (watch.interrupted()) {
      EndInterruptedLine();
      trouble.reason = "interrupted during the set-up" + left;
      trouble.exitCode = kExitInterrupt;
      return Refuse(o, trouble);
    }
    const std::string why = !setupWords.empty() ? "the set-up failed: " + setupWords
                            : up                ? "the host refused " + r.remote
                                                : "the host has no " + r.remote + " or refused it";
    trouble.reason = std::string(up ? "UploadFile" : "DownloadFile") + " (ordinal " +
                     std::to_string(exports.Called(startOrdinal)) + ") returned " +
                     ResultWords(started) + ": " + why + left;
    trouble.result = started;
    trouble.exitCode = setupWords.empty() ? kExitFailed : LostCallExit(setup);
    return Refuse(o, trouble);
  }

  const auto counters = [&](uint64_t* done, uint64_t* total) {
    uint32_t d = 0, t = 0;
    exports.Call(kTransferDoneOrdinal, {Word(transfer), Word(&d)});
    exports.Call(kTransferTotalOrdinal, {Word(transfer), Word(&t)});
    *done = d;
    *total = t;
  };
  CTransferEnd& end = CTransferEnd::Instance();
  uint64_t done = 0, total = 0;
  CDownloadFile* file = download ? &*download : nullptr;
  while (!end.WaitFor(kPollInterval)) {
    counters(&done, &total);
    const double seconds = SecondsBetween(start, Clock::now());
    if (watch.interrupted()) LeaveInterrupted(o, r, &bar, file, done, total, seconds);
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

  // Only a transfer that ended with result 0 replaces LOCAL.
  const std::string words = TransferResultWords(direction, result);
  const std::string what = std::string(DirectionName(direction)) + " " + Route(r) + " on " + o.host;
  std::string failure;
  std::string kept;
  int exitCode = kExitOk;
  if (result != 0) {
    failure = what + ": " + words + " after " + std::to_string(done) + " of " +
              std::to_string(total) + " bytes";
    if (file) failure += "; " + file->Discard(o.keepPartial, &kept);
    exitCode = kExitTransfer;
  } else if (!waited) {
    failure = what + ": done, but WaitTransfer (ordinal " +
              std::to_string(exports.Called(kWaitTransferOrdinal)) + ") failed";
    if (file) failure += "; " + file->Discard(o.keepPartial, &kept);
    exitCode = kExitFailed;
  } else if (file) {
    const std::string moved = file->Keep();
    if (!moved.empty()) {
      failure = what + ": done, but " + moved;
      exitCode = kExitFailed;
    }
  }
  if (o.json) {
    CJsonObject object = TransferJson(o, r, exitCode == kExitOk, result, done, total, seconds);
    object.Flag("interrupted", false).Text("kept", kept);
    if (exitCode != kExitOk) object.Text("error", failure);
    PrintJson(object);
  }
  if (exitCode != kExitOk) {
    PrintReason(failure);
    return exitCode;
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

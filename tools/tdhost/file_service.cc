/*
 * Answers file queries and transfer set-ups that arrive as frames, and runs each accepted transfer
 * on its own thread behind a port opened for it. Serve dispatches a frame to Query, to the offer
 * queue or to SetUp; SetUp opens the file and the listener, packs them with the faults into a Job
 * and starts RunTransfer, which accepts one connection and hands it to RunUpload or RunDownload.
 * Three mutexes split the shared state: rootLock_ for the file directory, transfersLock_ for the
 * transfer list, stateLock_ for counters, log entries and offers. Start has to succeed before
 * requests are served, and Stop ends the transfers before it deletes a temporary directory.
 */
#include "tools/tdhost/file_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

#include "tools/tdhost/control_lines.h"
#include "tools/tdhost/file_paths.h"
#include "tools/tdhost/file_stream.h"
#include "tools/tdhost/line_words.h"
#include "tools/tdhost/reap.h"
#include "tools/tdhost/wire.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace tdhost {

namespace fs = std::filesystem;
namespace p = td::platform;

namespace {

// Chunk of a file read for its CRC (the query of type 4).
constexpr size_t kCrcChunkBytes = 256 * 1024;
// The largest file a frame's unsigned 32-bit length can announce.
constexpr uint64_t kMaxFrameFile = 0xFFFFFFFFull;

// Lower-case hex without padding: 31 gives "0x1f", 0 gives "0x0". The longest result,
// "0xffffffff", fits the buffer with room to spare.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// A directory of its own under the system's temporary directory.
bool MakeTemporaryDirectory(fs::path* out) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return false;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path candidate =
        base / ("tdhost-files-" + std::to_string(random()) + std::to_string(attempt));
    // create_directory returns false without an error when the name already exists, so a collision
    // moves on to the next candidate and a directory that somebody else made is not adopted.
    if (fs::create_directory(candidate, ec) && !ec) {
      *out = candidate;
      return true;
    }
  }
  return false;
}

// Carries the CRC from chunk to chunk, so the file never has to fit in memory: 600 KiB is read as
// 262144, 262144 and 90112 bytes. An empty file succeeds with 0; false means that the file could
// not be opened.
bool FileCrc(const fs::path& path, uint32_t* crc) {
  std::filebuf file;
  if (!file.open(path, std::ios::in | std::ios::binary)) return false;
  std::vector<char> chunk(kCrcChunkBytes);
  *crc = 0;
  for (;;) {
    std::streamsize got = file.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (got <= 0) break;
    *crc = td::Crc32Update(*crc, chunk.data(), static_cast<uint32_t>(got));
  }
  return true;
}

// The payload the extra fault adds to an answer (none without the fault).
std::vector<uint8_t> ExtraPayload(CFileFaultList& faults) {
  // Take may use up a one-time fault, so an answer calls this once and keeps the result. The bytes
  // are filler; their count is the fault's argument.
  FileFault fault;
  if (!faults.Take(FileFaultKind::kExtra, &fault)) return {};
  return std::vector<uint8_t>(fault.arg, 0xEE);
}

// The silent fault: no answer, the connection kept until the client closes
// it, the host stops or the connection's wait limit passes (small frames
// that come meanwhile are read and left unanswered).
void AwaitClose(td::CTCPFunction& ep) {
  uint8_t frame[64];
  uint16_t type = 0;
  uint32_t length = 0, param = 0;
  // Any status other than TCP_OK ends the wait, whether it comes from a close, a stop or the time
  // limit; the callers don't learn which.
  while (ep.ReceiveFrame(&type, frame, sizeof frame, &length, &param, nullptr) == TCP_OK) {
  }
}

}  // namespace

// One set-up's state, handed to its transfer thread.
struct CFileService::Job {
  uint16_t type = 0;
  int connection = 0;
  std::u16string remote;
  std::filebuf file;
  // Checked against kMaxFrameFile at the set-up, so it fits the 32-bit length field later.
  uint64_t size = 0;  // a download's file size
  // Owned by the job. Whoever closes it earlier must set it back to kInvalidSocket, or the
  // destructor closes it a second time.
  p::SocketHandle listener = p::kInvalidSocket;
  p::EventHandle acceptEvent = nullptr;
  // Faults taken at the set-up, so that a one-time fault hits this transfer.
  StreamShape shape;
  // Flags instead of offsets, because an upload's length is unknown until its header arrives; the
  // transfer turns them into shape offsets then.
  bool cutDefault = false, corruptDefault = false;  // at half the file, at its last byte
  // Separate flags, since 0 is a usable value for spaceBytes and announced and can't mean "no
  // fault".
  bool space = false, announce = false;
  uint32_t spaceBytes = 0, announced = 0;
  bool silent = false;  // the transfer connection is accepted and never served

  // Also cleans up after a refused set-up: the job then goes out of scope in SetUp with whatever
  // was opened so far.
  ~Job() {
    if (listener != p::kInvalidSocket) p::CloseSocket(listener);
    if (acceptEvent) p::CloseEvent(acceptEvent);
  }
};

// Harmless after an explicit Stop, which clears started_ and makes a second call return at once.
CFileService::~CFileService() { Stop(); }

// Has to finish before other threads use the service, as the members are written without a lock.
// `log` is kept as a pointer and read at every Record, so the flag must outlive the service. On
// failure started_ is left as it was.
bool CFileService::Start(const FileServiceOptions& options, uint32_t ownAddress,
                         const std::string& name, const std::atomic<bool>* log, std::string* why) {
  options_ = options;
  ownAddress_ = ownAddress;
  name_ = name;
  log_ = log;
  std::error_code ec;
  if (options.directory.empty()) {
    // Made by the first request that needs it, so that a host killed
    // without any file request leaves nothing behind.
    temporary_ = true;
  } else {
    root_ = fs::path(options.directory);
    // The error is ignored on purpose: the is_directory test below decides, and it also covers a
    // directory that was there before and a plain file in its place.
    fs::create_directories(root_, ec);
    if (!fs::is_directory(root_, ec)) {
      *why = "file directory " + options.directory + " is not a directory";
      return false;
    }
    // Made absolute once, so that a later change of the working directory doesn't move the root.
    root_ = fs::absolute(root_, ec);
  }
  stopping_ = false;
  started_ = true;
  return true;
}

// The order matters: stopping_ first, so that SetUp refuses new transfers and the streams can see
// it, then the stop signals to wake waiting threads, then Reap, and the directory last, because
// transfers may still have files open in it.
void CFileService::Stop() {
  if (!started_) return;
  started_ = false;
  stopping_ = true;
  {
    // Held just for the signals. Reap passes the same mutex on, and std::mutex is not recursive,
    // so the lock must be released before that call.
    std::lock_guard<std::mutex> lock(transfersLock_);
    for (auto& t : transfers_) t->ep.SignalStop();
  }
  Reap(true);
  std::lock_guard<std::mutex> lock(rootLock_);
  // root_ is still empty when no request ever needed the temporary directory; then there is
  // nothing to delete.
  if (temporary_ && !root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
    root_.clear();
  }
}

// Creates the temporary directory on first use. The lock makes two simultaneous first requests
// share one directory, and the returned copy can be used without it. An empty result means that
// creation failed; the next call tries again.
fs::path CFileService::Root() {
  std::lock_guard<std::mutex> lock(rootLock_);
  if (root_.empty() && temporary_ && !MakeTemporaryDirectory(&root_)) root_.clear();
  return root_;
}

// Joins the lazily made root with the path rules: "C:\jobs\a.nc" becomes C/jobs/a.nc under the
// root. On failure `why` holds the reason that ends up in the log.
bool CFileService::Map(const std::u16string& remote, fs::path* out, std::string* why) {
  fs::path root = Root();
  if (root.empty()) {
    *why = "no file directory";
    return false;
  }
  return MapRemotePath(root, remote, out, why);
}

void CFileService::Reap(bool all) { ReapFinished(transfersLock_, transfers_, all); }

// Must list the same types that Serve can answer. Serve sends unlisted types to Query, and Query
// treats whatever is neither the exists nor the size query as a CRC query, so a caller should ask
// here first.
bool CFileService::Handles(uint16_t type) {
  switch (type) {
    case kPacketQueryExists:
    case kPacketQuerySize:
    case kPacketQueryCrc:
    case kPacketUpload:
    case kPacketDownload:
    case kPacketPending:
    case kPacketRequest:
      return true;
    default:
      return false;
  }
}

// Builds entries such as "2:0x0:5:answer=0x1:C:\a.nc" for an exists query on connection 5. Takes
// stateLock_ itself, so a caller that already holds it would deadlock; that is why the counters
// are updated in small blocks that end before the call.
void CFileService::Record(uint16_t type, uint32_t param, int connection, const std::string& outcome,
                          const std::u16string& remote) {
  std::string path = PrintablePath(remote);
  // One word per entry in "file-log get".
  std::string word = outcome;
  // An outcome like "upload length=10 result=0x0" becomes "upload,length=10,result=0x0".
  // PrintablePath has already escaped spaces in the path, so a whole entry stays free of them.
  std::replace(word.begin(), word.end(), ' ', ',');
  std::lock_guard<std::mutex> lock(stateLock_);
  logEntries_.push_back(std::to_string(type) + ":" + Hex(param) + ":" + std::to_string(connection) +
                        ":" + word + (remote.empty() ? "" : ":" + path));
  // The flag is read anew for each entry, so logging can be switched while the service runs; a
  // null pointer means no logging.
  if (log_ && *log_)
    std::fprintf(stderr, "tdhost %s: file request type=%u param=%s connection=%d %s%s%s\n",
                 name_.c_str(), type, Hex(param).c_str(), connection, outcome.c_str(),
                 remote.empty() ? "" : " path=", path.c_str());
}

// True when the answer was sent. A query is the exception: as a connection's first frame it yields
// false even after a good answer, while the same query later on a connection yields true.
bool CFileService::Serve(td::CTCPFunction& ep, int connection, uint16_t type,
                         const uint8_t* payload, uint32_t length, uint32_t param, bool first) {
  std::u16string remote = RemotePathFromBytes(payload, length);
  switch (type) {
    case kPacketUpload:
    case kPacketDownload:
      return SetUp(ep, connection, type, remote, param);
    case kPacketPending: {
      uint32_t waiting = 0;
      {
        // The count is copied out so that neither Record, which takes the same lock, nor the
        // network send runs while it is held.
        std::lock_guard<std::mutex> lock(stateLock_);
        waiting = static_cast<uint32_t>(offers_.size());
      }
      Record(type, param, connection, "answer=" + std::to_string(waiting), u"");
      const std::vector<uint8_t> extra = ExtraPayload(faults_);
      return ep.SendFrame(kPacketPending, extra.data(), static_cast<uint32_t>(extra.size()),
                          waiting, nullptr) == TCP_OK;
    }
    case kPacketRequest:
      return AnswerRequest(ep, connection, param);
    default:
      return Query(ep, connection, type, remote) && !first;
  }
}

// Answers with the oldest offer, with "none", or with the unterminated fault's text. That fault is
// looked at first, so an extra fault stays in the list for a later answer when both are set.
bool CFileService::AnswerRequest(td::CTCPFunction& ep, int connection, uint32_t param) {
  std::u16string offer;
  bool have = false;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (!offers_.empty()) {
      offer = offers_.front();
      // Removed before the send, so two connections can't get the same offer. An offer whose
      // answer then fails to go out is not put back.
      offers_.pop_front();
      have = true;
    }
  }
  FileFault fault;
  if (faults_.Take(FileFaultKind::kUnterminated, &fault)) {
    // Every one of the 2048 bytes is text; no terminator anywhere.
    std::u16string text = offer.substr(0, kRequestAnswerBytes / 2);
    // Pads to 1024 units: a 10-unit offer is followed by 1014 "x", and without an offer all 1024
    // units are "x".
    text.resize(kRequestAnswerBytes / 2, u'x');
    std::vector<uint8_t> bytes = TextBytes(text, false);
    Record(kPacketRequest, param, connection, "unterminated", offer);
    return ep.SendFrame(kPacketRequest, bytes.data(), kRequestAnswerBytes, 0, nullptr) == TCP_OK;
  }
  const std::vector<uint8_t> extra = ExtraPayload(faults_);
  if (!have) {
    Record(kPacketRequest, param, connection, "none", u"");
    // Param 1 tells the client that there is no offer; an offer goes out with param 0.
    return ep.SendFrame(kPacketRequest, extra.data(), static_cast<uint32_t>(extra.size()), 1,
                        nullptr) == TCP_OK;
  }
  std::vector<uint8_t> bytes = TextBytes(offer, true);
  // The extra bytes follow the terminator, so the text itself reads the same with or without the
  // fault.
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  Record(kPacketRequest, param, connection, "offered", offer);
  return ep.SendFrame(kPacketRequest, bytes.data(), static_cast<uint32_t>(bytes.size()), 0,
                      nullptr) == TCP_OK;
}

// The result travels in the reply's param, without payload. A refused path gets the same number as
// a missing file (0 for exists and CRC, 0xFFFFFFFF for size); the reason appears just in the log.
bool CFileService::Query(td::CTCPFunction& ep, int connection, uint16_t type,
                         const std::u16string& remote) {
  fs::path path;
  std::string why;
  std::error_code ec;
  bool mapped = Map(remote, &path, &why);
  bool isFile = mapped && fs::is_regular_file(path, ec);
  uint32_t answer = 0;
  if (type == kPacketQueryExists) {
    // 1 for a regular file, 2 for a directory, 0 for anything else, a refused path included.
    answer = isFile ? 1 : mapped && fs::is_directory(path, ec) ? 2 : 0;
  } else if (type == kPacketQuerySize) {
    uint64_t size = isFile ? fs::file_size(path, ec) : 0;
    // The cast keeps the low 32 bits: a 5 GiB file (5368709120 bytes) is answered as 1073741824.
    answer = isFile && !ec ? static_cast<uint32_t>(size) : 0xFFFFFFFFu;
  } else if (isFile && !FileCrc(path, &answer)) {
    answer = 0;
  }
  FileFault fault;
  // Checked before the wrong-type fault: a silent query sends no answer, so it must not use up a
  // fault that needs one.
  if (faults_.Take(FileFaultKind::kSilent, &fault)) {
    Record(type, 0, connection, "silent", remote);
    AwaitClose(ep);
    return false;
  }
  uint16_t replyType = type;
  if (faults_.Take(FileFaultKind::kWrongType, &fault)) replyType = static_cast<uint16_t>(type + 1);
  Record(type, 0, connection,
         (mapped ? "answer=" + Hex(answer) : "refused(" + why + ")") +
             (replyType != type ? " type=" + std::to_string(replyType) : ""),
         remote);
  return ep.SendFrame(replyType, nullptr, 0, answer, nullptr) == TCP_OK;
}

// Does everything that can fail before it replies, so the reply's param is final: a refusal code
// in the low bits, or the port in the high 16 bits with the low ones 0. The first failing check
// sets the code, and a non-zero `refusal` skips the later steps.
bool CFileService::SetUp(td::CTCPFunction& ep, int connection, uint16_t type,
                         const std::u16string& remote, uint32_t param) {
  auto job = std::make_shared<Job>();
  job->type = type;
  job->connection = connection;
  job->remote = remote;
  const bool upload = type == kPacketUpload;
  uint32_t refusal = 0;
  std::string why;
  fs::path path;
  std::error_code ec;
  FileFault fault;
  // Taken before the path is mapped or a file opened, so a refused upload doesn't truncate an
  // existing file.
  if (faults_.Take(FileFaultKind::kRefuse, &fault)) {
    refusal = fault.hasArg ? fault.arg : kRefuseByFault;
    why = "fault";
  } else if (stopping_ || !Map(remote, &path, &why)) {
    refusal = kRefuseBadPath;
  } else if (upload) {
    // An upload may name directories that don't exist yet. A failure here needs no check of its
    // own, because opening the file then fails too.
    fs::create_directories(path.parent_path(), ec);
    // Truncation happens now, before a transfer connection exists: an existing file is already
    // empty even if the client never connects.
    if (fs::is_directory(path, ec) ||
        !job->file.open(path, std::ios::out | std::ios::binary | std::ios::trunc)) {
      refusal = kRefuseCannotOpen;
      why = "cannot create";
    }
  } else if (!fs::is_regular_file(path, ec)) {
    refusal = kRefuseNoFile;
    why = "no such file";
  } else if (job->size = fs::file_size(path, ec); ec || job->size > kMaxFrameFile) {
    refusal = kRefuseTooLarge;
    why = "too large for a frame";
  } else if (!job->file.open(path, std::ios::in | std::ios::binary)) {
    refusal = kRefuseCannotOpen;
    why = "cannot open";
  }

  uint16_t port = 0;
  if (!refusal) {
    // Port 0 lets the system pick a free port, which LocalAddress then reads back. The socket
    // listens before the reply goes out, so a client may connect at once, even if the transfer
    // thread hasn't started yet.
    job->listener = p::CreateStreamSocket();
    job->acceptEvent = p::CreateEvent(true, false);
    if (job->listener == p::kInvalidSocket || !job->acceptEvent ||
        p::Bind(job->listener, ownAddress_, 0) != 0 || p::Listen(job->listener, 1) != 0 ||
        p::LocalAddress(job->listener, nullptr, &port) != 0 ||
        p::EventSelect(job->listener, job->acceptEvent, p::kFdAccept) != 0) {
      refusal = kRefuseNoPort;
      why = "no transfer port";
    }
  }
  // Taken ahead of the refusal test because both kinds of reply carry the extra payload.
  const std::vector<uint8_t> extra = ExtraPayload(faults_);
  if (refusal) {
    Record(type, param, connection, "refused=" + std::to_string(refusal) + "(" + why + ")", remote);
    return ep.SendFrame(type, extra.data(), static_cast<uint32_t>(extra.size()), refusal,
                        nullptr) == TCP_OK;
  }

  // From here on the set-up is accepted. Taking the transfer faults earlier would let a refused
  // set-up use up a one-time fault.
  if (faults_.Take(FileFaultKind::kCut, &fault)) {
    job->cutDefault = !fault.hasArg;
    job->shape.cutAt = fault.arg;
  }
  if (faults_.Take(FileFaultKind::kCorrupt, &fault)) {
    job->corruptDefault = !fault.hasArg;
    job->shape.corruptAt = fault.arg;
  }
  if (faults_.Take(FileFaultKind::kSlow, &fault)) job->shape.rate = fault.arg;
  // Space applies to uploads and announce to downloads; the direction is tested first, so a
  // one-time fault waits for a transfer it can affect.
  if (upload && faults_.Take(FileFaultKind::kSpace, &fault)) {
    job->space = true;
    job->spaceBytes = fault.arg;
  }
  if (!upload && faults_.Take(FileFaultKind::kAnnounce, &fault)) {
    job->announce = true;
    job->announced = fault.arg;
  }
  job->silent = faults_.Take(FileFaultKind::kSilent, &fault);

  // Clears finished transfers before adding one. It uses transfersLock_ itself and so has to run
  // before the block below takes it.
  Reap(false);
  {
    // Held until the thread is assigned, so that nobody walking the list finds an entry whose
    // thread isn't set. The raw pointer stays valid as the list grows, since the list holds
    // unique_ptrs. The thread gets its own copy of the shared_ptr and keeps the job alive after
    // SetUp returns.
    std::lock_guard<std::mutex> lock(transfersLock_);
    auto t = std::make_unique<Transfer>();
    Transfer* raw = t.get();
    transfers_.push_back(std::move(t));
    raw->thread = std::thread(&CFileService::RunTransfer, this, raw, job);
  }
  Record(type, param, connection,
         "port=" + std::to_string(port) +
             (extra.empty() ? "" : " extra=" + std::to_string(extra.size())),
         remote);
  // Port 50000 (0xC350) gives param 0xC3500000; its low bits are 0, which means accepted.
  return ep.SendFrame(type, extra.data(), static_cast<uint32_t>(extra.size()),
                      static_cast<uint32_t>(port) << 16, nullptr) == TCP_OK;
}

// Waits for the one connection, at most acceptWaitMs, serves it and marks the transfer done. Every
// path, with or without a connection, leaves through the same end, so the file is closed and
// `done` is set in each case.
void CFileService::RunTransfer(Transfer* t, std::shared_ptr<Job> job) {
  // The index of an event is its meaning below: 0 is the stop, 1 the connection. Any other result
  // counts as no connection.
  p::EventHandle events[2] = {t->ep.stopEvent, job->acceptEvent};
  int which = p::WaitForEvents(events, 2, options_.acceptWaitMs);
  p::SocketHandle s = p::kInvalidSocket;
  if (which == 1) {
    p::NetworkEvents ne;
    p::EnumNetworkEvents(job->listener, job->acceptEvent, &ne);
    s = p::Accept(job->listener, nullptr, nullptr);
  }
  // One connection per port: nobody else gets in.
  p::CloseSocket(job->listener);
  // Keeps ~Job from closing the same handle again.
  job->listener = p::kInvalidSocket;
  if (s == p::kInvalidSocket) {
    Record(job->type, 0, job->connection, which == 0 ? "stopped" : "no transfer connection",
           job->remote);
  } else {
    t->ep.SetTimeout(options_.idleWaitMs);
    if (t->ep.Attach(s) != TCP_OK) {
      // After a failed Attach the socket still belongs to this function; after a good one ep.Close
      // ends it.
      p::CloseSocket(s);
    } else if (job->silent) {
      Record(job->type, 0, job->connection, "silent", job->remote);
      AwaitClose(t->ep);
    } else if (job->type == kPacketUpload) {
      RunUpload(t->ep, *job);
    } else {
      RunDownload(t->ep, *job);
    }
    // The file is complete on disk before the client sees the close.
    job->file.close();
    t->ep.Close();
  }
  // Closing a filebuf that is already closed does nothing, so this is also fine after a served
  // connection.
  job->file.close();  // when no connection came
  // Has to stay the last statement: once it is set, another thread may reap the transfer, and `t`
  // must not be used any more.
  t->done = true;
}

// Reads the header by itself instead of a whole frame, so that the payload can stream into the
// file and the header bytes can start the CRC. Once the payload is in, or the frame's type is
// wrong, the client gets an answer; a cut or broken stream gets none.
void CFileService::RunUpload(td::CTCPFunction& ep, Job& job) {
  uint8_t header[td::kFrameHeaderSize];
  if (ReceiveBytes(ep, header, sizeof header) != TCP_OK) {
    Record(job.type, 0, job.connection, "upload closed before the header", job.remote);
    return;
  }
  td::FrameHeader h = td::DecodeFrameHeader(header);
  uint32_t result = kResultOk;
  // File frames bear the download type in both directions. With another type nothing after the
  // header is read.
  if (h.type != kPacketDownload) {
    result = kResultNotFile;
  } else {
    // A 1000-byte upload is cut at 500 or has byte 999 flipped. For an empty one the offset
    // UINT64_MAX is never reached, so no byte flips.
    if (job.cutDefault) job.shape.cutAt = h.length / 2;
    if (job.corruptDefault) job.shape.corruptAt = h.length ? h.length - 1u : UINT64_MAX;
    // Such an upload is still read to its end, with a null file so that the bytes are dropped; the
    // client can finish sending before it reads the answer.
    bool tooLarge = job.space && h.length > job.spaceBytes;
    ReceivedPayload r =
        ReceiveFilePayload(ep, tooLarge ? nullptr : &job.file, h.length,
                           td::Crc32Update(0, header, sizeof header), job.shape, stopping_);
    // Counts cut and broken uploads; both return below, so the later counter doesn't count them
    // again.
    if (r.end != StreamEnd::kDone) {
      std::lock_guard<std::mutex> lock(stateLock_);
      ++failed_;
    }
    if (r.end == StreamEnd::kCut) {
      Record(job.type, 0, job.connection, "upload cut", job.remote);
      return;
    }
    if (r.end != StreamEnd::kDone) {
      Record(job.type, 0, job.connection, "upload broken off", job.remote);
      return;
    }
    // Closing flushes the buffer, so a full disk may show up no earlier than here. It must
    // therefore precede the result, or the client could be told of success for an incomplete file.
    bool closed = job.file.close() != nullptr;
    // The first match wins: no space hides a write failure, and a write failure hides a bad CRC.
    result = tooLarge                     ? kResultNoSpace
             : (r.writeFailed || !closed) ? kResultWriteFailed
             : !r.crcMatches              ? kResultBadCrc
                                          : kResultOk;
  }
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    // The conditional selects the counter itself, so exactly one of the two goes up.
    ++(result == kResultOk ? uploads_ : failed_);
  }
  Record(job.type, 0, job.connection,
         "upload length=" + std::to_string(h.length) + " result=" + Hex(result), job.remote);
  // Success is a whole empty frame; a failure only the header, whose length
  // field carries the code.
  if (result == kResultOk) {
    ep.SendFrame(kPacketDownload, nullptr, 0, 0, nullptr);
  } else {
    // The code sits where a length normally is: result 4 looks like a 4-byte payload, but no
    // payload or trailer follows.
    td::FrameHeader answer{result, kPacketDownload, 0, 0};
    uint8_t bytes[td::kFrameHeaderSize];
    td::EncodeFrameHeader(answer, bytes);
    SendBytes(ep, bytes, sizeof bytes, stopping_);
  }
}

// A dialogue in four steps: header out, go frame in, payload out, confirmation in. The header goes
// first so that the client knows the size before it asks for the bytes.
void CFileService::RunDownload(td::CTCPFunction& ep, Job& job) {
  uint32_t announced = job.announce ? job.announced : static_cast<uint32_t>(job.size);
  uint8_t header[td::kFrameHeaderSize];
  // The announced size stands in both length and param.
  td::EncodeFrameHeader({announced, kPacketDownload, 0, announced}, header);
  if (!SendBytes(ep, header, sizeof header, stopping_)) {
    Record(job.type, 0, job.connection, "download header not sent", job.remote);
    return;
  }
  uint16_t type = 0;
  uint32_t length = 0, param = 0;
  td::Status s = ep.ReceiveFrame(&type, nullptr, 0, &length, &param, nullptr);
  // The go frame has the upload type, param 1 and no payload. The confirmation after the payload
  // has the same type with param 0, so param alone tells the two apart.
  if (s != TCP_OK || type != kPacketUpload || param != 1 || length != 0) {
    Record(job.type, 0, job.connection, "download without go (status " + Hex(s) + ")", job.remote);
    return;
  }
  // A header announcing more than the file: the file's bytes, then the close.
  uint64_t count = std::min<uint64_t>(announced, job.size);
  // Defaults follow the bytes really sent. For a 1000-byte file announced as 300, count is 300,
  // the cut falls at 150 and the flipped byte is 299; announced as 4000, count is 1000 and they
  // are 500 and 999.
  if (job.cutDefault) job.shape.cutAt = count / 2;
  if (job.corruptDefault) job.shape.corruptAt = count ? count - 1 : UINT64_MAX;
  // The CRC begins with the header bytes already sent. The flag is false when more was announced
  // than the file holds, since the frame can't be completed then.
  StreamEnd end = SendFilePayload(ep, &job.file, count, td::Crc32Update(0, header, sizeof header),
                                  announced <= job.size, job.shape, stopping_);
  // Sending all the file's bytes still counts as a failure when the header promised more.
  if (end != StreamEnd::kDone || announced > job.size) {
    {
      std::lock_guard<std::mutex> lock(stateLock_);
      ++failed_;
    }
    Record(job.type, 0, job.connection,
           end == StreamEnd::kCut    ? "download cut"
           : end == StreamEnd::kDone ? "download short"
                                     : "download broken off",
           job.remote);
    return;
  }
  // The client's "file received" frame, or its close.
  s = ep.ReceiveFrame(&type, nullptr, 0, &length, &param, nullptr);
  // A client that closes without confirming makes the status differ from TCP_OK; the download then
  // counts as failed even though all bytes went out.
  bool received = s == TCP_OK && type == kPacketUpload && param == 0;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    ++(received ? downloads_ : failed_);
  }
  Record(job.type, 0, job.connection,
         "download length=" + std::to_string(count) + (received ? " received" : " not confirmed"),
         job.remote);
}

namespace {

// What --help says of the file transfer service before its control lines.
constexpr const char* kFileHeading =
    "File transfer service (files under the directory of --files):\n"
    "  A remote path (\\DiskC\\NcFiles\\part.nc, C:\\Data\\part.nc, / or \\ between names)\n"
    "  names DIR/DiskC/NcFiles/part.nc or DIR/C/Data/part.nc. Refused: . and .. names,\n"
    "  empty names (UNC \\\\server, doubled separators), C:name, names ending in a dot\n"
    "  or space, <>:\"|?* and control characters, device names (CON, NUL, COM1...),\n"
    "  more than 1024 characters, anything that resolves outside DIR.\n"
    "  32/33 PATH   upload/download set-up; reply param bits 16-31: the transfer port\n"
    "               (one connection, accepted within --transfer-wait ms); bits 0-7:\n"
    "               0 accepted, 1 bad path, 2 no such file, 3 cannot open or create,\n"
    "               4 no transfer port, 5 larger than 4 GiB - 1, 255 refuse fault\n"
    "  upload       the answer's length field: 0 done, 1 cannot write, 4 no space,\n"
    "               0x6000 bad CRC, 0x8000 not a file frame (type 33)\n"
    "  download     header (length and param = file size) at once, the payload and\n"
    "               trailer after the go frame (type 32, param 1)\n"
    "  48           param: the number of offered paths waiting for 49 (the\n"
    "               application's value is logged)\n"
    "  49           the oldest offered path (UTF-16 with terminator), param 0;\n"
    "               param 1 and no payload when none is offered\n"
    "  2 PATH       first frame on a fresh connection: 1 a file, 2 a directory, 0 none\n"
    "  3 PATH       the file's size (low 32 bits), 0xFFFFFFFF when no file\n"
    "  4 PATH       the CRC-32 of the file's bytes, 0 when no file\n";

// The file transfer service's control lines.
constexpr ControlLine kFileControlLines[] = {
    {"file-fault KIND [ARG] [once]",
     "   a fault is taken by the set-up (or the 49, or\n"
     "      the query) that comes next; without once it stays until file-clear. KIND:\n"
     "      refuse [CODE]    set-ups are refused with CODE (1-255, default 255)\n"
     "      corrupt [OFFSET] that payload byte flips (default the last; none in an\n"
     "                       empty file): a download sends the CRC of the true bytes,\n"
     "                       an upload takes the flipped byte (answer 0x6000)\n"
     "      cut [BYTES]      the transfer connection closes after BYTES payload bytes\n"
     "                       (default half the file), both ways; an upload gets no\n"
     "                       answer, the partial file stays\n"
     "      slow RATE        the payload moves at most RATE bytes a second, both ways\n"
     "      space BYTES      the host has BYTES free: a larger upload is read, its\n"
     "                       bytes discarded (the file stays empty) and answered 4\n"
     "      announce BYTES   a download's header says BYTES (length and param); more\n"
     "                       than the file: its bytes, then the close without trailer;\n"
     "                       less: a whole frame of the first BYTES bytes\n"
     "      unterminated     49 answers 2048 bytes of text without a terminator\n"
     "      wrong-type       a query's answer has the next packet type\n"
     "      silent           the transfer connection is accepted and never served (a\n"
     "                       download gets no header), a query is never answered;\n"
     "                       both stay open until the client closes them\n"
     "      extra BYTES      the set-up reply (or the answer to 48 or 49) carries\n"
     "                       BYTES payload bytes more (at most 16 MiB)\n"},
    {"file-clear", "     remove every file fault (clear and reset do too)\n"},
    {"file-offer PATH", "   queue a remote path for 49 (printable ASCII)\n"},
    {"file-log get|clear", "   file requests: type:param:connection:outcome[:path]\n"},
    {"file-dir", "       the file directory\n"},
    {"file-stats", "     uploads, downloads, failed, open transfers, offers\n"},
};

}  // namespace

// Help and usages come from the same table, so a new command needs its entry there as well as a
// branch in Control.
std::string CFileService::ControlHelp() {
  return ControlLinesHelp(kFileHeading, kFileControlLines);
}

std::string CFileService::ControlUsages() { return ControlLinesSummary(kFileControlLines); }

// False means that the command isn't one of these, and `answer` is then untouched. A known command
// with bad arguments returns true with an "error" answer. `w` must hold at least the command word.
bool CFileService::Control(const std::vector<std::string>& w, const std::string& line,
                           std::string* answer) {
  const std::string& cmd = w[0];
  if (cmd == "file-fault") {
    FileFault f;
    std::string why;
    if (!ParseFileFault(std::vector<std::string>(w.begin() + 1, w.end()), &f, &why))
      *answer = "error " + why;
    else {
      faults_.Add(f);
      *answer = "ok";
    }
  } else if (cmd == "file-clear") {
    faults_.Clear();
    *answer = "ok";
  } else if (cmd == "file-offer") {
    std::u16string path;
    bool ascii = true;
    // Taken from the raw line, not from `w`, because a path may contain spaces.
    for (char ch : RestOfLine(line, 1)) {
      // Plain char may be signed; without the cast a byte from 0x80 up could turn negative.
      unsigned char c = static_cast<unsigned char>(ch);
      ascii = ascii && c >= 0x20 && c < 0x7F;
      path += static_cast<char16_t>(c);
    }
    // Leaves room for the terminator: 1023 characters plus one make 1024 units, the 2048 bytes of
    // an answer.
    if (path.empty() || !ascii || path.size() >= kRequestAnswerBytes / 2) {
      *answer = "error file-offer PATH (printable ASCII, at most 1023 characters)";
    } else {
      std::lock_guard<std::mutex> lock(stateLock_);
      offers_.push_back(path);
      *answer = "ok offers=" + std::to_string(offers_.size());
    }
  } else if (cmd == "file-log") {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (w.size() == 2 && w[1] == "get") {
      *answer = "ok";
      // Spaces separate the entries, which works because Record lets none into an entry.
      for (const std::string& e : logEntries_) *answer += " " + e;
    } else if (w.size() == 2 && w[1] == "clear") {
      logEntries_.clear();
      *answer = "ok";
    } else {
      *answer = "error file-log get|clear";
    }
  } else if (cmd == "file-dir") {
    // Creates the temporary directory if no request has done so yet.
    fs::path root = Root();
    *answer = root.empty() ? "error no file directory" : "ok " + root.u8string();
  } else if (cmd == "file-stats") {
    int open = 0;
    {
      // Released before stateLock_ is taken, so the two locks are not held together and no lock
      // order has to be kept.
      std::lock_guard<std::mutex> lock(transfersLock_);
      // Transfers still waiting for their connection count as open too.
      for (auto& t : transfers_) open += t->done ? 0 : 1;
    }
    std::lock_guard<std::mutex> lock(stateLock_);
    *answer = "ok uploads=" + std::to_string(uploads_) +
              " downloads=" + std::to_string(downloads_) + " failed=" + std::to_string(failed_) +
              " open=" + std::to_string(open) + " offers=" + std::to_string(offers_.size());
  } else {
    return false;
  }
  return true;
}

}  // namespace tdhost

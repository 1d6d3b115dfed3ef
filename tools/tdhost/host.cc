#include "tools/tdhost/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "connection/commands.h"
#include "connection/marshal.h"
#include "platform/thread.h"
#include "tools/common/hex.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/control_lines.h"
#include "tools/tdhost/describe.h"
#include "tools/tdhost/export_commands.h"
#include "tools/tdhost/line_words.h"
#include "tools/tdhost/listener.h"
#include "tools/tdhost/reap.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace tdhost {

namespace p = td::platform;

namespace {

// The library never sends a request above its 1 MiB buffer; a little more
// room lets a too-long one be read and answered instead of dropped.
constexpr uint32_t kRequestCapacity = td::kLinkBufferSize + 4096;
// Pause between two attempts to deliver an alarm.
constexpr int kAlarmRetryPauseMs = 50;
// Attempts to deliver one alarm unless the line says otherwise: about two
// seconds, enough for a client that is between two alarm connections.
constexpr int kAlarmTries = 40;
// How long alarm-state waits to learn whether the client closed.
constexpr int kAlarmStateWaitMs = 200;
// The command that writes an item's value: "set ITEM VALUE" is its form.
constexpr uint16_t kItemWrite = 3;

std::vector<uint8_t> Word32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

std::string Dotted(uint32_t address) {
  char text[16];
  p::FormatIPv4(address, text);
  return text;
}

// The capacity the library passes for this request (the fault "oversize"
// answers one byte more).
uint64_t LibraryCapacity(const td::CommandRow& row, const DecodedRequest& r) {
  td::SentValues sent = r.Sent();
  if (row.buffers == td::Buffers::kShared) return td::ReplyCapacity(row, sent, td::kLinkBufferSize);
  return td::ReplyCapacityWanted(row, sent);
}

// Every record count of the reply says `n`; as many records follow as fit
// in the library's reply buffer.
void HostileCount(const td::CommandRow& row, uint32_t n, ReplyPlan* plan) {
  // A count has to stand before its records in the row, because records are booked under the
  // latest count seen.
  uint8_t countArg = 0;
  for (int i = 0; i < row.replyCount; ++i) {
    const td::RepField& f = row.reply[i];
    if (f.op == td::RepOp::kCount) countArg = f.arg;
    if (f.op != td::RepOp::kRecords) continue;
    // 64 bytes stay free for the rest of the reply. With records of 100 bytes and a 1 MiB buffer
    // 10485 fit, so a count of 4294967295 is announced but 10485 records follow, while a count of
    // 2 sends just two.
    uint64_t fit = (td::kLinkBufferSize - 64) / f.size;
    uint64_t records = std::min<uint64_t>(n, fit);
    plan->count[countArg] = n;
    plan->bytes[f.arg] = CControllerModel::DefaultBytes(row.code, f.arg, records * f.size);
  }
}

// Sends a frame from its bytes, with a trailer off by `crcXor` and only the
// first `limit` bytes of it; false when the send failed.
bool SendRawFrame(td::CTCPFunction& ep, uint16_t type, const std::vector<uint8_t>& payload,
                  uint32_t param, uint32_t crcXor, size_t limit) {
  std::vector<uint8_t> frame(td::kFrameHeaderSize + payload.size() + td::kFrameTrailerSize);
  td::FrameHeader h{static_cast<uint32_t>(payload.size()), type, 0, param};
  td::EncodeFrameHeader(h, frame.data());
  std::copy(payload.begin(), payload.end(), frame.begin() + td::kFrameHeaderSize);
  // The CRC covers header and payload. With crcXor 0 the trailer is right; 1 flips its lowest bit
  // and leaves the rest of the frame intact.
  uint32_t crc = td::Crc32Update(0, frame.data(), static_cast<uint32_t>(frame.size() - 4)) ^ crcXor;
  td::StoreLe32(crc, frame.data() + frame.size() - 4);
  size_t end = std::min(limit, frame.size());
  for (size_t at = 0; at < end;) {
    uint32_t sent = 0;
    if (ep.SendRaw(frame.data() + at, static_cast<uint32_t>(end - at), &sent) != TCP_OK) {
      if (td::CTCPFunction::LastSocketStatus() == TCP_WOULD_BLOCK) {
        p::SleepMs(1);
        continue;
      }
      return false;
    }
    at += sent;
  }
  return true;
}

}  // namespace

namespace {

// The control lines of a host; the file transfer service adds its own.
constexpr ControlLine kControlLines[] = {
    {"alarm KIND WPARAM LPARAM [to ADDR] [tries N]",
     "\n      send an alarm frame (kind, wparam, lparam) on the alarm connection,\n"
     "      connecting from this host's address to ADDR (default: the client of the\n"
     "      latest command connection) port 5568 first; kind 1 waits for the\n"
     "      acknowledgement: ok ack=V connects=C\n"},
    {"alarm-raw HEX [wait MS] [to ADDR] [tries N]",
     "\n      send HEX as an alarm frame's payload; with wait, report the\n"
     "      acknowledgement or noack after MS ms\n"},
    {"alarm-state",
     "\n      open or closed: whether the client still holds the alarm connection\n"},
    {"alarm-close", "\n      close the alarm connection\n"},
    {"fault CODE|*|ordinal N KIND [ARG] [conn N] [once]",
     "\n      misbehave on command CODE, on every command, or on the command that the\n"
     "      export with ordinal N sends (every export sending that command meets it),\n"
     "      on connection N (1 = first accepted) or on all; KIND: interim N (N frames\n"
     "      of param 3 first), wrong-code, oversize (one byte above the library's\n"
     "      capacity), count N (every record count says N), truncate N (reply cut to\n"
     "      N bytes), crc, cut (close in the middle of the frame), silence, close,\n"
     "      reset (an abortive close: the client's next receive fails with a reset),\n"
     "      reply HEX (this payload instead), delay MS (0 to 600000)\n"},
    {"set ITEM VALUE",
     "\n      the controller's item ITEM holds VALUE (what ordinal 10, command 4, reads\n"
     "      back), as if command 3 had written it\n"},
    {"set command CODE ARG...",
     "\n      as if the writing command CODE had come with these arguments of the\n"
     "      calling function, a1 first (numbers; records as hex, zero-padded; a text\n"
     "      as the rest of the line); its reading command answers with them (help\n"
     "      lists the writing commands)\n"},
    {"clear", "\n      remove every fault\n"},
    {"reset", "\n      clear faults, log and the controller model's state\n"},
    {"drop", "\n      close every command connection\n"},
    {"log on|off|get|clear",
     "\n      request log (code:sequence:length:connection); on also prints each\n"
     "      request's arguments and the reply's values on standard error (--log)\n"},
    {"last CODE", "\n      hex payload of the latest request of command CODE\n"},
    {"stats", "\n      connections, open connections, requests, malformed requests\n"},
    {"help", "\n      the control lines on one line\n"},
};

}  // namespace

std::string CHost::ControlHelp() {
  return ControlLinesHelp("Control lines (one answer line each, \"ok ...\" or \"error ...\"):\n",
                          kControlLines);
}

std::string CHost::ControlSummary() {
  return ControlLinesSummary(kControlLines) + "; " + CFileService::ControlUsages() + "; " +
         CHostServices::ControlUsages() +
         "; writing commands for set: " + CControllerModel::PresetCodes() +
         "; a line beginning with @ADDR goes to the host on ADDR";
}

std::string CHost::Help() {
  return ControlHelp() + CFileService::ControlHelp() + CHostServices::ControlHelp();
}

CHost::CHost(HostOptions options) : options_(std::move(options)) { log_ = options_.log; }

// The threads must be joined before the object goes, so destruction runs the same shutdown; after
// an explicit Stop it does nothing.
CHost::~CHost() { Stop(); }

td::Status CHost::Start() {
  if (!p::ParseIPv4(options_.address.c_str(), &ownAddress_)) return TCP_BAD_ADDRESS;
  const td::Status listening =
      ListenOn(ownAddress_, static_cast<uint16_t>(options_.port), &listener_, &listenError_);
  if (listening != TCP_OK) return listening;
  uint16_t bound = 0;
  p::LocalAddress(listener_, nullptr, &bound);
  port_ = bound;
  std::string why;
  if (!files_.Start(options_.files, ownAddress_, options_.address, &log_, &why)) {
    std::fprintf(stderr, "tdhost %s: %s\n", options_.address.c_str(), why.c_str());
    p::CloseSocket(listener_);
    listener_ = p::kInvalidSocket;
    return TCP_FAILED;
  }
  HostServiceOptions services = options_.services;
  services.filesRoot = [this] { return files_.Root(); };
  services_.Start(services);
  acceptEvent_ = p::CreateEvent(true, false);
  stopEvent_ = p::CreateEvent(true, false);
  p::EventSelect(listener_, acceptEvent_, p::kFdAccept);
  started_ = true;
  acceptThread_ = std::thread(&CHost::AcceptLoop, this);
  return TCP_OK;
}

void CHost::Stop() {
  if (!started_) return;
  started_ = false;
  stopping_ = true;
  p::SetEvent(stopEvent_);
  // Once this thread has ended no connection can join the list, so the signalling below reaches
  // every one there is.
  if (acceptThread_.joinable()) acceptThread_.join();
  services_.Stop();
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    // Wakes threads that wait in a receive; without it Reap(true) could wait for a client that
    // stays silent.
    for (auto& c : connections_) c->endpoint->SignalStop();
  }
  Reap(true);
  // The connection threads call into the file service, so it stops after they have ended.
  files_.Stop();
  p::CloseSocket(listener_);
  listener_ = p::kInvalidSocket;
  p::CloseEvent(acceptEvent_);
  p::CloseEvent(stopEvent_);
  std::lock_guard<std::mutex> lock(alarmLock_);
  alarm_.Close();
}

void CHost::Reap(bool all) { ReapFinished(connectionsLock_, connections_, all); }

void CHost::AcceptLoop() {
  while (!stopping_) {
    p::EventHandle events[2] = {stopEvent_, acceptEvent_};
    if (p::WaitForEvents(events, 2, p::kWaitInfinite) != 1) return;
    p::NetworkEvents ne;
    p::EnumNetworkEvents(listener_, acceptEvent_, &ne);
    for (;;) {
      uint32_t peer = 0;
      uint16_t peerPort = 0;
      p::SocketHandle s = p::Accept(listener_, &peer, &peerPort);
      if (s == p::kInvalidSocket) break;
      auto c = std::make_unique<Connection>();
      c->peer = peer;
      c->endpoint = std::make_unique<td::CTCPFunction>();
      c->endpoint->SetAddressA(Dotted(peer).c_str());
      if (c->endpoint->Attach(s) != TCP_OK) {
        p::CloseSocket(s);
        continue;
      }
      lastClient_ = peer;
      // Finished connections are collected at each new one, so a long run does not pile up ended
      // threads. This comes before the lock below because Reap needs the same mutex.
      Reap(false);
      // The lock is held until the thread is stored, so whoever walks the list under it finds no
      // entry without its thread. Ids count from 1, the numbering that conn N of a fault line
      // uses.
      std::lock_guard<std::mutex> lock(connectionsLock_);
      c->id = ++connectionCount_;
      Connection* raw = c.get();
      connections_.push_back(std::move(c));
      raw->thread = std::thread(&CHost::Serve, this, raw);
    }
  }
}

void CHost::Serve(Connection* c) {
  std::vector<uint8_t> buffer(kRequestCapacity);
  td::CTCPFunction& ep = *c->endpoint;
  for (bool first = true; !stopping_ && !c->drop; first = false) {
    uint16_t type = 0;
    uint32_t length = 0, param = 0;
    td::Status s =
        ep.ReceiveFrame(&type, buffer.data(), kRequestCapacity, &length, &param, nullptr);
    if (s == TCP_BAD_CRC) continue;  // the frame was consumed whole; answer nothing
    if (s != TCP_OK) break;
    if (type == td::kPacketProbe) {
      if (ep.SendFrame(td::kPacketProbe, nullptr, 0, 0, nullptr) != TCP_OK) break;
    } else if (type == td::kPacketCommand) {
      if (!ServeCommand(c, buffer.data(), length, param)) break;
    } else if (CFileService::Handles(type)) {
      if (!files_.Serve(ep, c->id, type, buffer.data(), length, param, first)) break;
    } else {
      // Services this simulator does not offer answer with an empty frame
      // of their type, so that no client waits for ever.
      if (ep.SendFrame(type, nullptr, 0, 0, nullptr) != TCP_OK) break;
    }
  }
  ep.Close();
  c->done = true;
}

void CHost::Record(const Connection* c, uint16_t code, uint8_t sequence, const uint8_t* payload,
                   uint32_t length) {
  // Called before the request is decoded, so unknown and malformed commands are logged as well.
  // The log gains an entry for each request, while lastRequest_ holds just the latest payload of a
  // code.
  std::lock_guard<std::mutex> lock(logLock_);
  ++requests_;
  logEntries_.push_back({code, sequence, length, c->id});
  lastRequest_[code].assign(payload, payload + length);
}

void CHost::LogLine(const std::string& text) {
  if (log_) std::fprintf(stderr, "tdhost %s: %s\n", options_.address.c_str(), text.c_str());
}

bool CHost::ServeCommand(Connection* c, const uint8_t* payload, uint32_t length, uint32_t param) {
  td::CTCPFunction& ep = *c->endpoint;
  uint16_t code = static_cast<uint16_t>(param & 0xFFFF);
  Record(c, code, static_cast<uint8_t>(param >> 16), payload, length);

  const td::CommandRow* row = td::FindCommandRow(code);
  DecodedRequest request;
  std::string why;
  const bool readable = row && DecodeRequest(*row, payload, length, &request, &why);
  if (log_) {
    const std::string ordinals = OrdinalsOfCommand(code);
    std::string head = "request code=" + std::to_string(code) +
                       " sequence=" + std::to_string(param >> 16 & 0xFF) +
                       " length=" + std::to_string(length) + " connection=" + std::to_string(c->id);
    if (!ordinals.empty())
      head +=
          (ordinals.find(',') == std::string::npos ? " (ordinal " : " (ordinals ") + ordinals + ")";
    LogLine(head + ": " + (readable ? DescribeRequest(*row, request) : "malformed"));
  }

  Fault fault;
  bool faulty = faults_.Take(code, c->id, &fault);
  FaultKind kind = faulty ? fault.kind : FaultKind::kDelay;
  if (faulty && kind == FaultKind::kClose) {
    LogLine("reply code=" + std::to_string(code) + ": none, the connection closed (fault)");
    return false;
  }
  if (faulty && kind == FaultKind::kReset) {
    LogLine("reply code=" + std::to_string(code) + ": none, the connection reset (fault)");
    p::SetAbortiveClose(ep.socket);
    return false;
  }
  if (faulty && kind == FaultKind::kSilence) {
    LogLine("reply code=" + std::to_string(code) + ": none (fault silence)");
    return true;
  }
  if (faulty && kind == FaultKind::kDelay) p::SleepMs(fault.arg);

  std::vector<uint8_t> reply;
  if (faulty && kind == FaultKind::kReply) {
    reply = fault.payload;
  } else if (!readable) {
    // A request the host cannot read is answered with E_INVALIDARG alone.
    {
      std::lock_guard<std::mutex> lock(logLock_);
      ++badRequests_;
    }
    LogLine("malformed request of command " + std::to_string(code) + ": " +
            (row ? why : std::string("unknown command")));
    reply = Word32(static_cast<uint32_t>(td::kE_INVALIDARG));
  } else {
    ReplyPlan plan;
    if (!services_.Answer(*row, request, &plan)) plan = model_.Answer(*row, request);
    if (faulty && kind == FaultKind::kCount) HostileCount(*row, fault.arg, &plan);
    reply = EncodeReply(*row, request, plan);
  }
  if (faulty && kind == FaultKind::kTruncate && reply.size() > fault.arg) reply.resize(fault.arg);
  if (faulty && kind == FaultKind::kOversize)
    reply.resize(
        static_cast<size_t>((row ? LibraryCapacity(*row, request) : td::kLinkBufferSize) + 1),
        kFiller);
  if (log_) {
    std::string values = readable ? DescribeReply(*row, request, reply) : "hex " + ToHex(reply);
    LogLine("reply code=" + std::to_string(code) + " length=" + std::to_string(reply.size()) +
            ": " + values + (faulty ? " (fault " + FaultName(kind) + ")" : ""));
  }

  if (faulty && kind == FaultKind::kInterim) {
    const std::vector<uint8_t> busy = Word32(0);
    for (uint32_t i = 0; i < fault.arg; ++i)
      if (ep.SendFrame(td::kPacketCommand, busy.data(), 4, td::kInterimParam, nullptr) != TCP_OK)
        return false;
  }
  // The reply repeats the request's whole param: code and sequence.
  uint32_t replyParam = param;
  if (faulty && kind == FaultKind::kWrongCode)
    replyParam = (param & 0xFFFF0000u) | ((code + 1) & 0xFFFF);
  if (faulty && kind == FaultKind::kBadCrc)
    return SendRawFrame(ep, td::kPacketCommand, reply, replyParam, 1, SIZE_MAX);
  if (faulty && kind == FaultKind::kCut) {
    SendRawFrame(ep, td::kPacketCommand, reply, replyParam, 0, (reply.size() + 16) / 2);
    return false;
  }
  return ep.SendFrame(td::kPacketCommand, reply.data(), static_cast<uint32_t>(reply.size()),
                      replyParam, nullptr) == TCP_OK;
}

// Expects alarmLock_ to be held, since it puts a new socket into alarm_. With to 0 the latest
// client is called; before any client has come there is nobody to call, and it fails.
bool CHost::ConnectAlarm(uint32_t to) {
  uint32_t target = to ? to : lastClient_.load();
  if (!target) return false;
  p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket) return false;
  // From this host's own address, so that the client sees who calls.
  if (p::Bind(s, ownAddress_, 0) != 0 ||
      p::Connect(s, target, static_cast<uint16_t>(options_.alarmPort)) != 0) {
    p::CloseSocket(s);
    return false;
  }
  alarm_.SetAddressA(Dotted(target).c_str());
  if (alarm_.Attach(s) != TCP_OK) {
    p::CloseSocket(s);
    return false;
  }
  return true;
}

std::string CHost::Alarm(const std::vector<uint8_t>& payload, bool wantAck, int waitMs, uint32_t to,
                         int tries) {
  std::lock_guard<std::mutex> lock(alarmLock_);
  int connects = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (attempt) p::SleepMs(kAlarmRetryPauseMs);
    if (!alarm_.IsConnected()) {
      if (!ConnectAlarm(to)) continue;
      ++connects;
    }
    if (alarm_.SendFrame(td::kPacketCommand, payload.data(), static_cast<uint32_t>(payload.size()),
                         0, nullptr) != TCP_OK) {
      alarm_.Close();
      continue;
    }
    if (!wantAck && waitMs <= 0) return "ok sent connects=" + std::to_string(connects);
    alarm_.SetTimeout(waitMs > 0 ? waitMs : options_.ackTimeoutMs);
    uint16_t type = 0;
    uint8_t ack[16] = {};
    uint32_t length = 0;
    td::Status s = alarm_.ReceiveFrame(&type, ack, sizeof ack, &length, nullptr, nullptr);
    alarm_.SetTimeout(0);
    if (s == TCP_OK) {
      uint32_t v = length >= 4 ? td::LoadLe32(ack) : 0;
      return "ok ack=" + std::to_string(static_cast<int32_t>(v)) + " type=" + std::to_string(type) +
             " length=" + std::to_string(length) + " connects=" + std::to_string(connects);
    }
    if (s == TCP_RECV_TIMEOUT)
      return wantAck ? "error no acknowledgement" : "ok noack connects=" + std::to_string(connects);
    // The client closed the connection (it took it from nobody, or dropped
    // it): connect again.
    alarm_.Close();
  }
  return "error alarm not delivered";
}

// A close by the client shows when something is read, so a short receive serves as the probe.
// Silence for 200 ms means open. A frame that arrives meanwhile also means open, but it is read
// and lost.
std::string CHost::AlarmState() {
  std::lock_guard<std::mutex> lock(alarmLock_);
  if (!alarm_.IsConnected()) return "ok closed";
  alarm_.SetTimeout(kAlarmStateWaitMs);
  uint16_t type = 0;
  uint8_t frame[16];
  uint32_t length = 0;
  td::Status s = alarm_.ReceiveFrame(&type, frame, sizeof frame, &length, nullptr, nullptr);
  alarm_.SetTimeout(0);
  if (s == TCP_RECV_TIMEOUT || s == TCP_OK) return "ok open";
  alarm_.Close();
  return "ok closed";
}

std::string CHost::Preset(const std::vector<std::string>& w, const std::string& line) {
  const char* usage = "error set ITEM VALUE, or set command CODE ARG...";
  uint64_t code = 0;
  size_t first = 0;  // the word of a1
  if (w.size() == 3 && w[1] != "command") {
    code = kItemWrite;
    first = 1;
  } else if (w.size() >= 3 && w[1] == "command") {
    if (!ParseUnsigned(w[2], 0xFFFF, &code)) return "error bad command code " + w[2];
    first = 3;
  } else {
    return usage;
  }
  const td::CommandRow* row = td::FindCommandRow(static_cast<uint16_t>(code));
  if (!row) return "error no command " + std::to_string(code);
  if (!CControllerModel::Writes(row->code))
    return "error command " + std::to_string(code) + " writes nothing the host reads back (" +
           CControllerModel::PresetCodes() + " do)";
  // The arguments the request carries, in the calling function's order.
  std::vector<const td::ReqField*> fields;
  for (int k = 1; k <= td::kMaxArgs; ++k)
    for (int i = 0; i < row->requestCount; ++i)
      if (row->request[i].arg == k && row->request[i].op != td::ReqOp::kReserved &&
          row->request[i].op != td::ReqOp::kNumber && row->request[i].op != td::ReqOp::kLength) {
        fields.push_back(&row->request[i]);
        break;
      }
  const size_t given = w.size() - first;
  const bool textLast = !fields.empty() && (fields.back()->op == td::ReqOp::kText ||
                                            fields.back()->op == td::ReqOp::kTextField);
  if (given < fields.size() || (given > fields.size() && !textLast))
    return "error command " + std::to_string(code) + " takes " + std::to_string(fields.size()) +
           (fields.size() == 1 ? " argument" : " arguments");
  DecodedRequest r;
  r.code = row->code;
  for (size_t i = 0; i < fields.size(); ++i) {
    const td::ReqField& f = *fields[i];
    const std::string& word = w[first + i];
    const std::string name = "a" + std::to_string(f.arg);
    switch (f.op) {
      case td::ReqOp::kArg:
      case td::ReqOp::kDeref:
        if (!ParseWord32(word, &r.value[f.arg]))
          return "error " + name + " is not a number: " + word;
        break;
      case td::ReqOp::kByte: {
        uint64_t b = 0;
        if (!ParseUnsigned(word, 0xFF, &b))
          return "error " + name + " is a byte (0 to 255): " + word;
        r.value[f.arg] = static_cast<uint32_t>(b);
        break;
      }
      case td::ReqOp::kRec:
      case td::ReqOp::kRecTimes: {
        std::vector<uint8_t> bytes;
        const uint64_t size =
            f.op == td::ReqOp::kRec ? f.size : f.size * uint64_t{r.value[f.count]};
        if (size > td::kLinkBufferSize) return "error " + name + " is larger than a request";
        if (!FromHex(word, &bytes) || bytes.size() > size)
          return "error " + name + " is a record of " + std::to_string(size) +
                 " bytes as hex: " + word;
        bytes.resize(static_cast<size_t>(size), 0);
        r.data[f.arg] = bytes;
        break;
      }
      case td::ReqOp::kText:
      case td::ReqOp::kTextField: {
        // The rest of the line, as it was typed.
        const std::string text = RestOfLine(line, first + i);
        for (char c : text)
          r.text[f.arg].push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        if (f.op == td::ReqOp::kTextField && 2 * r.text[f.arg].size() + 2 > f.size)
          return "error " + name + " holds at most " + std::to_string(f.size / 2 - 1) +
                 " characters";
        r.data[f.arg] = TextBytes(r.text[f.arg], true);
        i = fields.size();
        break;
      }
      default:
        break;
    }
  }
  model_.Preset(*row, r);
  return "ok";
}

std::string CHost::Control(const std::string& line) {
  std::vector<std::string> w = Words(line);
  if (w.empty()) return "error empty line";
  const std::string& cmd = w[0];

  // Options "to ADDR", "tries N", "wait MS" of the alarm lines.
  auto alarmOptions = [&](size_t from, uint32_t* to, int* tries, int* wait) -> std::string {
    for (size_t i = from; i < w.size(); i += 2) {
      uint64_t n = 0;
      if (i + 1 >= w.size()) return "missing value of " + w[i];
      if (w[i] == "to") {
        if (!p::ParseIPv4(w[i + 1].c_str(), to)) return "bad address " + w[i + 1];
      } else if (w[i] == "tries" && ParseUnsigned(w[i + 1], INT32_MAX, &n) && n > 0) {
        *tries = static_cast<int>(n);
      } else if (w[i] == "wait" && ParseUnsigned(w[i + 1], INT32_MAX, &n)) {
        *wait = static_cast<int>(n);
      } else {
        return "unexpected " + w[i];
      }
    }
    return "";
  };

  if (cmd == "alarm") {
    uint32_t kind = 0, wp = 0, lp = 0;
    if (w.size() < 4 || !ParseWord32(w[1], &kind) || !ParseWord32(w[2], &wp) ||
        !ParseWord32(w[3], &lp))
      return "error alarm KIND WPARAM LPARAM [to ADDR] [tries N]";
    uint32_t to = 0;
    int tries = kAlarmTries, wait = 0;
    std::string bad = alarmOptions(4, &to, &tries, &wait);
    if (!bad.empty()) return "error " + bad;
    std::vector<uint8_t> payload = Word32(kind);
    for (uint32_t v : {wp, lp}) {
      std::vector<uint8_t> b = Word32(v);
      payload.insert(payload.end(), b.begin(), b.end());
    }
    return Alarm(payload, kind == 1, wait, to, tries);
  }
  if (cmd == "alarm-raw") {
    std::vector<uint8_t> payload;
    if (w.size() < 2 || !FromHex(w[1], &payload)) return "error alarm-raw HEX [wait MS]";
    uint32_t to = 0;
    int tries = kAlarmTries, wait = 0;
    std::string bad = alarmOptions(2, &to, &tries, &wait);
    if (!bad.empty()) return "error " + bad;
    return Alarm(payload, false, wait, to, tries);
  }
  if (cmd == "alarm-state") return AlarmState();
  if (cmd == "alarm-close") {
    std::lock_guard<std::mutex> lock(alarmLock_);
    alarm_.Close();
    return "ok";
  }
  if (cmd == "set") return Preset(w, line);
  if (cmd == "fault") {
    Fault f;
    std::string why;
    if (!ParseFault(std::vector<std::string>(w.begin() + 1, w.end()), &f, &why))
      return "error " + why;
    faults_.Add(f);
    return "ok";
  }
  std::string fileAnswer;
  if (files_.Control(w, line, &fileAnswer)) return fileAnswer;
  if (services_.Control(w, line, &fileAnswer)) return fileAnswer;
  if (cmd == "clear") {
    faults_.Clear();
    files_.ClearFaults();
    return "ok";
  }
  if (cmd == "reset") {
    faults_.Clear();
    files_.ClearFaults();
    model_.Reset();
    services_.Reset();
    std::lock_guard<std::mutex> lock(logLock_);
    logEntries_.clear();
    lastRequest_.clear();
    return "ok";
  }
  if (cmd == "drop") {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    for (auto& c : connections_) {
      c->drop = true;
      c->endpoint->SignalStop();
    }
    return "ok";
  }
  if (cmd == "log") {
    if (w.size() != 2) return "error log on|off|get|clear";
    std::lock_guard<std::mutex> lock(logLock_);
    if (w[1] == "on" || w[1] == "off") {
      log_ = w[1] == "on";
      return "ok";
    }
    if (w[1] == "clear") {
      logEntries_.clear();
      return "ok";
    }
    if (w[1] == "get") {
      std::string out = "ok";
      for (const LogEntry& e : logEntries_)
        out += " " + std::to_string(e.code) + ":" + std::to_string(e.sequence) + ":" +
               std::to_string(e.length) + ":" + std::to_string(e.connection);
      return out;
    }
    return "error log on|off|get|clear";
  }
  if (cmd == "last") {
    uint64_t code = 0;
    if (w.size() != 2 || !ParseUnsigned(w[1], 0xFFFF, &code)) return "error last CODE";
    std::lock_guard<std::mutex> lock(logLock_);
    auto it = lastRequest_.find(static_cast<uint16_t>(code));
    if (it == lastRequest_.end()) return "error no request of command " + w[1];
    return "ok " + ToHex(it->second);
  }
  if (cmd == "stats") {
    int open = 0, total = 0;
    {
      std::lock_guard<std::mutex> lock(connectionsLock_);
      total = connectionCount_;
      for (auto& c : connections_) open += c->done ? 0 : 1;
    }
    std::lock_guard<std::mutex> lock(logLock_);
    return "ok connections=" + std::to_string(total) + " open=" + std::to_string(open) +
           " requests=" + std::to_string(requests_) + " bad=" + std::to_string(badRequests_);
  }
  if (cmd == "help") return "ok " + ControlSummary();
  return "error unknown control line: " + cmd;
}

}  // namespace tdhost

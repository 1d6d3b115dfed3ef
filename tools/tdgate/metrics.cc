#include "tools/tdgate/metrics.h"

#include <chrono>
#include <thread>

#include "platform/socket.h"
#include "tools/tdgate/log.h"

namespace tdgate {

namespace p = td::platform;

namespace {

// A request is its first line and headers; a scraper's fits in far less.
constexpr int kMaxRequest = 8192;
// How long one client may take to send its request or read the page.
constexpr int kClientWaitMs = 2000;
// The pause after a failed accept: one that fails at once (no descriptor
// left in the process) would else be tried again at once while it fails.
constexpr std::chrono::milliseconds kAcceptPause{100};

std::string Answer(const std::string& status, const std::string& type, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

}  // namespace

CMetricsPage::~CMetricsPage() { Stop(); }

bool CMetricsPage::Start(uint16_t port, std::function<std::string()> page, std::string* error) {
  page_ = std::move(page);
  port_ = port;
  p::SocketStartup();
  p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket || p::SetReuseAddress(s, true) != 0 ||
      p::Bind(s, p::LoopbackAddress(), port) != 0 || p::Listen(s, -1) != 0) {
    *error = "cannot listen for the metrics on 127.0.0.1:" + std::to_string(port) + " (error " +
             std::to_string(p::LastSocketError()) + ")";
    if (s != p::kInvalidSocket) p::CloseSocket(s);
    return false;
  }
  listener_ = s;
  listening_ = true;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void CMetricsPage::Stop() {
  if (!listening_) return;
  listening_ = false;
  stop_ = true;
  // A connection of our own ends the wait in accept.
  p::SocketHandle wake = p::CreateStreamSocket();
  if (wake != p::kInvalidSocket) {
    p::Connect(wake, p::LoopbackAddress(), port_);
    p::CloseSocket(wake);
  }
  thread_.join();
  p::CloseSocket(listener_);
  p::SocketCleanup();
}

void CMetricsPage::Serve() {
  while (!stop_) {
    p::SocketHandle c = p::Accept(listener_, nullptr, nullptr);
    if (c == p::kInvalidSocket) {
      std::this_thread::sleep_for(kAcceptPause);
      continue;
    }
    if (stop_) {
      p::CloseSocket(c);
      break;
    }
    p::SetSocketTimeouts(c, kClientWaitMs);
    std::string request;
    char buffer[1024];
    // The request's whole time is bounded, not only each wait: a client
    // that trickles a byte at a time would hold every other one up, and the
    // gateway's stop with them.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWaitMs);
    while (!stop_ && std::chrono::steady_clock::now() < deadline &&
           request.find("\r\n\r\n") == std::string::npos &&
           request.find("\n\n") == std::string::npos && request.size() < kMaxRequest) {
      const int n = p::Receive(c, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    std::string answer;
    if (request.rfind("GET /metrics ", 0) == 0 || request.rfind("GET /metrics?", 0) == 0)
      answer = Answer("200 OK", "text/plain; version=0.0.4", page_());
    else if (request.rfind("GET ", 0) == 0)
      answer = Answer("404 Not Found", "text/plain", "only /metrics is here\n");
    else
      answer = Answer("405 Method Not Allowed", "text/plain", "GET /metrics\n");
    for (size_t at = 0; at < answer.size();) {
      const int n = p::Send(c, answer.data() + at, static_cast<int>(answer.size() - at));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    p::CloseSocket(c);
  }
}

}  // namespace tdgate

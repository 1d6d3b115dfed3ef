#include "tools/tdhost/group.h"

namespace tdhost {

td::Status CHostGroup::Add(const HostOptions& options, int* socketError) {
  auto host = std::make_unique<CHost>(options);
  td::Status s = host->Start();
  if (socketError) *socketError = host->listenError();
  if (s == 0) hosts_.push_back(std::move(host));
  return s;
}

CHost* CHostGroup::Find(const std::string& address) {
  for (auto& h : hosts_)
    if (h->address() == address) return h.get();
  return nullptr;
}

std::string CHostGroup::Control(const std::string& line) {
  if (hosts_.empty()) return "error no host";
  size_t start = line.find_first_not_of(" \t");
  if (start != std::string::npos && line[start] == '@') {
    size_t end = line.find_first_of(" \t", start);
    std::string address = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    CHost* host = Find(address);
    if (!host) return "error no host on " + address;
    // An address alone passes an empty line, which the host refuses.
    return host->Control(end == std::string::npos ? "" : line.substr(end));
  }
  return hosts_.front()->Control(line);
}

void CHostGroup::Stop() {
  for (auto& h : hosts_) h->Stop();
}

}  // namespace tdhost

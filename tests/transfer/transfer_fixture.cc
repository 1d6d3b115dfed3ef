/*
 * Keeps the record of completion calls that the transfer tests check, and the fixture that starts
 * and finishes transfers. The library calls a completion function with a transfer and its result;
 * the call is appended to a list, and Finish later takes out the entries of its transfer. One
 * mutex guards that list and the handle and function used by the link-calling variant, since
 * completions can arrive while a test thread reads them.
 */
#include "tests/transfer/transfer_fixture.h"

#include <mutex>
#include <sstream>

namespace td::test {
namespace {

std::mutex gLock;
std::vector<Completion> gCompletions;
TDLINK gLink = nullptr;
IsLinkConnectedFn* gIsLinkConnected = nullptr;

int gUntouchedMark;

}  // namespace

// The address of an object private to this file cannot equal that of an object the library
// creates.
const TDTRANSFER kUntouched = &gUntouchedMark;

std::vector<Completion> Completions() {
  std::lock_guard<std::mutex> hold(gLock);
  return gCompletions;
}

void ResetCompletions() {
  std::lock_guard<std::mutex> hold(gLock);
  gCompletions.clear();
}

void TDAPI_CALL Completed(TDTRANSFER transfer, int32_t result) {
  std::lock_guard<std::mutex> hold(gLock);
  gCompletions.push_back({transfer, result});
}

void UseLinkInCompletion(TDLINK handle, IsLinkConnectedFn* isLinkConnected) {
  std::lock_guard<std::mutex> hold(gLock);
  gLink = handle;
  gIsLinkConnected = isLinkConnected;
}

// The lock is released before fn runs and before Completed, which takes the same non-recursive
// mutex; holding it would deadlock. Without a function, or when the link is not connected, the
// recorded result is -1.
void TDAPI_CALL CompletedUsingLink(TDTRANSFER transfer, int32_t result) {
  TDLINK link;
  IsLinkConnectedFn* fn;
  {
    std::lock_guard<std::mutex> hold(gLock);
    link = gLink;
    fn = gIsLinkConnected;
  }
  int32_t connected = 0;
  if (fn) fn(link, &connected);
  Completed(transfer, connected ? result : -1);
}

void TransferTest::SetUp() {
  RemoteTest::SetUp();
  if (HasFatalFailure()) return;
  x_ = std::make_unique<TransferApi>(api_->library);
  ASSERT_NE(x_->QueryHostFileType4, nullptr);
  for (const char* host : kHostAddresses) HostOk(std::string("@") + host + " file-log clear");
  ResetCompletions();
  UseLinkInCompletion(nullptr, nullptr);
}

void TransferTest::TearDown() {
  // The bound exports refer to the library held by the base fixture, so they go first.
  x_.reset();
  RemoteTest::TearDown();
}

tdstring TransferTest::LocalFile(const std::string& name, size_t size, uint32_t seed) {
  WriteFile(dir_ / name, Pattern(size, seed));
  return LocalPath(name);
}

// Also works on a transfer that was already waited for, but not on a destroyed one. Without a
// completion call it returns -1.
int32_t TransferTest::Finish(TDTRANSFER t) {
  EXPECT_EQ(x_->WaitTransfer(t), TD_S_OK);
  EXPECT_EQ(x_->DestroyTransfer(t), TD_S_OK);
  // The calls for t leave the record: a later transfer may get its address.
  int32_t result = -1;
  int calls = 0;
  {
    std::lock_guard<std::mutex> hold(gLock);
    for (auto c = gCompletions.begin(); c != gCompletions.end();) {
      if (c->transfer != t) {
        ++c;
        continue;
      }
      result = c->result, ++calls;
      c = gCompletions.erase(c);
    }
  }
  EXPECT_EQ(calls, 1) << "one completion call per transfer";
  return result;
}

std::vector<std::string> TransferTest::FileLog(const std::string& host) {
  // The answer starts with "ok", which substr removes; a bare "ok" gives an empty list. Entries
  // are split at white space.
  std::istringstream in(HostOk("@" + host + " file-log get").substr(2));
  std::vector<std::string> out;
  for (std::string entry; in >> entry;) out.push_back(entry);
  return out;
}

void TransferTest::PutOnHost(const std::string& remote, size_t size, uint32_t seed) {
  const tdstring local = LocalFile("put-" + remote, size, seed);
  TDTRANSFER t = nullptr;
  ASSERT_EQ(x_->UploadFile(&t, local.c_str(), Text(remote).c_str(), &Completed), TD_S_OK);
  ASSERT_EQ(Finish(t), 0);
}

}  // namespace td::test

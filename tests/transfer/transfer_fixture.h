// What the tests of the file transfer exports stand on: the remote fixture
// (the library loaded afresh per test, the simulated hosts with their file
// service), the transfer exports bound by ordinal, local files in a folder of
// the test's own, and a record of every completion call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/filexfer/files.h"
#include "tests/remote/remote_fixture.h"

namespace td::test {

struct TransferApi {
  explicit TransferApi(LoadedLibrary& library) : library(library) {}
  LoadedLibrary& library;
  TD_BIND(UploadFile, 421);
  TD_BIND(DestroyTransfer, 422);
  TD_BIND(GetTransferDone, 423);
  TD_BIND(GetTransferTotal, 424);
  TD_BIND(WaitTransfer, 425);
  TD_BIND(SetTransferCallback, 426);
  TD_BIND(QueryFileRequest, 430);
  TD_BIND(DownloadRequestedFile, 433);
  TD_BIND(DownloadFile, 434);
  TD_BIND(QueryHostFileType2, 440);
  TD_BIND(QueryHostFileType3, 441);
  TD_BIND(QueryHostFileType4, 442);
  TD_BIND(Api9, 9);
  TD_BIND(Api10, 10);
};

// The twins' types: the handle first, then the plain function's arguments.
using UploadTwin = TDRESULT TDAPI_CALL(TDLINK, TDTRANSFER*, const TDCHAR*, const TDCHAR*,
                                       TdTransferDoneFn);
using TransferTwin = TDRESULT TDAPI_CALL(TDLINK, TDTRANSFER);
using CountTwin = TDRESULT TDAPI_CALL(TDLINK, TDTRANSFER, uint32_t*);
using RequestTwin = int32_t TDAPI_CALL(TDLINK, TDTRANSFER*, int32_t, const TDCHAR*,
                                       TdTransferDoneFn);
using FileRequestTwin = int32_t TDAPI_CALL(TDLINK, int32_t);
using QueryTwin = TDRESULT TDAPI_CALL(TDLINK, const TDCHAR*, uint32_t*, uint16_t*);

// Every call of Completed since the last Reset, in order.
struct Completion {
  TDTRANSFER transfer;
  int32_t result;
};
std::vector<Completion> Completions();
void ResetCompletions();
// The completion function the tests pass: records its call.
void TDAPI_CALL Completed(TDTRANSFER transfer, int32_t result);
// A completion function that also calls IsLinkConnected on the handle of
// UseLinkInCompletion (a handle function: it takes the library-wide lock),
// through `isLinkConnected`, bound by the test.
using IsLinkConnectedFn = TDRESULT TDAPI_CALL(TDLINK, int32_t*);
void UseLinkInCompletion(TDLINK handle, IsLinkConnectedFn* isLinkConnected);
void TDAPI_CALL CompletedUsingLink(TDTRANSFER transfer, int32_t result);

// A transfer handle no test ever gets from the library: a stored handle that
// still equals it was not written.
extern const TDTRANSFER kUntouched;

class TransferTest : public RemoteTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A local file of `size` pattern bytes under `name`; its path as text.
  tdstring LocalFile(const std::string& name, size_t size, uint32_t seed = 1);
  tdstring LocalPath(const std::string& name) const { return PathText(dir_ / name); }
  Bytes LocalBytes(const std::string& name) const { return ReadFile(dir_ / name); }
  // Waits for the transfer, destroys it and returns the result of its one
  // completion call, which leaves the record.
  int32_t Finish(TDTRANSFER t);
  // The host's file requests since the last clear ("file-log get" entries).
  std::vector<std::string> FileLog(const std::string& host = kHost1);
  // Uploads `size` pattern bytes to the host's `remote` through globalLink,
  // which must succeed.
  void PutOnHost(const std::string& remote, size_t size, uint32_t seed = 1);

  std::unique_ptr<TransferApi> x_;
  TempDir dir_;
};

}  // namespace td::test

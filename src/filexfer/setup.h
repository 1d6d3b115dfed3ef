// Starting transfers and asking the host about files, on the command client
// of a connection object (its command connection to the host). The
// connections of their own that these calls wait on have no wait limit; they
// belong to the stop group `stops` (when one is given) for as long as the
// call waits on them, so that the group's stop ends the call at once; a
// call whose group is stopped already fails before any traffic.
#pragma once

#include <cstdint>

#include "filexfer/transfer.h"
#include "platform/types.h"
#include "transport/client.h"
#include "transport/stop_group.h"

namespace td {

// The host's port for file queries (its command service).
constexpr int kHostFileQueryPort = 5566;

// The reply to a type-49 request: the remote path, UTF-16 with a terminating zero.
constexpr uint32_t kRequestedFileCapacity = 2048;

// Opens the local file, sets the upload up on `command` (type 32 with the
// remote path), connects a transfer connection to the port the host names and
// starts the upload. Null, with nothing left behind, when any step fails (a
// missing local file before any traffic; a refusal in the reply param's bits
// 0-7; a file of 4 GiB or more).
CTCPFileSendClient* StartUpload(CTCPFunctionClient& command, const tdchar* localPath,
                                const tdchar* remotePath, TransferCompletion completion,
                                CStopGroup* stops = nullptr);

// Sets the download up on `command` (type 33), connects to the named port,
// takes the file frame's 12-byte header (its param is the total) and leaves
// it pending, creates the local file and starts the download. Null, with
// nothing left behind, when any step fails; a local path of 1024 characters
// or more fails before any traffic.
CTCPFileDownloadClient* StartDownload(CTCPFunctionClient& command, const tdchar* localPath,
                                      const tdchar* remotePath, TransferCompletion completion,
                                      CStopGroup* stops = nullptr);

// Type 48 with `value` as param; the param of the host's answer, or the
// value itself when the exchange failed (an answer that carries a payload
// fails it, and is read over).
uint32_t QueryFileRequest(CTCPFunctionClient& command, uint32_t value,
                          const CStopGroup* stops = nullptr);

// Asks the host (type 49, param `value`) which file to download and starts
// that download: 0 with *out set (null when the download did not start), or 1
// with *out untouched when the request or its answer failed or the answer's
// param was not 0. An answer longer than 2048 bytes fails too; it is read
// over, so the connection stays at a frame boundary (one beyond
// kSkippedReplyLimit closes it). Bypasses the client's transaction lock and
// its retries.
int RequestDownload(CTCPFunctionClient& command, CTCPFileClientBase** out, uint32_t value,
                    const tdchar* localPath, TransferCompletion completion,
                    CStopGroup* stops = nullptr);

// A file query of packet type 2, 3 or 4 about `path` on a connection of its
// own to the command client's host, port 5566: S_OK with *answer = the reply's
// param, or E_FAIL. *status gets the failing step's status, 0x8000 when the
// host answered with another type, TCP_STOPPED when `stops` was stopped.
Result QueryHostFile(CTCPFunctionClient& command, uint16_t type, const tdchar* path,
                     uint32_t* answer, uint16_t* status, CStopGroup* stops = nullptr);

}  // namespace td

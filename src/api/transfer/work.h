// The work of the file transfer exports, shared by the plain functions (on
// globalLink) and their handle twins (on a handle's connection).
#pragma once

#include <cstdint>

#include "connection/link.h"
#include "tdapi/tdapi.h"

namespace td {

// Upload (421) / download (434) on the link's command client: kS_OK with the
// running transfer in *out, or kE_FAIL with null in *out. A null `out` is
// refused with kE_FAIL before anything else.
Result StartUploadOn(CTCPClientLink& link, TDTRANSFER* out, const tdchar* localPath,
                     const tdchar* remotePath, TdTransferDoneFn completion);
Result StartDownloadOn(CTCPClientLink& link, TDTRANSFER* out, const tdchar* localPath,
                       const tdchar* remotePath, TdTransferDoneFn completion);
// 433: 0 with *out set (null when the download did not start), or 1 with *out
// untouched (also for a null `out`, before any traffic).
int32_t RequestDownloadOn(CTCPClientLink& link, TDTRANSFER* out, int32_t value,
                          const tdchar* localPath, TdTransferDoneFn completion);
// 430: the host's answer to type 48.
int32_t FileRequestOn(CTCPClientLink& link, int32_t value);
// The packet types of the host file queries 440, 441 and 442 (and twins).
constexpr uint16_t kQueryType440 = 2;
constexpr uint16_t kQueryType441 = 3;
constexpr uint16_t kQueryType442 = 4;

// 440-442: the host file query of `type` to the link's host; `answer` and
// `status` may be null.
Result QueryHostFileOn(CTCPClientLink& link, uint16_t type, const tdchar* path, uint32_t* answer,
                       uint16_t* status);
template <uint16_t Type>
Result QueryHostFileOf(CTCPClientLink& link, const tdchar* path, uint32_t* answer,
                       uint16_t* status) {
  return QueryHostFileOn(link, Type, path, answer, status);
}

// 422-426 on a transfer handle; a null handle (or a null output) fails with
// kE_FAIL, except for DestroyOne, which does nothing and succeeds.
Result DestroyOne(TDTRANSFER transfer);
Result DoneOf(TDTRANSFER transfer, uint32_t* bytes);
Result TotalOf(TDTRANSFER transfer, uint32_t* bytes);
Result WaitOne(TDTRANSFER transfer);
Result SetCompletion(TDTRANSFER transfer, TdTransferDoneFn completion);

}  // namespace td

/* A C application's view of the public header: everything it declares is
 * valid C, and the values an application compares against are the ones the
 * library returns. */
#include "tdapi/tdapi.h"

_Static_assert(sizeof(TDCHAR) == 2, "texts are UTF-16");
_Static_assert(TD_S_OK == 0 && TD_E_FAIL < 0 && TD_E_OUTOFMEMORY < 0 && TD_E_INVALIDARG < 0,
               "failures are negative results");
_Static_assert(TCP_OK == 0 && TCP_PEER_CLOSED == 0xC000, "transport statuses are 16-bit codes");

/* An application's retry function has the declared type. */
static void TDAPI_CALL OnRetrying(void* client, uint32_t status, const TDCHAR* text,
                                  int32_t* abortFlag) {
  (void)client;
  (void)text;
  if (status == TCP_PEER_CLOSED) *abortFlag = 1;
}

TdRetryingFn td_c_application_retrying = OnRetrying;

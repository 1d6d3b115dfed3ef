/*
 * TDAPI — the two kinds of failure report, on their own so that code which
 * needs only the codes does not take in every declaration. tdapi.h includes
 * this header.
 *
 * Results (TDRESULT) are what the exported functions return: signed 32-bit
 * values in the COM manner, negative for a failure. A few functions return a
 * count or a flag instead; their declarations say so. Results of the
 * controller component or of the controller host are handed back unchanged.
 *
 * Transport statuses (TdTransportStatus) are the unsigned 16-bit codes of the
 * network layer: 0 is success. The exported functions turn a nonzero status
 * into TD_E_FAIL; only ProbeHost hands the status itself to the application.
 */
#ifndef TDAPI_TDAPI_STATUS_H
#define TDAPI_TDAPI_STATUS_H

#include <stdint.h>

/* Results: signed 32-bit, in the COM manner. */
typedef int32_t TDRESULT;
#define TD_S_OK ((TDRESULT)0)                    /* success */
#define TD_E_FAIL ((TDRESULT)0x80004005u)        /* any failure without a code of its own */
#define TD_E_OUTOFMEMORY ((TDRESULT)0x8007000Eu) /* a temporary buffer could not be allocated */
#define TD_E_INVALIDARG ((TDRESULT)0x80070057u)  /* an argument the function refuses */

/* Transport statuses: unsigned 16-bit, 0 is success. */
enum TdTransportStatus {
  TCP_OK = 0,                   /* success */
  TCP_FAILED = 1,               /* any failure without a code of its own */
  TCP_NOT_STARTED = 2,          /* the socket library could not be started */
  TCP_NO_SOCKET = 3,            /* no socket could be created */
  TCP_FAULT = 4,                /* bad address in a socket call; a file receiver: disk full */
  TCP_NO_BUFFERS = 5,           /* no buffer space (the step is repeated by default) */
  TCP_WOULD_BLOCK = 6,          /* the socket call would block (repeated by default) */
  TCP_STOPPED = 7,              /* the wait was ended by a stop */
  TCP_FILE_READ = 8,            /* a local file to be sent could not be read */
  TCP_BAD_ADDRESS = 0x10,       /* the host is not a dotted IPv4 address */
  TCP_INVALID = 0x20,           /* invalid argument */
  TCP_ADDRESS_IN_USE = 0x30,    /* the local address is already in use */
  TCP_SEARCH_MISMATCH = 0x40,   /* network search: the one answer did not match */
  TCP_SEARCH_AMBIGUOUS = 0x50,  /* network search: several answers, none matched */
  TCP_SEARCH_CANCELLED = 0x60,  /* network search: cancelled by the user */
  TCP_SEARCH_NOT_FOUND = 0x70,  /* network search: no answer in any attempt */
  TCP_SEARCH_BAD_FACTOR = 0x80, /* network search: wait factor above its limit */
  TCP_HOST_NOT_FOUND = 0x100,   /* host not found */
  TCP_TRY_AGAIN = 0x200,        /* name service temporarily unavailable */
  TCP_REFUSED = 0x300,          /* connection refused */
  TCP_NET_UNREACHABLE = 0x400,  /* network unreachable */
  TCP_HOST_UNREACHABLE = 0x500, /* host unreachable */
  TCP_NOT_CONNECTED = 0x600,    /* no connection is open */
  TCP_NOT_LISTENING = 0x700,    /* accept without a listening socket */
  TCP_ABORTED = 0x1000,         /* connection aborted */
  TCP_RESET = 0x2000,           /* connection reset by the peer */
  TCP_NET_RESET = 0x3000,       /* network reset */
  TCP_MESSAGE_SIZE = 0x4000,    /* message too long */
  TCP_TOO_LARGE = 0x5000,       /* a frame larger than the receiving buffer */
  TCP_BAD_CRC = 0x6000,         /* a frame whose checksum does not match */
  TCP_BAD_TYPE = 0x8000,        /* an answer of another packet type than expected */
  TCP_WRONG_REPLY = 0x9000,     /* a reply that names another command */
  TCP_RECV_TIMEOUT = 0xA000,    /* no data within the connection's wait limit */
  TCP_WAIT_TIMEOUT = 0xB000,    /* no connect or accept within the wait limit */
  TCP_PEER_CLOSED = 0xC000      /* the peer closed the connection */
};

#endif /* TDAPI_TDAPI_STATUS_H */

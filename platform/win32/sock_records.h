/* The Winsock records and codes shared by the callers and by the platform's
 * implementation (which also sees the system's socket headers). */
#ifndef PLATFORM_WIN32_SOCK_RECORDS_H
#define PLATFORM_WIN32_SOCK_RECORDS_H

#include "types.h"

typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;

typedef UINT_PTR SOCKET;
/* SOCKET is unsigned and pointer-sized, so INVALID_SOCKET is all ones of that width; test a socket
   against it, since a check for a negative value is never true. */
#define INVALID_SOCKET ((SOCKET) ~(UINT_PTR)0)
#define SOCKET_ERROR (-1)

/* wsk_fd_set is a count and an array, not a bitmap, so it holds at most 64 sockets; sock.h's
   FD_SET adds a socket only when it is absent and fewer than 64 are held, and FD_CLR closes the
   gap by shifting later entries down. */
#define WSK_FD_SETSIZE 64
typedef struct wsk_fd_set {
    u_int fd_count;
    SOCKET fd_array[WSK_FD_SETSIZE];
} wsk_fd_set;

struct wsk_hostent {
    char *h_name;
    char **h_aliases;
    short h_addrtype;
    short h_length;
    char **h_addr_list;
};

/* Two u_shorts as in Winsock's layout; setsockopt's SO_LINGER takes this record. */
struct wsk_linger {
    u_short l_onoff;
    u_short l_linger; /* seconds */
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
    /* The + 1 leaves room for the terminator after a full-length text. */
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

/* Each argument is cut to a byte, lo in the low byte and hi in the high byte: MAKEWORD(2, 2) is
   0x0202. */
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))

/* ---- error codes (WSAGetLastError) ---- */
#define WSA_IO_PENDING 997
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

/* Socket events (WSAEventSelect): an event handle and the kinds of events. */
typedef HANDLE WSAEVENT;
#define WSA_INVALID_EVENT ((WSAEVENT)0)
#define WSA_INVALID_HANDLE 6
/* Each kind is one bit, so kinds combine with |; FD_READ | FD_CLOSE gives 0x21 for
   WSAEventSelect's mask. */
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#endif

/* Winsock calls over POSIX sockets: error codes, option names, the Windows
 * descriptor set and non-blocking mode. Every successful call leaves the
 * thread's last socket error at 0. */
#include "sock_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/* The file descriptor behind a SOCKET, or -1. */
int fd_of(SOCKET s) { return s <= static_cast<SOCKET>(0x7fffffff) ? static_cast<int>(s) : -1; }

// Returns SOCKET_ERROR so callers can return its value directly. It must run before anything else
// changes errno.
int fail() /* records errno as the last socket error */
{
    wsk_WSASetLastError(plat::wsa_code(errno));
    return SOCKET_ERROR;
}

// Clears the last socket error and passes the result through unchanged, e.g. a byte count.
int done(int result)
{
    wsk_WSASetLastError(0);
    return result;
}

// Used for errors that the system call did not report, such as an unknown option.
int fail_with(int code)
{
    wsk_WSASetLastError(code);
    return SOCKET_ERROR;
}

/* Winsock option (level, name) -> POSIX (level, name); false when unknown. */
bool map_option(int level, int name, int *plevel, int *pname)
{
    struct Map {
        int level, name, plevel, pname;
    };
    // Linear search over these pairs: (0xffff, 0x1002) gives (SOL_SOCKET, SO_RCVBUF). Any pair not
    // listed makes the callers fail with WSAENOPROTOOPT, even when POSIX has such an option.
    static const Map maps[] = {
        {0xffff, 0x0004, SOL_SOCKET, SO_REUSEADDR},  {0xffff, 0x0008, SOL_SOCKET, SO_KEEPALIVE},
        {0xffff, 0x0010, SOL_SOCKET, SO_DONTROUTE},  {0xffff, 0x0020, SOL_SOCKET, SO_BROADCAST},
        {0xffff, 0x0080, SOL_SOCKET, SO_LINGER},     {0xffff, 0x0100, SOL_SOCKET, SO_OOBINLINE},
        {0xffff, 0x1001, SOL_SOCKET, SO_SNDBUF},     {0xffff, 0x1002, SOL_SOCKET, SO_RCVBUF},
        {0xffff, 0x1005, SOL_SOCKET, SO_SNDTIMEO},   {0xffff, 0x1006, SOL_SOCKET, SO_RCVTIMEO},
        {0xffff, 0x1007, SOL_SOCKET, SO_ERROR},      {0xffff, 0x1008, SOL_SOCKET, SO_TYPE},
        {0xffff, 0x0002, SOL_SOCKET, SO_ACCEPTCONN}, {0, 4, IPPROTO_IP, IP_TTL},
        {0, 9, IPPROTO_IP, IP_MULTICAST_IF},         {0, 10, IPPROTO_IP, IP_MULTICAST_TTL},
        {0, 11, IPPROTO_IP, IP_MULTICAST_LOOP},      {0, 12, IPPROTO_IP, IP_ADD_MEMBERSHIP},
        {0, 13, IPPROTO_IP, IP_DROP_MEMBERSHIP},     {6, 1, IPPROTO_TCP, TCP_NODELAY},
    };
    for (const Map &m : maps)
        if (m.level == level && m.name == name) {
            *plevel = m.plevel;
            *pname = m.pname;
            return true;
        }
    return false;
}

} // namespace

// Turns an errno value into a Winsock code. Zero stays zero, which SO_ERROR relies on.
int plat::wsa_code(int err)
{
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK; /* a connect in progress too, as Winsock reports it */
    case EALREADY:
        return WSAEALREADY;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    // Sends pass MSG_NOSIGNAL, so writing to a closed connection arrives here as EPIPE instead of
    // raising SIGPIPE.
    case EPIPE:
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    default:
        // Errno values without a match come out as 10000 plus the value, e.g. 5 becomes 10005.
        return 10000 + err;
    }
}

WSK_API SOCKET wsk_socket(int af, int type, int protocol)
{
    // Creating a socket is refused until sockets_started reports true; the other calls here do not
    // check it.
    if (!plat::sockets_started()) {
        wsk_WSASetLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    // SOCK_CLOEXEC keeps the socket out of programs that are started later. The descriptor number
    // itself serves as the SOCKET.
    int fd = socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        fail();
        return INVALID_SOCKET;
    }
    wsk_WSASetLastError(0);
    return static_cast<SOCKET>(fd);
}

WSK_API int wsk_closesocket(SOCKET s)
{
    // A SOCKET above INT_MAX is refused here. Elsewhere it becomes -1, which the system call
    // rejects with EBADF, reported as WSAENOTSOCK.
    int fd = fd_of(s);
    if (fd < 0)
        return fail_with(WSAENOTSOCK);
    return close(fd) == 0 ? done(0) : fail();
}

WSK_API int wsk_shutdown(SOCKET s, int how)
{
    return shutdown(fd_of(s), how) == 0 ? done(0) : fail(); /* SD_* equal SHUT_* */
}

WSK_API int wsk_bind(SOCKET s, const struct sockaddr *addr, int len)
{
    return bind(fd_of(s), addr, static_cast<socklen_t>(len)) == 0 ? done(0) : fail();
}

WSK_API int wsk_listen(SOCKET s, int backlog) { return listen(fd_of(s), backlog) == 0 ? done(0) : fail(); }

/* An accepted socket inherits the listening socket's non-blocking mode, as
 * on Windows (POSIX accept does not). */
WSK_API SOCKET wsk_accept(SOCKET s, struct sockaddr *addr, int *len)
{
    int fd = fd_of(s);
    // On an invalid descriptor fl is -1, no SOCK_NONBLOCK is added and accept4 reports the error.
    int fl = fcntl(fd, F_GETFL);
    // With len null no length is passed, so no address is returned.
    socklen_t l = len != nullptr ? static_cast<socklen_t>(*len) : 0;
    int c = accept4(fd, addr, len != nullptr ? &l : nullptr,
                    SOCK_CLOEXEC | (fl >= 0 && (fl & O_NONBLOCK) ? SOCK_NONBLOCK : 0));
    if (c < 0) {
        fail();
        return INVALID_SOCKET;
    }
    if (len != nullptr)
        *len = static_cast<int>(l);
    wsk_WSASetLastError(0);
    return static_cast<SOCKET>(c);
}

WSK_API int wsk_connect(SOCKET s, const struct sockaddr *addr, int len)
{
    return connect(fd_of(s), addr, static_cast<socklen_t>(len)) == 0 ? done(0) : fail();
}

WSK_API int wsk_send(SOCKET s, const char *buf, int len, int flags)
{
    // A negative length is sent as 0 bytes.
    ssize_t n = send(fd_of(s), buf, static_cast<size_t>(len < 0 ? 0 : len), flags | MSG_NOSIGNAL);
    return n >= 0 ? done(static_cast<int>(n)) : fail();
}

WSK_API int wsk_recv(SOCKET s, char *buf, int len, int flags)
{
    ssize_t n = recv(fd_of(s), buf, static_cast<size_t>(len < 0 ? 0 : len), flags);
    // A result of 0 means the peer has closed the connection in order; it is returned as a
    // success.
    return n >= 0 ? done(static_cast<int>(n)) : fail();
}

WSK_API int wsk_sendto(SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to, int tolen)
{
    ssize_t n = sendto(fd_of(s), buf, static_cast<size_t>(len < 0 ? 0 : len), flags | MSG_NOSIGNAL, to,
                       static_cast<socklen_t>(tolen));
    return n >= 0 ? done(static_cast<int>(n)) : fail();
}

WSK_API int wsk_recvfrom(SOCKET s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
    socklen_t l = fromlen != nullptr ? static_cast<socklen_t>(*fromlen) : 0;
    ssize_t n =
        recvfrom(fd_of(s), buf, static_cast<size_t>(len < 0 ? 0 : len), flags, from, fromlen != nullptr ? &l : nullptr);
    if (n < 0)
        return fail();
    if (fromlen != nullptr)
        *fromlen = static_cast<int>(l);
    return done(static_cast<int>(n));
}

WSK_API int wsk_setsockopt(SOCKET s, int level, int name, const char *value, int len)
{
    int plevel, pname;
    // The option is checked before the value, so an unknown option with a null value reports
    // WSAENOPROTOOPT.
    if (!map_option(level, name, &plevel, &pname))
        return fail_with(WSAENOPROTOOPT);
    if (value == nullptr || len < 0)
        return fail_with(WSAEFAULT);
    int fd = fd_of(s);
    int rc;
    if (pname == SO_LINGER && plevel == SOL_SOCKET) {
        if (len < static_cast<int>(sizeof(wsk_linger)))
            return fail_with(WSAEFAULT);
        wsk_linger w;
        memcpy(&w, value, sizeof w);
        // The Winsock linger fields are copied into the POSIX struct, whose fields are ints.
        struct linger l = {w.l_onoff != 0, w.l_linger};
        rc = setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if ((pname == SO_RCVTIMEO || pname == SO_SNDTIMEO) && plevel == SOL_SOCKET) {
        DWORD ms = 0; /* milliseconds on Windows */
        // Winsock passes a DWORD of milliseconds and POSIX wants a timeval: 2500 becomes {2,
        // 500000}. A value shorter than 4 bytes fills only the first bytes of a zeroed DWORD.
        memcpy(&ms, value, len < 4 ? static_cast<size_t>(len) : 4);
        struct timeval tv = {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000) * 1000};
        rc = setsockopt(fd, SOL_SOCKET, pname, &tv, sizeof tv);
    } else {
        rc = setsockopt(fd, plevel, pname, value, static_cast<socklen_t>(len));
    }
    return rc == 0 ? done(0) : fail();
}

WSK_API int wsk_getsockopt(SOCKET s, int level, int name, char *value, int *len)
{
    int plevel, pname;
    if (!map_option(level, name, &plevel, &pname))
        return fail_with(WSAENOPROTOOPT);
    if (value == nullptr || len == nullptr || *len < 0)
        return fail_with(WSAEFAULT);
    int fd = fd_of(s);
    if (plevel == SOL_SOCKET && pname == SO_LINGER) {
        struct linger l;
        socklen_t ll = sizeof l;
        // The caller's buffer must hold a wsk_linger even though the POSIX struct is larger.
        if (*len < static_cast<int>(sizeof(wsk_linger)))
            return fail_with(WSAEFAULT);
        if (getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &ll) != 0)
            return fail();
        // The POSIX ints are narrowed to u_short for the Winsock layout.
        wsk_linger w = {static_cast<u_short>(l.l_onoff), static_cast<u_short>(l.l_linger)};
        memcpy(value, &w, sizeof w);
        *len = sizeof w;
        return done(0);
    }
    socklen_t l = static_cast<socklen_t>(*len);
    if (getsockopt(fd, plevel, pname, value, &l) != 0)
        return fail();
    // A pending socket error is translated, so a refused connect reads as WSAECONNREFUSED rather
    // than as an errno value.
    if (plevel == SOL_SOCKET && pname == SO_ERROR && l >= sizeof(int)) {
        int err;
        memcpy(&err, value, sizeof err);
        err = plat::wsa_code(err);
        memcpy(value, &err, sizeof err);
    }
    *len = static_cast<int>(l);
    return done(0);
}

WSK_API int wsk_ioctlsocket(SOCKET s, long cmd, u_long *arg)
{
    int fd = fd_of(s);
    // cmd is cut to 32 bits because a 64-bit long may carry these constants sign-extended; masking
    // matches both forms.
    unsigned long c = static_cast<unsigned long>(cmd) & 0xffffffffu;
    if (arg == nullptr)
        return fail_with(WSAEFAULT);
    if (c == 0x8004667Eu) { /* FIONBIO */
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0)
            return fail();
        // A nonzero *arg turns non-blocking mode on, and zero turns it off.
        fl = *arg ? fl | O_NONBLOCK : fl & ~O_NONBLOCK;
        return fcntl(fd, F_SETFL, fl) == 0 ? done(0) : fail();
    }
    if (c == 0x4004667Fu) { /* FIONREAD */
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) != 0)
            return fail();
        *arg = static_cast<u_long>(n);
        return done(0);
    }
    // Every other command fails with WSAEINVAL.
    return fail_with(WSAEINVAL);
}

WSK_API int wsk___WSAFDIsSet(SOCKET s, wsk_fd_set *set)
{
    // The scan stops at WSK_FD_SETSIZE even when fd_count is larger. A null set matches nothing.
    for (u_int i = 0; set != nullptr && i < set->fd_count && i < WSK_FD_SETSIZE; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

/* select on Windows sets through poll. Readable covers data, a waiting
 * connection, a closed or reset peer; writable a connected socket that can
 * send; exceptional out-of-band data and a failed connect. */
WSK_API int wsk_select(int nfds, wsk_fd_set *readfds, wsk_fd_set *writefds, wsk_fd_set *exceptfds,
                       const struct timeval *timeout)
{
    (void)nfds;
    wsk_fd_set *sets[3] = {readfds, writefds, exceptfds};
    struct pollfd fds[3 * WSK_FD_SETSIZE];
    int nfd = 0;
    for (int k = 0; k < 3; k++) {
        if (sets[k] == nullptr)
            continue;
        // A count larger than the array is refused before any entry is read.
        if (sets[k]->fd_count > WSK_FD_SETSIZE)
            return fail_with(WSAEINVAL);
        for (u_int i = 0; i < sets[k]->fd_count; i++) {
            int fd = fd_of(sets[k]->fd_array[i]);
            if (fd < 0)
                return fail_with(WSAENOTSOCK);
            int j = 0;
            // A socket in several sets gets one pollfd with the events merged: a socket in both
            // the read and write sets polls POLLIN|POLLOUT.
            while (j < nfd && fds[j].fd != fd)
                j++;
            if (j == nfd)
                fds[nfd++] = {fd, 0, 0};
            fds[j].events |= static_cast<short>(k == 0 ? POLLIN : k == 1 ? POLLOUT : POLLPRI);
        }
    }
    if (nfd == 0)
        return fail_with(WSAEINVAL); /* Winsock refuses a select without sockets */
    int ms = -1;
    if (timeout != nullptr) {
        // Microseconds are rounded up: {0, 1500} waits 2 ms, {0, 0} returns at once and a null
        // timeout waits without end. Results above INT_MAX are clamped, and negative results
        // become 0.
        long long t = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        ms = t > 0x7fffffff ? 0x7fffffff : t < 0 ? 0 : static_cast<int>(t);
    }
    int n;
    while ((n = poll(fds, static_cast<nfds_t>(nfd), ms)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return fail();
    // A closed or invalid descriptor in any set fails the whole call.
    for (int j = 0; j < nfd; j++)
        if (fds[j].revents & POLLNVAL)
            return fail_with(WSAENOTSOCK);
    int total = 0;
    for (int k = 0; k < 3; k++) {
        if (sets[k] == nullptr)
            continue;
        u_int kept = 0;
        // Each set is compacted in place, keeping its ready sockets in their original order.
        for (u_int i = 0; i < sets[k]->fd_count; i++) {
            int fd = fd_of(sets[k]->fd_array[i]);
            short r = 0;
            for (int j = 0; j < nfd; j++)
                if (fds[j].fd == fd)
                    r = fds[j].revents;
            // A hangup or error counts as readable so that recv reports it. An error stops a
            // socket from counting as writable and counts as exceptional, which covers a failed
            // connect.
            bool ready = k == 0   ? (r & (POLLIN | POLLHUP | POLLERR)) != 0
                         : k == 1 ? (r & POLLOUT) != 0 && (r & POLLERR) == 0
                                  : (r & (POLLPRI | POLLERR)) != 0;
            if (ready)
                sets[k]->fd_array[kept++] = sets[k]->fd_array[i];
        }
        sets[k]->fd_count = kept;
        // A socket counts once for each set it is ready in, so one that is readable and writable
        // adds 2.
        total += static_cast<int>(kept);
    }
    return done(total);
}

WSK_API int wsk_getsockname(SOCKET s, struct sockaddr *addr, int *len)
{
    // With len null a zero length is passed, so no address is written.
    socklen_t l = len != nullptr ? static_cast<socklen_t>(*len) : 0;
    if (getsockname(fd_of(s), addr, &l) != 0)
        return fail();
    if (len != nullptr)
        *len = static_cast<int>(l);
    return done(0);
}

WSK_API int wsk_getpeername(SOCKET s, struct sockaddr *addr, int *len)
{
    socklen_t l = len != nullptr ? static_cast<socklen_t>(*len) : 0;
    if (getpeername(fd_of(s), addr, &l) != 0)
        return fail();
    if (len != nullptr)
        *len = static_cast<int>(l);
    return done(0);
}

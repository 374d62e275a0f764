/* Socket events: WSACreateEvent, WSAEventSelect and WSACloseEvent.
 *
 * An event is an epoll descriptor with the sockets selected into it, so a
 * wait on the event (WaitForSingleObject, MsgWaitForMultipleObjects) ends as
 * soon as any of them has what its mask asks for, and the event stays
 * signalled while that lasts (level-triggered): a worker that takes only
 * part of what waits is woken again. Several sockets may share one event, as
 * on Windows. A closed socket leaves its event by itself. */
#include "sock_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

struct SocketEvent : plat::KObject {
    int fd;
    explicit SocketEvent(int fd_) : fd(fd_) {}
    ~SocketEvent() override { close(fd); }
    int wait_fd() const override { return fd; }
};

uint32_t epoll_mask(long events)
{
    uint32_t m = 0;
    if (events & (FD_READ | FD_ACCEPT))
        m |= EPOLLIN;
    if (events & FD_OOB)
        m |= EPOLLPRI;
    if (events & (FD_WRITE | FD_CONNECT))
        m |= EPOLLOUT;
    if (events & FD_CLOSE)
        m |= EPOLLRDHUP;
    return m;
}

int fail_with(int code)
{
    wsk_WSASetLastError(code);
    return SOCKET_ERROR;
}

} // namespace

WSK_API WSAEVENT wsk_WSACreateEvent(void)
{
    const int fd = epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) {
        wsk_WSASetLastError(WSAENOBUFS);
        return WSA_INVALID_EVENT;
    }
    wsk_WSASetLastError(0);
    return plat::handle_insert(std::make_shared<SocketEvent>(fd));
}

WSK_API BOOL wsk_WSACloseEvent(WSAEVENT event)
{
    if (!plat::handle_get_as<SocketEvent>(event)) {
        wsk_WSASetLastError(WSA_INVALID_HANDLE);
        return FALSE;
    }
    plat::handle_close(event);
    wsk_WSASetLastError(0);
    return TRUE;
}

/* Selects s into event for the FD_* kinds of events (0: takes it out) and
 * makes s non-blocking, as Windows does. Select a socket into one event only
 * (Windows moves it; here the first would keep it). */
WSK_API int wsk_WSAEventSelect(SOCKET s, WSAEVENT event, long events)
{
    const int fd = s <= static_cast<SOCKET>(0x7fffffff) ? static_cast<int>(s) : -1;
    auto e = plat::handle_get_as<SocketEvent>(event);
    if (fd < 0)
        return fail_with(WSAENOTSOCK);
    if (!e)
        return fail_with(WSA_INVALID_HANDLE);
    if (events == 0) {
        epoll_ctl(e->fd, EPOLL_CTL_DEL, fd, nullptr);
        wsk_WSASetLastError(0);
        return 0;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return fail_with(WSAENOTSOCK);
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail_with(plat::wsa_code(errno));
    struct epoll_event want = {};
    want.events = epoll_mask(events);
    want.data.fd = fd;
    if (epoll_ctl(e->fd, EPOLL_CTL_MOD, fd, &want) != 0 &&
        (errno != ENOENT || epoll_ctl(e->fd, EPOLL_CTL_ADD, fd, &want) != 0))
        return fail_with(plat::wsa_code(errno));
    wsk_WSASetLastError(0);
    return 0;
}

/* Serial ports on termios. A port handle owns the device's descriptor. The
 * line is raw while the handle is open (a COM port passes bytes as they are);
 * the settings found at open are put back when the handle closes. */
#include "internal.h"
#include "../win32/comm.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

/* A port is signalled while received bytes wait (or the line hung up). */
struct Port : plat::KObject {
    int fd = -1;
    COMMTIMEOUTS timeouts = {};
    termios found = {}; /* the line as it was before open */
    int wait_fd() const override { return fd; }
    ~Port() override
    {
        if (fd < 0)
            return;
        tcsetattr(fd, TCSANOW, &found); /* a line already gone refuses; nothing to keep then */
        close(fd);
    }
};

/* No echo, no line editing or signals, no translation of CR, NL or case, no
 * special characters, no flow control, the receiver on and modem lines
 * ignored; reads return what is there (the poll before each read waits). */
void make_raw(termios *t)
{
    cfmakeraw(t);
    t->c_iflag &= ~(IXOFF | IXANY | INPCK | IGNPAR);
    t->c_cflag &= ~CRTSCTS;
    t->c_cflag |= CLOCAL | CREAD;
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
}

const struct {
    DWORD baud;
    speed_t speed;
} kSpeeds[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},    {2400, B2400},
               {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600},
               {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

/* "COMn" or "\\.\COMn": the device named by TRAFVIEW_COMn, else /dev/ttyS(n-1). */
std::string device_of(const char *name)
{
    if (name[0] == '/')
        return name;
    if (strncmp(name, "\\\\.\\", 4) == 0)
        name += 4;
    if (strncasecmp(name, "COM", 3) != 0 || name[3] < '1' || name[3] > '9')
        return "";
    char *end = nullptr;
    long n = strtol(name + 3, &end, 10);
    if (*end != '\0' || n < 1 || n > 256)
        return "";
    char var[32];
    snprintf(var, sizeof var, "TRAFVIEW_COM%ld", n);
    const char *pointed = getenv(var);
    if (pointed != nullptr && pointed[0] != '\0')
        return pointed;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::shared_ptr<Port> port_of(HANDLE h)
{
    auto p = plat::handle_get_as<Port>(h);
    if (!p)
        SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

} // namespace

extern "C" HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    const std::string device = name != nullptr ? device_of(name) : "";
    if (device.empty() || disposition != OPEN_EXISTING) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
                     : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                         : O_RDONLY;
    /* Without O_NONBLOCK, opening a line with modem control and no carrier
     * waits for the carrier forever; CLOCAL is set before blocking again. */
    const int fd = open(device.c_str(), mode | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    termios raw;
    if (!isatty(fd) || tcgetattr(fd, &raw) != 0) {
        close(fd);
        SetLastError(ERROR_NOT_SUPPORTED); /* not a terminal device */
        return INVALID_HANDLE_VALUE;
    }
    auto p = std::make_shared<Port>();
    p->fd = fd;
    p->found = raw;
    make_raw(&raw);
    const int flags = fcntl(fd, F_GETFL);
    if (tcsetattr(fd, TCSANOW, &raw) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE; /* p closes the device and puts back what it found */
    }
    return plat::handle_insert(p);
}

extern "C" BOOL GetCommState(HANDLE h, LPDCB dcb)
{
    auto p = port_of(h);
    termios t;
    if (!p || dcb == nullptr || tcgetattr(p->fd, &t) != 0) {
        if (p)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const speed_t speed = cfgetospeed(&t);
    dcb->BaudRate = 0;
    for (auto &s : kSpeeds)
        if (s.speed == speed)
            dcb->BaudRate = s.baud;
    const tcflag_t size = t.c_cflag & CSIZE;
    dcb->ByteSize = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    if (!(t.c_cflag & PARENB))
        dcb->Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fFlags &= ~(DCB_FOUTXCTSFLOW | DCB_FOUTX | DCB_FINX);
    dcb->fFlags |= DCB_FBINARY;
    if (t.c_cflag & CRTSCTS)
        dcb->fFlags |= DCB_FOUTXCTSFLOW;
    if (t.c_iflag & IXON)
        dcb->fFlags |= DCB_FOUTX;
    if (t.c_iflag & IXOFF)
        dcb->fFlags |= DCB_FINX;
    return TRUE;
}

/* Applies speed, character size, parity, stop bits and the flow-control bits.
 * Refuses (FALSE, ERROR_INVALID_PARAMETER) a speed termios does not know, a
 * character size outside 5 to 8, a parity above 4 and one and a half stop
 * bits, and then changes nothing. */
extern "C" BOOL SetCommState(HANDLE h, LPDCB dcb)
{
    auto p = port_of(h);
    termios t;
    if (!p)
        return FALSE;
    speed_t speed = 0;
    bool known = false;
    for (auto &s : kSpeeds)
        if (dcb != nullptr && s.baud == dcb->BaudRate) {
            speed = s.speed;
            known = true;
        }
    if (!known || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        dcb->StopBits == ONE5STOPBITS || dcb->StopBits > TWOSTOPBITS || tcgetattr(p->fd, &t) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[dcb->ByteSize - 5];
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    if (dcb->Parity == ODDPARITY)
        t.c_cflag |= PARENB | PARODD;
    else if (dcb->Parity == EVENPARITY)
        t.c_cflag |= PARENB;
    else if (dcb->Parity == MARKPARITY)
        t.c_cflag |= PARENB | CMSPAR | PARODD;
    else if (dcb->Parity == SPACEPARITY)
        t.c_cflag |= PARENB | CMSPAR;
    if (dcb->StopBits == TWOSTOPBITS)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF);
    if (dcb->fFlags & DCB_FOUTXCTSFLOW)
        t.c_cflag |= CRTSCTS;
    if (dcb->fFlags & DCB_FOUTX)
        t.c_iflag |= IXON;
    if (dcb->fFlags & DCB_FINX)
        t.c_iflag |= IXOFF;
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts)
{
    auto p = port_of(h);
    if (!p || timeouts == nullptr)
        return FALSE;
    *timeouts = p->timeouts;
    return TRUE;
}

extern "C" BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts)
{
    auto p = port_of(h);
    if (!p || timeouts == nullptr)
        return FALSE;
    p->timeouts = *timeouts;
    return TRUE;
}

/* The kernel keeps its own queues: nothing to size. */
extern "C" BOOL SetupComm(HANDLE h, DWORD, DWORD) { return port_of(h) != nullptr; }

/* No event waits are served: the mask is accepted and has no effect. */
extern "C" BOOL SetCommMask(HANDLE h, DWORD) { return port_of(h) != nullptr; }

extern "C" BOOL PurgeComm(HANDLE h, DWORD flags)
{
    auto p = port_of(h);
    if (!p)
        return FALSE;
    const bool rx = flags & (PURGE_RXCLEAR | PURGE_RXABORT), tx = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
    if (rx || tx)
        tcflush(p->fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
    return TRUE;
}

extern "C" BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read_out, LPOVERLAPPED)
{
    if (read_out != nullptr)
        *read_out = 0;
    auto p = port_of(h);
    if (!p)
        return FALSE;
    if (count == 0)
        return TRUE;
    const COMMTIMEOUTS &t = p->timeouts;
    int wait = -1; /* zero everywhere: until the first byte */
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
        wait = 0;
    else if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0)
        wait = static_cast<int>(t.ReadTotalTimeoutMultiplier * count + t.ReadTotalTimeoutConstant);
    struct pollfd pfd = {p->fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&pfd, 1, wait);
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return TRUE; /* nothing arrived: 0 bytes */
    ssize_t n = ready > 0 ? read(p->fd, buffer, count) : -1;
    if (n < 0) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    if (read_out != nullptr)
        *read_out = static_cast<DWORD>(n);
    return TRUE;
}

extern "C" BOOL WriteFile(HANDLE h, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    if (written != nullptr)
        *written = 0;
    auto p = port_of(h);
    if (!p)
        return FALSE;
    DWORD done = 0;
    while (done < count) {
        ssize_t n = write(p->fd, static_cast<const char *>(data) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr)
        *written = done;
    return TRUE;
}

/* Writing straight to a file descriptor, for the writers of trafview and
 * trafcat that must not go through a stream's buffer (a log that takes back
 * a cut line, an output that nothing may wait behind). Header only: nothing
 * to link. */
#ifndef FD_WRITE_H
#define FD_WRITE_H

#include <errno.h>
#include <stddef.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

/* Writes all n bytes to fd, again after an interruption; false (errno says
 * why: a full disk, a closed pipe) when not every byte went. */
inline bool fd_write_all(int fd, const char *data, size_t n)
{
    for (size_t done = 0; done < n;) {
#ifdef _WIN32
        const int wrote = _write(fd, data + done, static_cast<unsigned>(n - done));
#else
        const ssize_t wrote = write(fd, data + done, n - done);
#endif
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

#endif

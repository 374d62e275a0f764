/* A pseudo-terminal pair standing in for a serial line: the code under test
 * opens the device end (path, or a COM name pointed at it through
 * TRAFVIEW_COMn), the test reads and writes the other end. On Windows (under
 * Wine) the two ends are COM6 and COM7, which tools/win32.sh points at a
 * pseudo-terminal pair that socat joins. */
#ifndef TESTS_PTY_PAIR_H
#define TESTS_PTY_PAIR_H

#include "wait_until.h"

#ifdef _WIN32
#include "win32.h"

#include <gtest/gtest.h>

#include <string>

class PtyPair {
public:
    PtyPair()
    {
        other_ = CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (other_ == INVALID_HANDLE_VALUE) {
            other_ = nullptr;
            return;
        }
        DCB line = {};
        line.DCBlength = sizeof line;
        GetCommState(other_, &line);
        line.BaudRate = 115200;
        line.ByteSize = 8;
        line.Parity = NOPARITY;
        line.StopBits = ONESTOPBIT;
        line.fBinary = TRUE;
        COMMTIMEOUTS at_once = {MAXDWORD, 0, 0, 0, 0};
        if (!SetCommState(other_, &line) || !SetCommTimeouts(other_, &at_once)) {
            CloseHandle(other_);
            other_ = nullptr;
            return;
        }
        PurgeComm(other_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    ~PtyPair()
    {
        if (other_ != nullptr)
            CloseHandle(other_);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return other_ != nullptr; }
    /* COM6 is the device end already; no other name is. */
    void point(int n) const { EXPECT_EQ(n, 6) << "tools/win32.sh points COM6 at the device end"; }
    bool send(const std::string &data) const
    {
        DWORD n = 0;
        return WriteFile(other_, data.data(), static_cast<DWORD>(data.size()), &n, nullptr) && n == data.size();
    }
    /* What arrives at this end until want bytes are there or ms pass. */
    std::string receive(size_t want, int ms = 10000) const
    {
        std::string got;
        wait_until(
            [&] {
                char buf[4096];
                DWORD n = 0;
                while (ReadFile(other_, buf, sizeof buf, &n, nullptr) && n > 0)
                    got.append(buf, n);
                return got.size() >= want;
            },
            ms);
        return got;
    }

private:
    HANDLE other_ = nullptr;
};
#else

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

class PtyPair {
public:
    /* The pair keeps a descriptor of the device end, so the line stays up
     * while the code under test closes and reopens its own; hang_up closes
     * both of the pair's ends, as a serial port pulled out. */
    PtyPair()
    {
        int device = -1;
        char name[128];
        /* The device end is left as the kernel makes it (cooked: echo, line
         * editing, CR/NL mapping), as a freshly plugged adapter arrives; the
         * code under test has to make the line raw itself. */
        if (openpty(&other_, &device, name, nullptr, nullptr) != 0)
            return;
        /* the test's programs open the line by its name: no copy of either
         * end leaks into them, so hang_up really takes the line away */
        fcntl(other_, F_SETFD, FD_CLOEXEC);
        fcntl(device, F_SETFD, FD_CLOEXEC);
        keep_ = device;
        path_ = name;
    }
    ~PtyPair()
    {
        hang_up();
        if (keep_ >= 0)
            close(keep_);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return other_ >= 0; }
    const std::string &path() const { return path_; }
    int other() const { return other_; }
    /* the device end this pair keeps open (for tcgetattr) */
    int device() const { return keep_; }

    /* Points COMn at the device end for the code under test. */
    void point(int n) const
    {
        char var[32];
        snprintf(var, sizeof var, "TRAFVIEW_COM%d", n);
        setenv(var, path_.c_str(), 1);
    }

    bool send(const std::string &data) const
    {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = write(other_, data.data() + done, data.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    /* Everything that arrived at this end so far, without waiting. */
    std::string drain() const { return receive(SIZE_MAX, 0); }

    /* What arrives at this end until want bytes are there or ms pass. */
    std::string receive(size_t want, int ms = 10000) const
    {
        std::string got;
        wait_until(
            [&] {
                struct pollfd p = {other_, POLLIN, 0};
                char buf[4096];
                while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
                    ssize_t n = read(other_, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    got.append(buf, static_cast<size_t>(n));
                }
                return got.size() >= want;
            },
            ms);
        return got;
    }

    /* Closes this end and the kept device end: the line is gone. */
    void hang_up()
    {
        if (other_ >= 0)
            close(other_);
        other_ = -1;
        if (keep_ >= 0)
            close(keep_);
        keep_ = -1;
    }

private:
    int other_ = -1;
    int keep_ = -1;
    std::string path_;
};
#endif

#endif

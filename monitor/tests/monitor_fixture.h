/* The monitor driven headless through its own callbacks (as the host calls
 * them) and its real controls: the fixture the monitor's test files share. */
#ifndef MONITOR_FIXTURE_H
#define MONITOR_FIXTURE_H

#include "monitor_host.h"
#include "net_support.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

/* A TCP client of the test's own on 127.0.0.1:port. */
inline SOCKET connect_to(u_short port)
{
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    EXPECT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    return c;
}

/* What c receives, up to want bytes (or until it closes), while this (the
 * window) thread keeps serving the channel's rows: a channel thread waits
 * for its row before it echoes. */
inline std::string receive(SOCKET c, size_t want)
{
    std::string got;
    char buf[4096];
    pump_until([&] {
        while (wait_ready(c, false, 0) == 1) {
            int n = recv(c, buf, static_cast<int>(sizeof buf), 0);
            if (n <= 0)
                return true;
            got.append(buf, static_cast<size_t>(n));
        }
        return got.size() >= want;
    });
    return got;
}

/* Only Win32 calls and the monitor's own: the fixture runs on Windows too. */
class Monitor : public testing::Test {
protected:
    void SetUp() override
    {
        if (getenv("QT_QPA_PLATFORM") == nullptr) /* the Linux window layer: headless */
            test_setenv("QT_QPA_PLATFORM", "offscreen");
        ASSERT_TRUE(host_.start());
    }
    void TearDown() override { host_.stop(); }
    HWND hwnd(Row row) { return host_.hwnd(row); }
    void type(Row row, const char *text) { host_.type(row, text); }
    void press(Row row) { host_.press(row); }
    std::string text(Row row)
    {
        char buf[256] = "";
        GetWindowTextA(hwnd(row), buf, sizeof buf);
        return buf;
    }
    int rows() { return state_.controls[ROW_LOG].w->ops->lv_count(state_.controls[ROW_LOG].w); }
    std::string cell(int row, int column)
    {
        char buf[2048] = "";
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(hwnd(ROW_LOG), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return buf;
    }
    /* The first log row holding part, or "" (pumping meanwhile: rows from
     * the channel's threads are handled by this, the window thread). */
    std::string wait_row(const std::string &part)
    {
        std::string found;
        pump_until([&] {
            for (int i = 0; i < rows(); i++)
                if (cell(i, 1).find(part) != std::string::npos) {
                    found = cell(i, 1);
                    return true;
                }
            return false;
        });
        return found;
    }
    void select(Row row, const char *item) { host_.select(row, item); }
    /* "ASCII" or "HEX", chosen as the user does */
    void set_mode(const char *item)
    {
        select(ROW_MODE, item);
        SendMessageA(hwnd(ROW_MODE), WM_COMMAND, MAKEWPARAM(0, 1), 0); /* what the drop-down list sends */
    }
    /* A UDP unicast server opened on a loopback port the kernel picked. */
    u_short open_udp_server()
    {
        HeldUdpPort own;
        type(ROW_PORT, own.text().c_str());
        select(ROW_PROTOCOL, "UDP");
        own.release();
        press(ROW_SOCKET_OPEN);
        return own.port();
    }
    /* A TCP server opened on port, and a client of the test's own that it
     * has taken as its first client (INVALID_SOCKET when it did not). */
    SOCKET open_tcp_server_with_client(const ReservedTcpPort &port)
    {
        type(ROW_PORT, port.text().c_str());
        press(ROW_SOCKET_OPEN);
        SOCKET c = connect_to(port.port());
        const bool taken =
            pump_until([&] { return __atomic_load_n(&state_.socket.clients[0], __ATOMIC_ACQUIRE) != 0; });
        EXPECT_TRUE(taken) << "the server took its client";
        return taken ? c : INVALID_SOCKET;
    }
    int lamp(Row row)
    {
        xled *l = state_.controls[row].led;
        for (int i = 0; i < XLED_LOOKS; i++)
            if (l->current == l->icons[i])
                return i;
        return -1;
    }

    MonitorHost host_;
    MonitorState &state_ = host_.state;
    HWND &main_ = host_.main;
};

#endif

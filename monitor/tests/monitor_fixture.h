/* The monitor driven headless through its own callbacks (as the host calls
 * them) and its real controls: the fixture the monitor's test files share. */
#ifndef MONITOR_FIXTURE_H
#define MONITOR_FIXTURE_H

#include "monitor.h"
#include "net_support.h"
#include "ui_support.h"
#include "xbind.h"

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

class Monitor : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        struct {
            OnInitFx_fn init;
        } host;
        const x_slot exports[] = {X_SLOT_AS(&host, init, OnInitFx)};
        ASSERT_EQ(x_bind_library(&hostrig_, "hostrig.dll", exports, X_COUNT(exports), X_BIND_ALL), 0);
        ASSERT_EQ(host.init(&table_), 0);
        register_class("monitor test main", DefWindowProcA);
        main_ = CreateWindowExA(0, "monitor test main", "", WS_OVERLAPPED, 0, 0, 640, 500, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        const LONG_PTR app = reinterpret_cast<LONG_PTR>(&state_), table = reinterpret_cast<LONG_PTR>(&table_);
        const LONG_PTR inst = reinterpret_cast<LONG_PTR>(GetModuleHandleA(nullptr));
        kMonitorCallbacks.on_init(app, table, 0, 0, 0);
        kMonitorCallbacks.on_register(app, table, inst, 0, 0);
        kMonitorCallbacks.on_create(app, table, inst, reinterpret_cast<LONG_PTR>(main_), 0);
        kMonitorCallbacks.on_ready(app, table, inst, reinterpret_cast<LONG_PTR>(main_), 0);
    }
    void TearDown() override
    {
        if (state_.socket.channel != nullptr)
            socket_close(&state_);
        if (main_ != nullptr)
            DestroyWindow(main_);
        pump_for(10);
        if (state_.panel != nullptr)
            table_.delete_xwidget(&state_.panel);
        g_monitor = nullptr;
        if (hostrig_ != nullptr)
            FreeLibrary(hostrig_);
    }
    HWND hwnd(Row row) { return state_.controls[row].w->hwnd; }
    void type(Row row, const char *text) { SetWindowTextA(hwnd(row), text); }
    void press(Row row) { SendMessageA(hwnd(row), WM_LBUTTONDOWN, MK_LBUTTON, 0); }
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
    void select(Row row, const char *item) { state_.controls[row].w->ops->cb_select_text(state_.controls[row].w, item); }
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
    int lamp(Row row)
    {
        xled *l = state_.controls[row].led;
        for (int i = 0; i < XLED_LOOKS; i++)
            if (l->current == l->icons[i])
                return i;
        return -1;
    }

    HMODULE hostrig_ = nullptr;
    HostFunctionTable table_ = {};
    MonitorState state_ = {};
    HWND main_ = nullptr;
};

#endif

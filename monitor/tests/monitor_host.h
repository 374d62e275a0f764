/* trafview's own code driven as the host drives it (hostrig's table, the
 * monitor's callbacks, a main window of the caller's) on the calling thread,
 * which then pumps its messages: shared by the monitor's tests and
 * bench/monitor_bench. */
#ifndef MONITOR_HOST_H
#define MONITOR_HOST_H

#include "monitor.h"
#include "pump.h"
#include "xbind.h"

#include <stdio.h>

struct MonitorHost {
    HMODULE hostrig = nullptr;
    HostFunctionTable table = {};
    MonitorState state = {};
    HWND main = nullptr;

    /* False, with the reason on standard error, when hostrig or the window
     * is missing. */
    bool start()
    {
        struct {
            OnInitFx_fn init;
        } host;
        const x_slot exports[] = {X_SLOT_AS(&host, init, OnInitFx)};
        if (x_bind_library(&hostrig, "hostrig.dll", exports, X_COUNT(exports), X_BIND_ALL) != 0 ||
            host.init(&table) != 0) {
            fprintf(stderr, "monitor host: hostrig.dll or its OnInitFx is missing\n");
            return false;
        }
        register_class("monitor host main", DefWindowProcA);
        main = CreateWindowExA(0, "monitor host main", "", WS_OVERLAPPED, 0, 0, 640, 500, nullptr, nullptr, nullptr,
                               nullptr);
        if (main == nullptr) {
            fprintf(stderr, "monitor host: no main window\n");
            return false;
        }
        const LONG_PTR app = reinterpret_cast<LONG_PTR>(&state), tab = reinterpret_cast<LONG_PTR>(&table);
        const LONG_PTR inst = reinterpret_cast<LONG_PTR>(GetModuleHandleA(nullptr));
        kMonitorCallbacks.on_init(app, tab, 0, 0, 0);
        kMonitorCallbacks.on_register(app, tab, inst, 0, 0);
        kMonitorCallbacks.on_create(app, tab, inst, reinterpret_cast<LONG_PTR>(main), 0);
        kMonitorCallbacks.on_ready(app, tab, inst, reinterpret_cast<LONG_PTR>(main), 0);
        return true;
    }

    /* Closes what is open, the window with it, and lets hostrig go. */
    void stop()
    {
        if (state.socket.channel)
            socket_close(&state);
        if (main != nullptr)
            DestroyWindow(main);
        main = nullptr;
        pump_for(10);
        if (state.panel != nullptr)
            table.delete_xwidget(&state.panel);
        g_monitor = nullptr;
        if (hostrig != nullptr)
            FreeLibrary(hostrig);
        hostrig = nullptr;
    }

    HWND hwnd(Row row) const { return state.controls[row].w->hwnd; }
    void type(Row row, const char *text) const { SetWindowTextA(hwnd(row), text); }
    void press(Row row) const { SendMessageA(hwnd(row), WM_LBUTTONDOWN, MK_LBUTTON, 0); }
    void select(Row row, const char *item) const
    {
        state.controls[row].w->ops->cb_select_text(state.controls[row].w, item);
    }
};

#endif

/* The log list's rows and the lamps.
 *
 * A row from the window thread is appended at once. A row from a channel's
 * thread is queued and the window thread is asked, by one posted message per
 * batch, to apply what has gathered: the worker never waits for the window.
 * A batch is applied as the rows would be one by one (numbered, the list
 * cleared after 1024 and started again from 1), but only the rows that stay
 * in the list are laid out. The queue holds at most MON_MAX_PENDING rows; rows
 * beyond are counted and a row of their own says how many were dropped.
 *
 * A lamp has a resting look (closed, requested, open) and shows busy while
 * rows of its channel are being logged: from a batch's rows until 100 ms
 * after the last of them (a window timer puts the resting look back). */
#include "monitor.h"
#include "row_text.h"

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const int kListRows = 1024;
const UINT_PTR kLampTimer = 1;
const DWORD kBusyMs = 100;
const Row kLamps[] = {ROW_SOCKET_LAMP, ROW_PACKET_LAMP, ROW_SHM_LAMP, ROW_SERIAL_LAMP};

bool on_window_thread() { return g_monitor->window_thread == GetCurrentThreadId(); }

void show_lamp(Row lamp, int look)
{
    xled *l = g_monitor->controls[lamp].led;
    if (l != nullptr)
        l->ops->set_state(l, look, draw_lamp);
}

/* Window thread: appends rows in order, laying out only those that stay. */
void apply_rows(const std::vector<PendingRow> &rows)
{
    MonitorState *m = g_monitor;
    if (rows.empty())
        return;
    xwidget *log = m->controls[ROW_LOG].w;
    int count = log->ops->lv_count(log);
    size_t keep_from = 0;
    bool clear = false;
    std::vector<LoggedRow> logged; /* every row with the number the list gives it, for the log file */
    for (size_t i = 0, c = static_cast<size_t>(count); i < rows.size(); i++, c++) {
        if (c >= kListRows) {
            c = 0;
            keep_from = i;
            clear = true;
        }
        if (m->log.file.is_open())
            logged.push_back(LoggedRow{rows[i].micros, static_cast<int>(c + 1), rows[i].text});
    }
    m->log.file.add(std::move(logged));
    if (clear) {
        log->ops->lv_delete_all(log);
        count = 0;
    }
    for (size_t i = keep_from; i < rows.size(); i++, count++) {
        char number[16];
        snprintf(number, sizeof number, "%d", count + 1);
        log->ops->lv_set_item(log, count, 0, number);
        if (m->choices.show_times) /* hh:mm:ss.mmm of the local time */
            log->ops->lv_set_item(log, count, 1,
                                  (iso_local_time(rows[i].micros).substr(11, 12) + " " + rows[i].text).c_str());
        else
            log->ops->lv_set_item(log, count, 1, rows[i].text.c_str());
    }
    log->ops->lv_select(log, count - 1);
    m->log.applied += rows.size();
    bool busy = false;
    const DWORD now = GetTickCount();
    for (const PendingRow &r : rows) {
        if (r.lamp < 0)
            continue;
        LampState &l = m->lamps[r.lamp];
        if (!l.busy)
            show_lamp(static_cast<Row>(r.lamp), LAMP_BUSY);
        l.busy = busy = true;
        l.last_row = now;
    }
    if (busy)
        SetTimer(m->panel->hwnd, kLampTimer, kBusyMs, nullptr);
    if (m->lamps[ROW_PACKET_LAMP].busy)
        packet_check_dump(m);
}

} // namespace

void flush_log()
{
    LogPath &p = g_monitor->log;
    std::vector<PendingRow> rows;
    uint64_t dropped;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        rows.swap(p.pending);
        p.flush_posted = false;
        dropped = p.dropped;
        p.dropped = 0;
    }
    if (dropped > 0) {
        p.dropped_total += dropped;
        p.requested.fetch_add(1, std::memory_order_relaxed); /* the row that says so */
        char text[96];
        snprintf(text, sizeof text, "%20s : %llu rows dropped: the window fell behind", "Log",
                 static_cast<unsigned long long>(dropped));
        rows.push_back(PendingRow{text, -1, now_micros()});
    }
    apply_rows(rows);
}

void append_row(int lamp, std::string text)
{
    MonitorState *m = g_monitor;
    m->log.requested.fetch_add(1, std::memory_order_relaxed);
    if (on_window_thread()) {
        flush_log(); /* what the channels queued comes first */
        apply_rows(std::vector<PendingRow>(1, PendingRow{std::move(text), lamp, now_micros()}));
        return;
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(m->log.lock);
        if (m->log.pending.size() >= MON_MAX_PENDING)
            m->log.dropped++;
        else
            m->log.pending.push_back(PendingRow{std::move(text), lamp, now_micros()});
        post = !m->log.flush_posted;
        m->log.flush_posted = true;
    }
    if (post)
        PostMessageA(m->panel->hwnd, MON_FLUSH_LOG, 0, 0);
}

void append_log(const char *text) { append_row(-1, text); }

void log_file_failed(const std::string &why)
{
    fprintf(stderr, "trafview: %s\n", why.c_str());
    if (g_monitor != nullptr && g_monitor->panel != nullptr)
        log_row("Log", why); /* queued for the window: the list and the channels go on */
}

void channel_row(int lamp, const char *tag, const std::string &rest) { append_row(lamp, row_line(tag, rest)); }

void log_row(const char *tag, const std::string &rest) { channel_row(-1, tag, rest); }

void set_lamp(Row lamp, int look)
{
    if (!on_window_thread()) {
        PostMessageA(g_monitor->panel->hwnd, MON_SET_LAMP, static_cast<WPARAM>(lamp), look);
        return;
    }
    LampState &l = g_monitor->lamps[lamp];
    l.rest = look;
    if (look == LAMP_CLOSED)
        l.busy = false; /* a closed channel logs nothing more */
    if (!l.busy)
        show_lamp(lamp, look);
}

void lamp_timer()
{
    MonitorState *m = g_monitor;
    const DWORD now = GetTickCount();
    bool busy = false;
    for (Row r : kLamps) {
        LampState &l = m->lamps[r];
        if (l.busy && now - l.last_row >= kBusyMs) {
            l.busy = false;
            show_lamp(r, l.rest);
        }
        busy = busy || l.busy;
    }
    if (!busy)
        KillTimer(m->panel->hwnd, kLampTimer);
}

int draw_lamp(UINT id, DRAWITEMSTRUCT *item)
{
    for (Row r : kLamps) {
        xled *l = g_monitor != nullptr ? g_monitor->controls[r].led : nullptr;
        if (l != nullptr && l->id == static_cast<int32_t>(id))
            l->ops->draw(l, item);
    }
    return 0;
}

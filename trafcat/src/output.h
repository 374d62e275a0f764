/* trafcat's events on standard output, one line each: the monitor's rows,
 * with --hex, --time or --json; from any thread, whole lines only. */
#ifndef TRAFCAT_OUTPUT_H
#define TRAFCAT_OUTPUT_H

#include <stdio.h>

#include <condition_variable>
#include <mutex>
#include <string>

struct OutputFormat {
    bool hex = false;  /* data as hex pairs */
    bool time = false; /* an ISO 8601 local time in front */
    bool json = false; /* one JSON object a line */
};

/* One event: what a channel reported. */
struct Event {
    Event(const char *channel_name, const char *event_tag) : channel(channel_name), tag(event_tag) {}
    /* "OnConnStatus": the peer, its port and the code, also as the row's text. */
    static Event status_of(const char *channel_name, const char *ip, int port, int code)
    {
        Event e(channel_name, "OnConnStatus");
        e.peer = ip;
        e.port = port;
        e.status = code;
        e.has_status = true;
        e.text = std::string(ip) + " " + std::to_string(port) + " " + std::to_string(code);
        return e;
    }
    const char *channel;        /* "socket", "serial", "capture", "shm", "http" */
    const char *tag;            /* "OnRecv", "OnRecvFrom", "OnConnStatus", "OnRead", ... */
    const void *data = nullptr; /* the bytes it carried, if any */
    int length = 0;
    const char *peer = nullptr;  /* peer address, if any */
    int port = -1;               /* peer port, -1 for none */
    bool row_names_peer = false; /* the row shows them before the data, as "OnRecvFrom" does */
    bool always_hex = false;     /* the row shows the data as hex whatever --hex says */
    int index = -1;              /* a shared-memory index, -1 for none */
    int status = 0;
    bool has_status = false;
    std::string text; /* a row's text when it carries no data (OnConnStatus's own) */
};

class Output {
public:
    Output(FILE *out, OutputFormat format) : out_(out), format_(format) {}
    /* Writes the event's line; data events count towards wait_data's n. */
    void event(const Event &e);
    /* Waits until n data events were written (n <= 0: never), stop() is
     * called, or idle_ms pass without an event (<= 0: no limit). True when
     * n came. */
    bool wait(long n, long idle_ms);
    void stop();
    long data_events();

private:
    FILE *out_;
    OutputFormat format_;
    std::mutex lock_; /* guards the three below and the stream's lines */
    std::condition_variable changed_;
    long data_events_ = 0;
    long events_ = 0;
    bool stopped_ = false;
};

/* "2026-12-13T09:41:07.123456+01:00", now. */
std::string iso_now();

#endif

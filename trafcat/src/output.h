/* trafcat's events on standard output, one line each: the monitor's rows,
 * with --hex, --time or --json; from any thread, whole lines only. */
#ifndef TRAFCAT_OUTPUT_H
#define TRAFCAT_OUTPUT_H

#include <stdio.h>

#include <atomic>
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

/* Writes the events' lines to a stream on a thread of its own, so that a
 * stream that blocks (a paused pager, a stalled link) never holds up a
 * channel or the end of the run. A write that fails ends the run: a reader
 * that closed the pipe quietly, any other failure (a full disk) with the
 * reason and exit code 1. */
class Output {
public:
    /* count: the run ends after that many data events (0: no limit). */
    Output(FILE *out, OutputFormat format, long count = 0);
    /* Queues the event's line; data events count towards the count, and
     * those past it are left out. Waits while a megabyte of lines is queued
     * (dropping the line once the run is to end). Any thread. */
    void event(const Event &e);
    /* Milliseconds since the last event (or since the output was made). */
    long quiet_ms() const;
    /* Waits until every queued line is written or the stream failed; after
     * a signal at most a second, so a stream that takes nothing cannot hold
     * the end of the run. */
    void drain();

private:
    void write_lines(); /* the writer thread */
    FILE *out_;
    OutputFormat format_;
    long count_;
    std::mutex lock_; /* guards the queue and the fields below */
    std::condition_variable changed_;
    std::string queue_;
    bool writing_ = false; /* the writer has lines in hand */
    bool failed_ = false;  /* the stream takes nothing more */
    long data_events_ = 0;
    std::atomic<long long> last_event_ms_;
};

/* "2026-12-13T09:41:07.123456+01:00", now. */
std::string iso_now();

#endif

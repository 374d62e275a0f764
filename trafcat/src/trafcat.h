/* trafcat's parts: the options every channel shares, the input that feeds
 * a channel, and each channel's run. */
#ifndef TRAFCAT_H
#define TRAFCAT_H

#include "output.h"

#include <functional>
#include <string>

/* What every data channel takes besides its own arguments. */
struct Common {
    OutputFormat format;
    std::string eol = "lf"; /* lf, crlf, cr, none: after each line of standard input */
    bool hex_in = false;    /* standard input and --send as hex pairs */
    std::string send;       /* sent --repeat times instead of reading standard input */
    long repeat = 1;
    long interval_ms = 0;
    bool echo = false;
    long count = 0;     /* end after this many data events; 0: no limit */
    double timeout = 0; /* end after this many seconds without an event; 0: no limit */
    bool has_send = false;
};

/* The bytes a line of input or --send sends: its text (with the line end for
 * input lines) or its hex pairs. False, with the reason, for bad hex. */
bool input_bytes(const std::string &text, bool line, const Common &c, std::string *out, std::string *why);

/* Feeds send() from --send (repeat, interval) or from standard input's lines,
 * on a thread of its own; when the input ends without --count or --timeout
 * the run ends (out.stop()). A line that cannot be sent is said on standard
 * error. */
void start_input(const Common &c, Output *out, std::function<void(const std::string &)> send);

/* Waits for the end of the run: --count data events, --timeout seconds of
 * quiet, the end of the input, SIGINT or SIGTERM. Nothing is sent after it
 * returns (a send under way is waited for), so the channel may close. */
void wait_for_end(const Common &c, Output *out);

/* The user's stop (stop.cpp): take_stop_signals before any thread starts,
 * watch_stop_signals to have out stopped by it. */
void take_stop_signals();
void watch_stop_signals(Output *out);

/* The channels: 0 done, 1 the channel could not be opened or failed (said on
 * standard error). Arguments are checked by the caller. */
int run_socket(const Common &c, const std::string &role, const std::string &proto, const std::string &host, int port,
               const std::string &cast);
int run_serial(const Common &c, const std::string &port, int baud, int bits, int stop, int parity);

struct ShmCommand {
    int key = 0;
    int count = 10240;
    char type = 'B';   /* 'b' bit, 'B' byte, 'w' word, 'N' int */
    int index = 0;     /* --read and --write */
    int elements = 1;  /* --read */
    std::string value; /* --write */
    std::string dump_file;
    enum { READ, WRITE, DUMP, WATCH } what = READ;
};
int run_shm(const Common &c, const ShmCommand &s);

/* 2 for a filter libpcap rejects. */
int run_capture(const Common &c, const std::string &mac, const std::string &pcap, const std::string &filter);

/* method "get" or "post" (with data); JPEG parts saved in mime_dir when it
 * is given. */
int run_http(const Common &c, const std::string &method, const std::string &url, const std::string &data,
             const std::string &mime_dir);

int run_nic(const OutputFormat &f);
int run_adapters(const OutputFormat &f);

#endif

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
    std::string eol; /* lf, crlf, cr, none: standard input line by line, each line ending as this; "": as it comes */
    bool hex_in = false; /* standard input (line by line) and --send as hex pairs */
    std::string send;    /* sent --repeat times instead of reading standard input */
    long repeat = 1;
    long interval_ms = 0;
    bool echo = false;
    long count = 0;            /* end after this many data events; 0: no limit */
    double timeout = 0;        /* end after this many seconds without an event; 0: no limit */
    double linger_seconds = 1; /* a client: end this many quiet seconds after the input is done */
    bool lingers = false;      /* set by the run: a client, whose run ends after its input and linger */
    bool has_send = false;
};

/* The bytes a line of input or --send sends: its text (with --eol's ending
 * for input lines) or its hex pairs. False, with the reason, for bad hex. */
bool input_bytes(const std::string &text, bool line, const Common &c, std::string *out, std::string *why);

/* Feeds send() on a thread of its own: --send (repeat, interval), else
 * standard input, byte for byte in the chunks it arrives in (at most 65,507
 * bytes, one datagram), or line by line with --eol or --hex-in. A bad hex
 * line is said on standard error and makes the exit code 1; send() says
 * the same of what the channel refuses. */
void start_input(const Common &c, std::function<void(const std::string &)> send);

/* Waits for the end of the run (stop.h): a signal, --count, the channel gone
 * or failed, --timeout seconds without an event, or for a client (lingers)
 * --linger quiet seconds after its input is done. watch, when given, looks
 * at the channel at least five times a second (and may end the run).
 * Nothing is sent after it returns (a send under way is waited for), so the
 * channel may close. */
void wait_for_end(const Common &c, Output *out, const std::function<void()> &watch = nullptr);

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

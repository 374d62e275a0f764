/* What trafcat sends, and when it ends. */
#include "stop.h"
#include "trafcat.h"

#include "row_text.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <io.h>
#define read _read
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

/* A send never overlaps the channel's Close: the input's thread sends under
 * the lock, and stop_input takes it before the run closes the channel. */
std::mutex send_lock;
bool input_stopped = false; /* guarded by send_lock */

/* When the input was done (ms on the steady clock), 0 while it goes on. */
std::atomic<long long> input_done_at{0};

/* The largest chunk of standard input sent at once: the largest UDP payload,
 * so that a chunk always fits one datagram. */
const size_t kChunk = 65507;

long long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int digit_pair(const char *two) { return static_cast<int>(strtol(std::string(two, 2).c_str(), nullptr, 16)); }

const char *ending(const std::string &eol)
{
    return eol == "crlf" ? "\r\n" : eol == "cr" ? "\r" : eol == "lf" ? "\n" : "";
}

/* Standard input line by line (--eol, --hex-in): each line's own ending (LF
 * or CR LF) replaced by --eol's; a last line without an ending goes out as
 * it is. */
template <typename Send> void send_lines(const Common &c, Send send)
{
    std::string pending, bytes, why;
    char chunk[4096];
    for (;;) {
        const int n = static_cast<int>(read(0, chunk, sizeof chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            pending.append(chunk, static_cast<size_t>(n));
        size_t at = 0;
        for (size_t nl; (nl = pending.find('\n', at)) != std::string::npos; at = nl + 1) {
            std::string line = pending.substr(at, nl - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (input_bytes(line, true, c, &bytes, &why))
                send(bytes);
            else
                run_fail(why + ": line not sent", false);
        }
        pending.erase(0, at);
        if (n <= 0)
            break;
    }
    if (pending.empty())
        return;
    const bool line = false; /* no ending of its own: none added */
    if (input_bytes(pending, line, c, &bytes, &why))
        send(bytes);
    else
        run_fail(why + ": line not sent", false);
}

/* Standard input byte for byte, in the chunks it arrives in. */
template <typename Send> void send_chunks(Send send)
{
    std::string chunk(kChunk, '\0');
    for (;;) {
        const int n = static_cast<int>(read(0, &chunk[0], kChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        send(chunk.substr(0, static_cast<size_t>(n)));
    }
}

void stop_input()
{
    std::lock_guard<std::mutex> hold(send_lock);
    input_stopped = true;
}

} // namespace

bool input_bytes(const std::string &text, bool line, const Common &c, std::string *out, std::string *why)
{
    if (c.hex_in) {
        out->assign(text.size() / 2 + 1, '\0');
        std::string bad;
        const int n = row_hex_bytes(text.c_str(), &(*out)[0], &bad, digit_pair);
        if (n < 0) {
            *why = "bad hex group \"" + bad + "\"";
            return false;
        }
        out->resize(static_cast<size_t>(n));
        return true;
    }
    *out = text;
    if (line)
        *out += ending(c.eol);
    return true;
}

void start_input(const Common &c, std::function<void(const std::string &)> send)
{
    std::thread feeder([c, raw_send = std::move(send)] {
        auto send = [&raw_send](const std::string &bytes) {
            std::lock_guard<std::mutex> hold(send_lock);
            if (!input_stopped && !bytes.empty())
                raw_send(bytes);
        };
        if (c.has_send) {
            std::string bytes, why;
            input_bytes(c.send, false, c, &bytes, &why); /* checked before the channel opened */
            for (long i = 0; i < c.repeat && !run_stopped(); i++) {
                send(bytes);
                if (c.interval_ms > 0 && i + 1 < c.repeat && run_wait(c.interval_ms))
                    break;
            }
        } else if (!c.eol.empty() || c.hex_in) {
            send_lines(c, send);
        } else {
            send_chunks(send);
        }
        input_done_at = now_ms();
        run_poke(); /* a client's linger starts now */
    });
    feeder.detach(); /* a read of standard input cannot be called off; the process ends it */
}

void wait_for_end(const Common &c, Output *out, const std::function<void()> &watch)
{
    const long timeout_ms = c.timeout > 0 ? static_cast<long>(c.timeout * 1000) : 0;
    const long linger_ms = static_cast<long>(c.linger_seconds * 1000);
    for (;;) {
        const unsigned seen = run_pokes(); /* before the looks below: a poke after them ends the wait */
        long wait_ms = -1;                 /* until the stop path says */
        const long quiet = out->quiet_ms();
        if (timeout_ms > 0) {
            if (quiet >= timeout_ms)
                break;
            wait_ms = timeout_ms - quiet;
        }
        const long long done_at = input_done_at.load();
        if (c.lingers && done_at != 0) {
            const long since = static_cast<long>(now_ms() - done_at);
            const long still = since < quiet ? since : quiet; /* quiet since the input's end */
            if (still >= linger_ms)
                break;
            wait_ms = wait_ms < 0 || linger_ms - still < wait_ms ? linger_ms - still : wait_ms;
        }
        if (watch)
            wait_ms = wait_ms < 0 || wait_ms > 200 ? 200 : wait_ms;
        if (run_wait_since(wait_ms, seen))
            break;
        if (watch)
            watch();
    }
    run_stop();
    stop_input();
}

/* What trafcat sends, and when it ends. */
#include "trafcat.h"
#include "row_text.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

/* A send never overlaps the channel's Close: the input's thread sends under
 * the lock, and stop_input takes it before the run closes the channel. */
std::mutex send_lock;
bool input_stopped = false; /* guarded by send_lock */

int digit_pair(const char *two) { return static_cast<int>(strtol(std::string(two, 2).c_str(), nullptr, 16)); }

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
        *out += c.eol == "crlf" ? "\r\n" : c.eol == "cr" ? "\r" : c.eol == "lf" ? "\n" : "";
    return true;
}

void start_input(const Common &c, Output *out, std::function<void(const std::string &)> send)
{
    const bool ends_run = c.count == 0 && c.timeout == 0;
    std::thread feeder([c, out, raw_send = std::move(send), ends_run] {
        auto send = [&raw_send](const std::string &bytes) {
            std::lock_guard<std::mutex> hold(send_lock);
            if (!input_stopped)
                raw_send(bytes);
        };
        std::string bytes, why;
        if (c.has_send) {
            input_bytes(c.send, false, c, &bytes, &why); /* checked before the channel opened */
            for (long i = 0; i < c.repeat; i++) {
                send(bytes);
                if (c.interval_ms > 0 && i + 1 < c.repeat)
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.interval_ms));
            }
        } else {
            for (std::string line; std::getline(std::cin, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (input_bytes(line, true, c, &bytes, &why))
                    send(bytes);
                else
                    fprintf(stderr, "trafcat: %s: line not sent\n", why.c_str());
            }
        }
        if (ends_run)
            out->stop();
    });
    feeder.detach(); /* a read of standard input cannot be called off; the process ends it */
}

namespace {
void stop_input()
{
    std::lock_guard<std::mutex> hold(send_lock);
    input_stopped = true;
}
} // namespace

void wait_for_end(const Common &c, Output *out)
{
    watch_stop_signals(out);
    out->wait(c.count, c.timeout > 0 ? static_cast<long>(c.timeout * 1000) : 0);
    stop_input();
}

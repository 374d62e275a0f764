/*
 * Turns each Event into one line of text, either the monitor's row or a JSON object, and passes it
 * to a detached writer thread through one string queue. event() formats the line without the lock
 * and then appends it under lock_. write_lines() takes the whole queue at once and writes it with
 * the lock released. A failed write sets failed_, which makes event() and drain() return at once
 * and ends the run.
 */
#include "output.h"

#include "stop.h"

#include "fd_write.h"

#include "row_text.h"

#include <nlohmann/json.hpp>

#include <sys/time.h>
#include <time.h>

#include <errno.h>
#include <string.h>

#include <chrono>
#include <thread>

std::string iso_now()
{
    timeval now;
    gettimeofday(&now, nullptr);
    struct tm t;
    localtime_r(&now.tv_sec, &t);
    char day[32], zone[8];
    strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S", &t);
    strftime(zone, sizeof zone, "%z", &t); /* +0100 */
    char out[64];
    // strftime's "%z" gives "+0100", printed here as its first three characters, a colon and the
    // rest, "+01:00"; microseconds are zero-padded to six digits.
    snprintf(out, sizeof out, "%s.%06ld%.3s:%.2s", day, static_cast<long>(now.tv_usec), zone, zone + 3);
    return out;
}

namespace {

long long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const size_t kQueueLimit = 1 << 20;

std::string line_of(const Event &e, const OutputFormat &format)
{
    std::string line;
    if (format.json) {
        nlohmann::json j;
        j["time"] = iso_now();
        j["channel"] = e.channel;
        j["event"] = e.tag;
        if (e.peer != nullptr)
            j["address"] = e.peer;
        if (e.port >= 0)
            j["port"] = e.port;
        if (e.has_status)
            j["status"] = e.status;
        if (e.index >= 0)
            j["index"] = e.index;
        // Drops every space from row_hex's text and lowers each character at or above 'A', so data
        // is one unbroken lowercase string.
        if (e.data != nullptr) {
            std::string hex = row_hex(e.data, e.length);
            std::string packed;
            for (char c : hex)
                if (c != ' ')
                    packed += static_cast<char>(c >= 'A' ? c + ('a' - 'A') : c);
            j["data"] = packed;
        }
        if (!e.text.empty())
            j["text"] = e.text;
        // The replace handler puts a replacement character where text is not valid UTF-8, instead
        // of throwing.
        line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        std::string rest = e.text;
        if (e.data != nullptr) {
            if (e.peer != nullptr && e.row_names_peer)
                rest = std::string(e.peer) + " " + std::to_string(e.port) + " ";
            if (e.index >= 0)
                rest = std::to_string(e.index) + " ";
            rest += row_data(e.data, e.length, format.hex || e.always_hex);
        }
        line = row_line(e.tag, rest);
        if (format.time)
            line = iso_now() + " " + line;
    }
    return line + "\n";
}

} // namespace

Output::Output(FILE *out, OutputFormat format, long count)
    : out_(out), format_(format), count_(count), last_event_ms_(now_ms())
{
    std::thread writer([this] { write_lines(); });
    writer.detach(); /* it may be blocked in a write when the process ends */
}

void Output::event(const Event &e)
{
    const std::string line = line_of(e, format_);
    last_event_ms_ = now_ms();
    std::unique_lock<std::mutex> hold(lock_);
    if (failed_ || (e.data != nullptr && count_ > 0 && data_events_ >= count_))
        return;
    // Waits in 100 ms steps, so a run stopped meanwhile is noticed even with no notify.
    while (queue_.size() >= kQueueLimit && !failed_) {
        if (run_stopped())
            return; /* the run ends and the stream takes nothing: the line is dropped */
        changed_.wait_for(hold, std::chrono::milliseconds(100));
    }
    if (failed_)
        return;
    queue_ += line;
    changed_.notify_all();
    // With count 3, the third data event stops the run and the fourth is left out by the check
    // above; with count 0 the sum never matches. The lock is released before run_stop.
    if (e.data != nullptr && ++data_events_ == count_) {
        hold.unlock();
        run_stop();
    }
}

long Output::quiet_ms() const { return static_cast<long>(now_ms() - last_event_ms_.load()); }

void Output::write_lines()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return !queue_.empty(); });
        std::string lines;
        // Swapping empties the queue in one step, so callers can go on adding while this batch is
        // written; notify_all wakes callers held at the queue limit.
        lines.swap(queue_);
        writing_ = true;
        changed_.notify_all();
        hold.unlock();
        /* straight to the descriptor, past the stream's buffer and lock:
         * nothing (a flush at the exit) ever waits behind a blocked write */
        const bool written = fd_write_all(fileno(out_), lines.data(), lines.size());
        // Saved before relocking, since the mutex calls may change errno.
        const int error = errno;
        hold.lock();
        writing_ = false;
        if (!written) {
            // Clearing and notifying release callers waiting on the limit and in drain(); the
            // thread then ends and writes nothing more.
            failed_ = true;
            queue_.clear();
            changed_.notify_all();
            hold.unlock();
            if (error == EPIPE)
                run_stop(); /* the reader has all it wanted */
            else
                run_fail(std::string("cannot write the output: ") + strerror(error), true);
            return;
        }
        changed_.notify_all();
    }
}

void Output::drain()
{
    // The one-second deadline counts from this call but applies only once run_signalled() is true;
    // until then it waits as long as lines remain.
    const long long limit = now_ms() + 1000;
    std::unique_lock<std::mutex> hold(lock_);
    while (!failed_ && (writing_ || !queue_.empty())) {
        if (run_signalled() && now_ms() >= limit)
            return;
        changed_.wait_for(hold, std::chrono::milliseconds(100));
    }
}

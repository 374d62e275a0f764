#include "output.h"

#include "row_text.h"

#include <nlohmann/json.hpp>

#include <sys/time.h>
#include <time.h>

#include <chrono>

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
    snprintf(out, sizeof out, "%s.%06ld%.3s:%.2s", day, static_cast<long>(now.tv_usec), zone, zone + 3);
    return out;
}

void Output::event(const Event &e)
{
    std::string line;
    if (format_.json) {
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
        line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        std::string rest = e.text;
        if (e.data != nullptr) {
            if (e.peer != nullptr && e.row_names_peer)
                rest = std::string(e.peer) + " " + std::to_string(e.port) + " ";
            if (e.index >= 0)
                rest = std::to_string(e.index) + " ";
            rest += row_data(e.data, e.length, format_.hex || e.always_hex);
        }
        line = row_line(e.tag, rest);
        if (format_.time)
            line = iso_now() + " " + line;
    }
    std::lock_guard<std::mutex> hold(lock_);
    fputs(line.c_str(), out_);
    fputc('\n', out_);
    fflush(out_);
    events_++;
    if (e.data != nullptr)
        data_events_++;
    changed_.notify_all();
}

bool Output::wait(long n, long idle_ms)
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (n > 0 && data_events_ >= n)
            return true;
        if (stopped_)
            return false;
        const long seen = events_;
        if (idle_ms > 0) {
            if (!changed_.wait_for(hold, std::chrono::milliseconds(idle_ms),
                                   [&] { return stopped_ || events_ != seen; }))
                return false; /* quiet for idle_ms */
        } else {
            changed_.wait(hold);
        }
    }
}

void Output::stop()
{
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    changed_.notify_all();
}

long Output::data_events()
{
    std::lock_guard<std::mutex> hold(lock_);
    return data_events_;
}

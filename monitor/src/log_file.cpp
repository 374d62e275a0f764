/* The log file's writer thread (log_file.h). */
#include "log_file.h"

#include "fd_write.h"

#include <errno.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

std::string iso_local_time(int64_t micros)
{
    const time_t seconds = static_cast<time_t>(micros / 1000000);
    struct tm t;
    localtime_r(&seconds, &t);
    char day[32];
    strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S", &t);
#ifdef _WIN32
    struct tm as_utc = t; /* the local fields read as UTC, less the instant */
    const long offset = static_cast<long>(_mkgmtime(&as_utc) - seconds) / 60;
#else
    const long offset = t.tm_gmtoff / 60; /* minutes east of UTC */
#endif
    char text[64];
    snprintf(text, sizeof text, "%s.%06lld%c%02ld:%02ld", day, static_cast<long long>(micros % 1000000),
             offset < 0 ? '-' : '+', labs(offset) / 60, labs(offset) % 60);
    return text;
}

int64_t now_micros()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool LogFile::open(const char *path, std::string *why, std::function<void(const std::string &)> failed)
{
    file_ = fopen(path, "a");
    if (file_ == nullptr) {
        *why = strerror(errno);
        return false;
    }
    path_ = path;
    failed_call_ = std::move(failed);
    writer_ = std::thread([this] { run(); });
    return true;
}

void LogFile::add(std::vector<LoggedRow> &&rows)
{
    if (file_ == nullptr || rows.empty())
        return;
    std::lock_guard<std::mutex> hold(lock_);
    if (failed_)
        return;
    if (waiting_.empty())
        waiting_.swap(rows);
    else
        waiting_.insert(waiting_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    wake_.notify_one();
}

void LogFile::close()
{
    if (file_ == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        wake_.notify_one();
    }
    writer_.join();
    fclose(file_);
    file_ = nullptr;
}

/* Takes what waits and writes it in one go, straight to the file (so each
 * batch is on disk as it is taken: at least once a second); at the close,
 * whatever is left. A batch the disk does not take whole is taken back (the
 * file ends with a whole line) and the writing ends. */
void LogFile::run()
{
    const int fd = fileno(file_);
    for (;;) {
        std::vector<LoggedRow> batch;
        bool closing;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait_for(hold, std::chrono::seconds(1), [this] { return closing_ || !waiting_.empty(); });
            batch.swap(waiting_);
            closing = closing_;
        }
        std::string text;
        for (const LoggedRow &r : batch)
            text += iso_local_time(r.micros) + " " + std::to_string(r.number) + " " + r.text + "\n";
        const auto whole = lseek(fd, 0, SEEK_END);
        if (!text.empty() && !fd_write_all(fd, text.data(), text.size())) {
            const std::string reason = strerror(errno);
            const bool taken_back = whole >= 0 && ftruncate(fd, whole) == 0;
            {
                std::lock_guard<std::mutex> hold(lock_);
                failed_ = true;
                waiting_.clear();
            }
            if (failed_call_)
                failed_call_("cannot write " + path_ + ": " + reason + "; rows from here on are not in it" +
                             (taken_back ? "" : " (its last line is cut)"));
            return;
        }
        if (closing)
            return;
    }
}

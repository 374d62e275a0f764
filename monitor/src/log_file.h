/* trafview --log FILE: every row appended to the list, also the rows the list
 * later clears, as one line "TIME NUMBER TEXT" (TIME ISO 8601 local time
 * with microseconds and the UTC offset). The window thread hands rows over
 * in batches; a thread of the file's own writes them, flushing at least once
 * a second, so a slow disk never slows the window or a channel. */
#ifndef MONITOR_LOG_FILE_H
#define MONITOR_LOG_FILE_H

#include <stdint.h>
#include <stdio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/* A row as the list gave it its number, with the time it was appended. */
struct LoggedRow {
    int64_t micros; /* since the epoch */
    int number;
    std::string text;
};

class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;
    ~LogFile() { close(); }

    /* Opens path for appending and starts the writer; false, with errno's
     * reason in *why, when the file cannot be opened. */
    bool open(const char *path, std::string *why);
    bool is_open() const { return file_ != nullptr; }
    /* From the window thread: rows to write, in order. */
    void add(std::vector<LoggedRow> &&rows);
    /* Writes what is left, flushes and closes; the writer ends. */
    void close();

private:
    void run();

    FILE *file_ = nullptr; /* the writer's, after open */
    std::thread writer_;
    std::mutex lock_; /* guards waiting_ and closing_ */
    std::condition_variable wake_;
    std::vector<LoggedRow> waiting_;
    bool closing_ = false;
};

/* "2026-12-13T09:41:07.123456+01:00" for microseconds since the epoch. */
std::string iso_local_time(int64_t micros);
/* Microseconds since the epoch, now. */
int64_t now_micros();

#endif

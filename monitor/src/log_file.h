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
#include <functional>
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
     * reason in *why, when the file cannot be opened. When a write fails (a
     * full disk) the writer calls failed once, from its thread, with the
     * reason and the file's path; the file then ends with its last whole
     * line (the cut one is taken back) and takes no more rows. */
    bool open(const char *path, std::string *why, std::function<void(const std::string &)> failed = nullptr);
    bool is_open() const { return file_ != nullptr; }
    /* From the window thread: rows to write, in order; nothing once a write
     * failed. */
    void add(std::vector<LoggedRow> &&rows);
    /* Writes what is left, flushes and closes; the writer ends. */
    void close();

private:
    void run();

    FILE *file_ = nullptr; /* the writer's, after open */
    std::string path_;
    std::thread writer_;
    std::function<void(const std::string &)> failed_call_; /* the writer's, after open */
    std::mutex lock_;                                      /* guards the three below */
    std::condition_variable wake_;
    std::vector<LoggedRow> waiting_;
    bool closing_ = false;
    bool failed_ = false;
};

/* "2026-12-13T09:41:07.123456+01:00" for microseconds since the epoch. */
std::string iso_local_time(int64_t micros);
/* Microseconds since the epoch, now. */
int64_t now_micros();

#endif

/* The log path: rows from a channel's thread reach the list in order, numbered
 * and cleared as if appended one by one, none lost without a row saying so;
 * a lamp shows busy while its rows are logged and then rests. */
#include "monitor_fixture.h"
#include "small_disk.h"
#include "ui_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogPath : public Monitor {
protected:
    /* n rows "rN" appended from a thread of their own, all queued before this
     * (the window) thread applies any */
    void append_from_worker(int n)
    {
        std::thread worker([n] {
            for (int i = 0; i < n; i++)
                append_log(("r" + std::to_string(i)).c_str());
        });
        worker.join();
    }
};

TEST_F(LogPath, AWorkersRowsArriveInOrderNumberedAsOneByOne)
{
    append_log("first");
    append_from_worker(3000);
    EXPECT_EQ(rows(), 1) << "queued, not applied: the worker did not wait";
    ASSERT_TRUE(pump_until([&] { return state_.log.applied == 3001; }));
    /* 1 + 3000 rows: cleared after 1024 and 2048, so r2047..r2999 remain */
    ASSERT_EQ(rows(), 3001 - 2048);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 1), "r2047");
    EXPECT_EQ(cell(rows() - 1, 0), std::to_string(3001 - 2048));
    EXPECT_EQ(cell(rows() - 1, 1), "r2999");
    append_log("window");
    EXPECT_EQ(cell(rows() - 1, 1), "window") << "the window thread's row comes after what was queued";
    EXPECT_EQ(state_.log.requested.load(), state_.log.applied);
}

TEST_F(LogPath, RowsBeyondTheQueueAreCountedInARow)
{
    append_log("first");
    append_from_worker(MON_MAX_PENDING + 10);
    ASSERT_TRUE(pump_until([&] { return state_.log.applied == MON_MAX_PENDING + 2; }));
    ASSERT_EQ(rows(), 2) << "64 lists of 1024 rows, then the last queued row and the count";
    EXPECT_EQ(cell(rows() - 2, 1), "r" + std::to_string(MON_MAX_PENDING - 1));
    EXPECT_EQ(cell(rows() - 1, 1), "                 Log : 10 rows dropped: the window fell behind");
}

TEST_F(LogPath, ALampIsBusyWhileItsRowsAreLoggedThenRests)
{
    set_lamp(ROW_SERIAL_LAMP, LAMP_OPEN);
    std::thread worker([] { append_row(ROW_SERIAL_LAMP, "data"); });
    worker.join();
    ASSERT_TRUE(pump_until([&] { return rows() == 1; }));
    EXPECT_EQ(lamp(ROW_SERIAL_LAMP), LAMP_BUSY);
    EXPECT_TRUE(pump_until([&] { return lamp(ROW_SERIAL_LAMP) == LAMP_OPEN; })) << "back at rest";
    std::thread other([] { set_lamp(ROW_SERIAL_LAMP, LAMP_REQUESTED); });
    other.join();
    EXPECT_TRUE(pump_until([&] { return lamp(ROW_SERIAL_LAMP) == LAMP_REQUESTED; })) << "through the window thread";
}

/* --log: every row of a burst, also those the list cleared, one line each
 * with its time and the number the list gave it. */
TEST_F(LogPath, TheLogFileHasEveryRowNumberedAndTimed)
{
    char path[] = "/tmp/trafview-log-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string why;
    ASSERT_TRUE(state_.log.file.open(path, &why)) << why;
    append_log("first");
    append_from_worker(3000);
    ASSERT_TRUE(pump_until([&] { return state_.log.applied == 3001; }));
    state_.log.file.close();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    unlink(path);
    ASSERT_EQ(lines.size(), 3001u);
    std::string previous_time;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &l = lines[i];
        const size_t a = l.find(' '), b = l.find(' ', a + 1);
        ASSERT_NE(b, std::string::npos) << l;
        const std::string time = l.substr(0, a), number = l.substr(a + 1, b - a - 1), text = l.substr(b + 1);
        ASSERT_EQ(time.size(), 32u) << "2026-12-13T09:41:07.123456+01:00, not " << time;
        EXPECT_EQ(time[10], 'T');
        EXPECT_EQ(time[19], '.');
        EXPECT_GE(time, previous_time) << "times never go back (one day, one offset)";
        previous_time = time;
        EXPECT_EQ(number, std::to_string(i % 1024 + 1)) << i;
        EXPECT_EQ(text, i == 0 ? "first" : "r" + std::to_string(i - 1)) << i;
    }
}

/* A log file on a disk that fills: a row says so once, the list and the
 * channels go on, and the file ends with its last whole line. */
TEST_F(LogPath, AFullDiskGivesARowAndTheFileEndsWithAWholeLine)
{
    SmallDisk disk;
    if (!disk.made())
        GTEST_SKIP() << SmallDisk::why_not();
    const std::string path = disk.path() + "/trafview.log";
    std::string why;
    ASSERT_TRUE(state_.log.file.open(path.c_str(), &why, log_file_failed)) << why;
    const std::string wide(200, 'w');
    for (int i = 0; i < 600; i++) { /* 140 KB, fewer rows than the list keeps */
        append_log((wide + std::to_string(i)).c_str());
        if (i % 100 == 99)
            pump_until([] { return true; });
    }
    EXPECT_NE(wait_row("Log : cannot write " + path + ": No space left on device"), "");
    append_log("still here");
    EXPECT_EQ(cell(rows() - 1, 1), "still here") << "the list goes on";
    state_.log.file.close();
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), '\n') << "no line cut";
}

} // namespace

/* The log path: rows from a channel's thread reach the list in order, numbered
 * and cleared as if appended one by one, none lost without a row saying so;
 * a lamp shows busy while its rows are logged and then rests. */
#include "monitor_fixture.h"

#include <string>
#include <thread>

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

} // namespace

/* The worker handshake: a stale acknowledgement never passes for a start,
 * and the owner learns when no worker can reach its object any more. */
#include "xworker.h"
#include "test_env.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>

namespace {

struct Worker {
    unsigned char flag = 0;
    unsigned tid = 0;
    int alive = 0;
    std::atomic<bool> may_ack{false};
};

/* Acknowledges only when allowed, then leaves at once. */
unsigned __stdcall late_worker(void *arg)
{
    Worker *w = static_cast<Worker *>(arg);
    for (int i = 0; i < 10000 && !w->may_ack; i++)
        Sleep(1);
    set_semaphore(&w->flag);
    x_worker_leave(&w->alive);
    return 0;
}

const x_handshake kUtilbox = {thread_create, get_semaphore};

TEST(XWorker, AStaleFlagDoesNotPassForTheStartAndTheOwnerSeesTheWorkerLeave)
{
    test_setenv("TRAFVIEW_DEBUG_OUTPUT", "1"); /* before any thread runs */
    Worker w;
    w.flag = 1; /* left by an earlier worker that acknowledged late */
    testing::internal::CaptureStderr();
    x_worker_start(kUtilbox, late_worker, &w, &w.tid, &w.flag, 50, &w.alive);
    std::string said = testing::internal::GetCapturedStderr();
#ifndef _WIN32 /* Windows hands debug strings to a debugger, not to standard error */
    EXPECT_NE(said.find("Thread Create Fail\n"), std::string::npos) << "the stale flag was not taken for a start";
#endif
    EXPECT_NE(w.tid, 0u);
    EXPECT_EQ(x_workers_alive(&w.alive), 1) << "the late worker still counts";
    EXPECT_FALSE(x_workers_gone(&w.alive, 20)) << "it may still touch its object";
    w.may_ack = true;
    EXPECT_TRUE(x_workers_gone(&w.alive, 10000));
    test_unsetenv("TRAFVIEW_DEBUG_OUTPUT");
}

} // namespace

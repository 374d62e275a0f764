/* trafcat on a full disk (a small tmpfs in a mount namespace of the test's
 * own): standard output that the disk stops taking ends the run with exit 1
 * and the reason, and a shared-memory block larger than /dev/shm is refused
 * with a word instead of a SIGBUS. Skipped with the reason without root. */
#include "child_process.h"
#include "net_support.h"
#include "small_disk.h"

#include <string>

namespace {

const std::string kTrafcat = TV_OUT "/trafcat";

std::string file_text(const std::string &path)
{
    ChildProcess cat("cat " + path);
    return cat.rest();
}

TEST(TrafcatFull, AFullDiskUnderStandardOutputEndsTheRunWithTheReason)
{
    SmallDisk disk;
    if (!disk.made())
        GTEST_SKIP() << SmallDisk::why_not();
    HeldUdpPort port;
    const std::string at = "127.0.0.1:" + port.text();
    const std::string err = "/tmp/trafcat-full-" + std::to_string(getpid()) + ".err";
    port.release();
    ChildProcess run(kTrafcat + " socket server udp " + at + " --hex --count 3000 > " + disk.path() + "/rows 2> " +
                     err + " & pid=$!; for i in $(seq 200); do grep -q ' open$' " + err +
                     " && break; sleep 0.05; done; " + kTrafcat + " socket client udp " + at + " --send " +
                     std::string(1000, 'f') + " --repeat 3000 --linger 0 > /dev/null 2>&1; wait $pid; echo exit $?");
    EXPECT_EQ(run.line(), "exit 1");
    const std::string said = file_text(err);
    EXPECT_NE(said.find("cannot write the output: No space left on device"), std::string::npos) << said;
    unlink(err.c_str());
}

TEST(TrafcatFull, ABlockLargerThanSharedMemoryIsRefusedInWords)
{
    SmallDisk shm("1m", "/dev/shm");
    if (!shm.made())
        GTEST_SKIP() << SmallDisk::why_not();
    ChildProcess run(kTrafcat + " shm 4242 --count 4000000 --read 0 2>&1");
    const std::string said = run.rest();
    EXPECT_EQ(run.finish(), 1) << said;
    EXPECT_NE(said.find("cannot be made at that size"), std::string::npos) << said;
}

} // namespace

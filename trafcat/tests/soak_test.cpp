/* 2,000 connections at once to a trafcat TCP server: every one accepted and
 * reported, and every byte each one sends accounted for. */
#include "child_process.h"
#include "net_support.h"

#include <string>

namespace {

TEST(TrafcatSoak, TwoThousandConnectionsAreEachAcceptedAndHeard)
{
    Winsock winsock;
    ReservedTcpPort port;
    const std::string rows = "/tmp/trafcat-soak-" + std::to_string(getpid());
    // exec makes the child trafcat itself, and its rows and words both go to the rows file that
    // grep reads later.
    ChildProcess server("exec " TV_OUT "/trafcat socket server tcp 127.0.0.1:" + port.text() +
                        " --count 2000 --timeout 60 < /dev/null > " + rows + " 2>&1");
    // This polls the rows file up to 200 times, 50 ms apart, for trafcat's " open" line, so no
    // connection is tried before the server listens.
    ChildProcess wait_open("for i in $(seq 200); do grep -q ' open$' " + rows +
                           " && break; sleep 0.05; done; echo ready");
    ASSERT_EQ(wait_open.line(), "ready");
    ChildProcess many(peer_command("many " + port.text() + " 2000"));
    EXPECT_EQ(many.line(), "connected");
    EXPECT_EQ(server.finish(), 0) << "--count 2000: one byte from each";
    // Each grep -c prints one count line, in order: connection rows with status 0, then rows
    // holding the byte "m". The rows file is removed afterwards.
    ChildProcess counts("grep -c 'OnConnStatus : 127.0.0.1 [0-9]* 0$' " + rows + "; grep -c 'OnRecv : m$' " + rows +
                        "; rm -f " + rows);
    EXPECT_EQ(counts.line(), "2000") << "every connection reported";
    EXPECT_EQ(counts.line(), "2000") << "every byte heard";
}

} // namespace

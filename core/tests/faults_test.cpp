/* Faults a channel must survive: a peer that resets while the channel sends
 * to it. The channel reports the end, refuses the sends that follow, stays
 * stoppable, and the process lives on (no SIGPIPE, nothing touched after it
 * was freed: ASan watches). */
#include "net_support.h"
#include "wait_until.h"
#include "xsocketmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct Seen {
    std::atomic<int> client{-1};
    std::atomic<int> ended{0};
    static int on_status(xsocket_event *e, void *u)
    {
        Seen *s = static_cast<Seen *>(u);
        if (e->length == XSP_CONNECTED)
            s->client = e->sock;
        else if (e->length == XS_RESET || e->length == XS_NOT_CONNECTED)
            s->ended++;
        return 0;
    }
};

TEST(Faults, APeerThatResetsMidSendEndsItsConnectionOnly)
{
    Winsock winsock;
    ReservedTcpPort port;
    Seen seen;
    xsocketmanager *m = nullptr;
    ASSERT_EQ(new_xsocketmanager(&m), 0);
    ASSERT_EQ(m->ops->create(m), 0);
    ASSERT_EQ(m->ops->configure(m, "127.0.0.1", port.text().c_str(), "SERVER", "TCP", "UNICAST"), 0);
    ASSERT_EQ(m->ops->open(m), 0);
    m->ops->set_callback(m, Seen::on_status, XS_ON_STATUS, &seen);
    ASSERT_GE(m->ops->start(m, 0), 0);

    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    setsockopt(c, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&small), sizeof small);
    sockaddr_in a = loopback(port.port());
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_TRUE(wait_until([&] { return seen.client >= 0; }));

    /* The channel sends while the peer, reading nothing, resets halfway. */
    std::atomic<bool> sending{true};
    std::atomic<long> sent{0};
    std::atomic<int> last{0};
    std::thread sender([&] {
        const std::string chunk(65536, 's');
        while (sending) {
            const int n = m->ops->send(m, seen.client, chunk.data(), static_cast<int>(chunk.size()));
            last = n;
            if (n > 0)
                sent += n;
        }
    });
    ASSERT_TRUE(wait_until([&] { return sent > 0; }));
    linger hard = {1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
    closesocket(c);
    EXPECT_TRUE(wait_until([&] { return seen.ended == 1; })) << "the end is reported";
    EXPECT_TRUE(wait_until([&] { return last < 0; })) << "sends to the gone peer are refused";
    sending = false;
    sender.join();

    EXPECT_EQ(m->ops->stop(m), 0) << "still stoppable";
    m->ops->close(m);
    m->ops->release(m);
    delete_xsocketmanager(&m);
}

} // namespace

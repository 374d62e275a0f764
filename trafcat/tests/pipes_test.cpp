/* trafcat in pipes and scripts: every failure exits 1 with its reason in
 * words, standard input goes out byte for byte, a client outlives its input
 * until the answer is in, a server outlives its standard input, a reader
 * that closes the pipe ends the run quietly, and a blocked output never
 * holds up a stop. Against the test's own sockets, the test peer and a
 * second trafcat. */
#include "child_process.h"
#include "net_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

namespace {

const std::string kTrafcat = TV_OUT "/trafcat";

/* A shell script of the test's own, removed with it. */
class Script {
public:
    explicit Script(const std::string &text) : path_("/tmp/trafcat-script-" + std::to_string(getpid()) + ".sh")
    {
        FILE *f = fopen(path_.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            fputs(text.c_str(), f);
            fclose(f);
        }
    }
    ~Script() { unlink(path_.c_str()); }
    std::string command() const { return "exec bash " + path_; }

private:
    std::string path_;
};

/* A script line that waits (bounded) until FILE holds "open": trafcat's word
 * that its channel is open. */
std::string wait_open(const std::string &file)
{
    return "for i in $(seq 200); do grep -q ' open$' " + file + " && break; sleep 0.05; done\n";
}

TEST(TrafcatPipes, FailuresExitOneWithTheReasonInWords)
{
    Winsock winsock;
    ReservedTcpPort closed; /* bound, not listening: connections are refused */
    u_short udp_port = 0;
    SOCKET udp = bound_socket(SOCK_DGRAM, &udp_port);
    ReservedTcpPort server_port;
    const std::string udp_to = "127.0.0.1:" + std::to_string(udp_port);
    struct {
        std::string command, says;
    } cases[] = {
        {kTrafcat + " socket client tcp 127.0.0.1:" + closed.text() + " < /dev/null",
         "cannot connect to 127.0.0.1:" + closed.text() + ": connection refused"},
        {kTrafcat + " socket client tcp 127.0.0.1:" + closed.text() + " --count 1 < /dev/null", "connection refused"},
        {kTrafcat + " socket client tcp 224.0.0.1:80 --count 1 --timeout 3 < /dev/null", "network unreachable"},
        {kTrafcat + " socket client udp ' " + udp_to + " ' --send " + std::string(70000, 'x'), /* blanks trimmed */
         "70000 bytes not sent: a UDP datagram takes at most 65507 bytes"},
        {"printf '41 zz\\n' | " + kTrafcat + " socket client udp " + udp_to + " --hex-in --linger 0",
         "bad hex group \"zz\": line not sent"},
        {kTrafcat + " socket server tcp 127.0.0.1:" + server_port.text() + " --send hi --timeout 0.5 < /dev/null",
         "no client connected: nothing sent"},
    };
    for (auto &c : cases) {
        ChildProcess run(c.command + " 2>&1");
        const std::string said = run.rest();
        EXPECT_EQ(run.finish(), 1) << c.command.substr(0, 120) << "\n" << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.command.substr(0, 120) << "\n" << said;
    }
    closesocket(udp);
}

/* 1 MB of every byte value through a TCP client arrives unchanged: no line
 * end dropped or added. */
TEST(TrafcatPipes, StandardInputGoesOutByteForByte)
{
    Winsock winsock;
    std::string data(1 << 20, '\0');
    std::mt19937 random(7);
    for (char &b : data)
        b = static_cast<char>(random());
    data.replace(1000, 5, "a\r\nb\n");
    const std::string file = "/tmp/trafcat-bytes-" + std::to_string(getpid());
    FILE *f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
    fclose(f);
    u_short port = 0;
    SOCKET listener = bound_socket(SOCK_STREAM, &port);
    ChildProcess run(kTrafcat + " socket client tcp 127.0.0.1:" + std::to_string(port) + " < " + file +
                     " > /dev/null 2>&1");
    SOCKET c = accept(listener, nullptr, nullptr);
    ASSERT_NE(c, INVALID_SOCKET);
    std::string got;
    char buf[65536];
    for (int n; (n = recv(c, buf, sizeof buf, 0)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "the bytes changed";
    EXPECT_EQ(run.finish(), 0);
    closesocket(c);
    closesocket(listener);
    unlink(file.c_str());
}

/* The answer to a request piped in arrives after the input's end and is
 * printed; the peer's close ends the run as done. */
TEST(TrafcatPipes, AClientReadsTheAnswerAfterItsInputEnds)
{
    ChildProcess peer(peer_command("listen recv:4 sleep:0.3 answer close"));
    const std::string port = peer.line();
    ASSERT_NE(port, "");
    ChildProcess run("printf 'req\\n' | " + kTrafcat + " socket client tcp 127.0.0.1:" + port + " 2>/dev/null");
    std::string rows = run.rest();
    EXPECT_NE(rows.find("OnRecv : answer"), std::string::npos) << rows;
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(peer.line(), "req");
}

/* A server started with standard input at its end (a script's background,
 * systemd) serves until its count. */
TEST(TrafcatPipes, AServerOutlivesItsStandardInput)
{
    Winsock winsock;
    ReservedTcpPort port;
    const std::string err = "/tmp/trafcat-err-" + std::to_string(getpid());
    Script script(kTrafcat + " socket server tcp 127.0.0.1:" + port.text() + " --count 1 < /dev/null 2> " + err +
                  " & pid=$!\n" + wait_open(err) + "printf hello | " + kTrafcat + " socket client tcp 127.0.0.1:" +
                  port.text() + " --linger 0 > /dev/null 2>&1\nwait $pid; echo exit $?; rm -f " + err + "\n");
    ChildProcess run(script.command());
    const std::string said = run.rest();
    EXPECT_NE(said.find("OnRecv : hello"), std::string::npos) << said;
    EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
}

/* `| head -1`: the reader closes the pipe, the run ends quietly with 0
 * (not SIGPIPE's 141). */
TEST(TrafcatPipes, AReaderThatClosesThePipeEndsTheRun)
{
    HeldUdpPort port;
    const std::string at = "127.0.0.1:" + port.text();
    const std::string err = "/tmp/trafcat-err-" + std::to_string(getpid());
    port.release();
    Script script("set -o pipefail\n(" + kTrafcat + " socket server udp " + at + " 2> " + err +
                  "; echo \"status $?\" > " + err + ".status) | head -1 &\n" + wait_open(err) + kTrafcat +
                  " socket client udp " + at + " --send ping --repeat 2000 --interval 1 --linger 0 2>/dev/null\n" +
                  "wait; cat " + err + ".status; rm -f " + err + " " + err + ".status\n");
    ChildProcess run(script.command());
    const std::string said = run.rest();
    EXPECT_NE(said.find("OnRecvFrom"), std::string::npos) << said;
    EXPECT_NE(said.find("status 0"), std::string::npos) << said;
}

/* Standard output that takes nothing (a paused pager): SIGTERM still ends
 * the run, through the channel's close. */
TEST(TrafcatPipes, ABlockedOutputCannotHoldAStop)
{
    HeldUdpPort port;
    const std::string at = "127.0.0.1:" + port.text();
    const std::string base = "/tmp/trafcat-blocked-" + std::to_string(getpid());
    port.release();
    Script script("rm -f " + base + ".fifo; mkfifo " + base + ".fifo; exec 3<>" + base + ".fifo\n" + kTrafcat +
                  " socket server udp " + at + " --hex > " + base + ".fifo 2> " + base + ".err & pid=$!\n" +
                  wait_open(base + ".err") + kTrafcat + " socket client udp " + at + " --send " +
                  std::string(1000, 'f') + " --repeat 3000 --linger 0 2>/dev/null\n" + "kill -TERM $pid; wait $pid; " +
                  "echo exit $?; rm -f " + base + ".fifo " + base + ".err\n");
    ChildProcess run(script.command());
    const std::string said = run.rest();
    EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
}

/* A UDP client whose usual local port (the remote's next) is taken sends
 * from one the system picks, and says which. */
TEST(TrafcatPipes, AUdpClientWhosePortIsTakenSendsFromAnother)
{
    Winsock winsock;
    u_short remote = 0, next = 0;
    SOCKET rx = INVALID_SOCKET, holder = INVALID_SOCKET;
    for (int attempt = 0; attempt < 20 && next == 0; attempt++) { /* a free port whose next is free too */
        rx = bound_socket(SOCK_DGRAM, &remote);
        holder = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(static_cast<u_short>(remote + 1));
        if (remote < 65535 && bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            next = static_cast<u_short>(remote + 1);
        } else {
            closesocket(rx);
            closesocket(holder);
        }
    }
    ASSERT_NE(next, 0);
    ChildProcess run(kTrafcat + " socket client udp 127.0.0.1:" + std::to_string(remote) +
                     " --send ping --linger 0 2>&1");
    const std::string said = run.rest();
    EXPECT_EQ(run.finish(), 0) << said;
    EXPECT_NE(said.find(" -9007"), std::string::npos) << said;
    EXPECT_NE(said.find("port " + std::to_string(next) + " is in use"), std::string::npos) << said;
    char buf[16];
    sockaddr_in from = {};
    int length = sizeof from;
    ASSERT_EQ(recvfrom(rx, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &length), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_NE(ntohs(from.sin_port), next);
    closesocket(rx);
    closesocket(holder);
}

} // namespace

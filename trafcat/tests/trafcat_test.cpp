/* trafcat as a user runs it: a child process against real peers (the
 * test's own sockets, a pseudo-terminal in its default state, a second
 * trafcat on a shared-memory key), its output read line by line. */
#include "child_process.h"
#include "pty_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace {

std::string trafcat(const std::string &args) { return "exec " TV_OUT "/trafcat " + args; }

/* A loopback TCP port held for a server of trafcat's: bound with address
 * reuse and not listening, so trafcat's own bind (with reuse) and listen
 * succeed while nothing else can take the port. */
class HeldPort {
public:
    HeldPort()
    {
        s_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        EXPECT_EQ(bind(s_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        getsockname(s_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~HeldPort() { close(s_); }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    int port() const { return port_; }

private:
    int s_ = -1;
    int port_ = 0;
};

sockaddr_in loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

TEST(Trafcat, BadUsageSaysWhatIsWrongAndExits2)
{
    struct {
        const char *args;
        int status;
        const char *says;
    } cases[] = {
        {"", 2, "subcommand is required"},
        {"telnet", 2, "subcommand is required"},
        {"socket server tcp :99999", 2, "invalid port 99999 (1 to 65535)"},
        {"socket server tcp 127.0.0.1", 2, "HOST:PORT expected"},
        {"socket client tcp :80", 2, "invalid address  (dotted IPv4)"},
        {"socket server tcp 999.1.1.1:80", 2, "invalid address 999.1.1.1"},
        {"socket server sctp :80", 2, "sctp"},
        {"socket server tcp :80 --cast anycast", 2, "anycast"},
        {"socket client udp 127.0.0.1:9 --hex-in --send 0g", 2, "bad hex group \"0g\""},
        {"socket client udp 127.0.0.1:9 --send x --repeat 0", 2, "--repeat"},
        {"socket server tcp :80 --count", 2, "--count"},
        {"socket server tcp :80 --timeout 0", 2, "--timeout"},
        {"socket server tcp :80 --timeout nan", 2, "not a finite number: nan"},
        {"socket client tcp 127.0.0.1:80 --linger inf", 2, "not a finite number: inf"},
        {"http get http://127.0.0.1:65616/x", 2, "invalid port 65616"},
        {"http get http://127.0.0.1:80abc/x", 2, "invalid port 80abc"},
        {"http get http://127.0.0.1:0/x", 2, "invalid port 0"},
        {"socket server tcp :80 --eol lfcr", 2, "lfcr"},
        {"serial COM6 12345", 2, "12345"},
        {"serial COM6 9600 --bits 9", 2, "--bits"},
        {"serial COM6 9600 --parity odd2", 2, "odd2"},
        {"serial /dev/serial/by-id/a-long-name 9600", 2, "TRAFVIEW_COMn"},
        {"shm 1", 2, "one of --read, --write, --dump or --watch"},
        {"shm -5 --read 0", 2, "KEY"},
        {"shm 1 --read 0:0", 2, "COUNT 1 or more"},
        {"shm 1 --read x", 2, "INDEX[:COUNT]"},
        {"shm 1 --type word --write 0 70000", 2, "a word takes 0 to 65535, not 70000"},
        {"shm 1 --type bit --write 0 2", 2, "a bit takes 0 or 1"},
        {"shm 1 --read 0 --dump x", 2, "excludes"},
        {"http get ftp://x/y", 2, "invalid URL ftp://x/y"},
        {"http get http://127.0.0.1/x --data a", 2, "--data goes with post"},
        {"http get http://127.0.0.1/x --mime-dir /no/such/dir", 2, "/no/such/dir"},
        {"capture 02:zz", 2, "invalid MAC 02:zz"},
        {"capture 02:00:00:00:00:01 --filter 'udp and'", 2, "can't parse filter expression"},
        {"serial /dev/nosuchtty 9600", 1, "cannot open the serial port /dev/nosuchtty: no such device"},
        {"capture 02:00:00:00:00:01 --pcap /no/such/dir/x.pcap", 1,
         "pcap file /no/such/dir/x.pcap: No such file or directory\n"},
        {"shm 5 --dump /no/such/dir/x", 1, "cannot dump the block to /no/such/dir/x: No such file or directory"},
        {"--help", 0, "Exit codes: 0 done, 1 the channel could not be opened or failed, 2 bad usage"},
        {"socket --help", 0, "--echo"},
        {"shm --help", 0, "--watch"},
    };
    for (auto &c : cases) {
        ChildProcess run(trafcat(c.args) + " 2>&1 < /dev/null");
        const std::string said = run.rest();
        EXPECT_EQ(run.finish(), c.status) << c.args << "\n" << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args << "\n" << said;
    }
}

/* A TCP server with --echo and --json: every message comes back, and every
 * event is one JSON line. */
TEST(Trafcat, ATcpServerEchoesEveryMessageWithOneJsonLineAnEvent)
{
    HeldPort held;
    const int port = held.port();
    ChildProcess server(
        trafcat("socket server tcp 127.0.0.1:" + std::to_string(port) + " --echo --json --count 3 < /dev/null 2>&1"));
    EXPECT_EQ(server.line(), "trafcat: socket server tcp 127.0.0.1:" + std::to_string(port) + " open");
    const int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const std::string connected_line = server.line();
    EXPECT_NE(connected_line.find("\"event\":\"OnConnStatus\""), std::string::npos) << connected_line;
    EXPECT_NE(connected_line.find("\"status\":0"), std::string::npos) << connected_line;
    const std::string messages[] = {"hello", std::string("\0\xff", 2), "third"};
    const char *hex[] = {"68656c6c6f", "00ff", "7468697264"};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(send(c, messages[i].data(), messages[i].size(), 0), static_cast<ssize_t>(messages[i].size()));
        std::string back(messages[i].size(), '\0');
        ASSERT_EQ(recv(c, &back[0], back.size(), MSG_WAITALL), static_cast<ssize_t>(back.size()));
        EXPECT_EQ(back, messages[i]);
        const std::string line = server.line();
        EXPECT_EQ(line.front(), '{');
        EXPECT_NE(line.find(std::string("\"data\":\"") + hex[i] + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"event\":\"OnRecv\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"address\":\"127.0.0.1\""), std::string::npos) << line;
    }
    EXPECT_EQ(server.finish(), 0) << "--count 3 ends it";
    close(c);
}

TEST(Trafcat, AUdpSendRepeatedAHundredTimesArrivesAHundredTimes)
{
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t n = sizeof a;
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    getsockname(rx, reinterpret_cast<sockaddr *>(&a), &n);
    const int size = 1 << 20;
    setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ChildProcess client(trafcat("socket client udp 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) +
                                " --send 70696e67 --hex-in --repeat 100"));
    EXPECT_EQ(client.finish(), 0);
    timeval quick = {0, 200000};
    setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &quick, sizeof quick);
    int got = 0;
    char buf[16];
    for (ssize_t r; (r = recv(rx, buf, sizeof buf, 0)) > 0;)
        got += r == 4 && std::string(buf, 4) == "ping";
    EXPECT_EQ(got, 100);
    close(rx);
}

/* A cooked pseudo-terminal: the lines of standard input go out with CR LF,
 * what the device sends comes back as an "OnRead" row. */
TEST(Trafcat, SerialLinesCrossBothWaysWithTheirLineEnds)
{
    PtyPair line;
    ASSERT_TRUE(line.ok());
    ChildProcess run("printf 'AT\\nATI\\n' | " +
                     trafcat("serial " + line.path() + " 115200 --eol crlf --count 1 --linger 60"));
    EXPECT_EQ(line.receive(9), "AT\r\nATI\r\n");
    ASSERT_TRUE(line.send("OK\r\n"));
    EXPECT_EQ(run.line(), "              OnRead : OK\\x0D\\x0A");
    EXPECT_EQ(run.finish(), 0);
}

/* A device that goes away mid-run ends it with exit 1 and a word. */
TEST(Trafcat, ASerialDeviceThatVanishesEndsTheRunWithItsReason)
{
    PtyPair line;
    ASSERT_TRUE(line.ok());
    ChildProcess run(trafcat("serial " + line.path() + " 115200 2>&1 < /dev/null"));
    EXPECT_NE(run.line().find(" open"), std::string::npos);
    line.hang_up();
    const std::string said = run.rest();
    EXPECT_EQ(run.finish(), 1) << said;
    EXPECT_NE(said.find("the serial device " + line.path() + " is gone"), std::string::npos) << said;
}

/* A block lives while a program holds it: a watching trafcat holds it and
 * sees the write of a second, and a third reads it back. */
TEST(Trafcat, SharedMemoryWrittenByOneProcessIsSeenAndReadByOthers)
{
    const std::string key = std::to_string(40000 + getpid() % 20000);
    ChildProcess holder(trafcat("shm " + key + " --watch --timeout 5 2>&1"));
    EXPECT_EQ(holder.line(), "trafcat: shm " + key + " open") << "it holds the block";
    ChildProcess writer(trafcat("shm " + key + " --write 3 hello"));
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_EQ(holder.line(), "            OnChange : 3 hello");
    ChildProcess reader(trafcat("shm " + key + " --read 3:5 --hex"));
    EXPECT_EQ(reader.line(), "              OnRead : 68 65 6C 6C 6F ");
    EXPECT_EQ(reader.finish(), 0);
    /* the same 10240 bytes as 2560 ints */
    ChildProcess number(trafcat("shm " + key + " --type int --count 2560 --write 2 -2"));
    EXPECT_EQ(number.finish(), 0);
    ChildProcess as_int(trafcat("shm " + key + " --type int --count 2560 --read 2:1"));
    EXPECT_EQ(as_int.line(), "              OnRead : -2");
    /* a word whose low byte is zero, which the channel cannot take as text */
    ChildProcess word(trafcat("shm " + key + " --type word --count 5120 --write 1 512"));
    EXPECT_EQ(word.finish(), 0);
    ChildProcess as_words(trafcat("shm " + key + " --type word --count 5120 --read 1:1"));
    EXPECT_EQ(as_words.line(), "              OnRead : 512");
}

std::string file_bytes(const std::string &path)
{
    std::string all;
    FILE *f = fopen(path.c_str(), "rb");
    for (int ch; f != nullptr && (ch = fgetc(f)) != EOF;)
        all += static_cast<char>(ch);
    if (f != nullptr)
        fclose(f);
    return all;
}

/* A GET and a POST as the server receives them, the answer as rows, the end
 * when the server closes. */
TEST(Trafcat, HttpRequestsGoOutWholeAndTheAnswerComesAsRows)
{
    ChildProcess server(peer_command("http-record"));
    const std::string port = server.line();
    ChildProcess get(trafcat("http get http://127.0.0.1:" + port + "/status"));
    std::string rows;
    for (std::string l; !(l = get.line()).empty();)
        rows += l + "\n";
    EXPECT_EQ(get.finish(), 0) << "the server closed: the answer is complete";
    EXPECT_NE(rows.find("OnRecv : HTTP/1.0 200"), std::string::npos) << rows;
    EXPECT_NE(rows.find("hello"), std::string::npos) << rows;
    EXPECT_EQ(server.line().rfind("request 474554202f737461747573", 0), 0u) << "GET /status";

    ChildProcess second(peer_command("http-record"));
    const std::string port2 = second.line();
    ChildProcess post(trafcat("http post http://127.0.0.1:" + port2 + "/form --data 'a=1' --count 1"));
    EXPECT_EQ(post.finish(), 0);
    const std::string request = second.line();
    EXPECT_EQ(request.rfind("request 504f5354202f666f726d", 0), 0u) << "POST /form: " << request;
    EXPECT_NE(request.find("613d31"), std::string::npos) << "the body a=1: " << request;
}

/* A multipart stream's JPEG parts saved as files, byte for byte. */
TEST(Trafcat, JpegPartsOfAMultipartAnswerAreSaved)
{
    char dir[] = "/tmp/trafcat-parts-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string frames = TV_SOURCE "/examples/data/";
    ChildProcess server(peer_command("http-multipart " + frames + "frame1.jpg " + frames + "frame2.jpg"));
    const std::string port = server.line();
    ChildProcess get(trafcat("http get http://127.0.0.1:" + port + "/video --mime-dir " + dir + " > /dev/null"));
    EXPECT_EQ(get.finish(), 0);
    EXPECT_EQ(file_bytes(std::string(dir) + "/part1.jpg"), file_bytes(frames + "frame1.jpg"));
    EXPECT_EQ(file_bytes(std::string(dir) + "/part2.jpg"), file_bytes(frames + "frame2.jpg"));
    EXPECT_EQ(system(("rm -rf " + std::string(dir)).c_str()), 0);
}

/* SIGINT and SIGTERM end a run that would go on (standard input still open,
 * no --count or --timeout) through Close: the socket's closing rows, exit 0.
 * The shell starts trafcat in the background, where SIGINT comes ignored. */
TEST(Trafcat, SigintAndSigtermCloseTheChannelAndEndTheRun)
{
    for (const char *signal_name : {"INT", "TERM"}) {
        HeldPort held;
        const int port = held.port();
        /* standard input a FIFO this shell holds open: no end of input */
        const std::string fifo = "/tmp/trafcat-fifo-" + std::to_string(getpid()), err = fifo + ".err";
        ChildProcess run("rm -f " + fifo + "; mkfifo " + fifo + "; exec 3<>" + fifo +
                         "; " TV_OUT "/trafcat socket server tcp 127.0.0.1:" + std::to_string(port) + " <&3 2> " + err +
                         " & pid=$!; for i in $(seq 200); do grep -q ' open$' " + err +
                         " && break; sleep 0.05; done; kill -" + signal_name +
                         " $pid; wait $pid; echo exit $?; rm -f " + fifo + " " + err);
        const std::string said = run.rest();
        EXPECT_NE(said.find("OnConnStatus : 127.0.0.1 " + std::to_string(port) + " -9006"), std::string::npos)
            << signal_name << "\n"
            << said;
        EXPECT_NE(said.find("exit 0"), std::string::npos) << signal_name << "\n" << said;
    }
}

} // namespace

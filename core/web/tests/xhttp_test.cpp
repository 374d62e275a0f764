/* The HTTP client against a Python server that records the exact request
 * bytes and answers in two pieces; URLs and Base64 without a server. */
#include "xhttp.h"

#include "child_process.h"
#include "hex_text.h"
#include "net_support.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Tests the HTTP client object against a recording server started as a child process through
// peer_command with an "http-" prefix. The server's first output line is its port, and a later
// line is "request" with the received bytes in hex, or "none". Seen collects what the receive
// callback (slot 0) and the status callback (slot 2) report. Those callbacks are read back by
// polling with wait_until, so every access takes Seen's lock. The Http fixture creates and
// initialises the object, registers both callbacks, and disconnects and finalises it afterwards.
// Two further tests check URL splitting and Base64 on an object that is never initialised or
// connected.
std::string http_peer(const std::string &args) { return peer_command("http-" + args); }

/* what the callbacks saw: received bytes and status codes */
struct Seen {
    // Guards bytes and status, which the callbacks write while got and has_status read them from
    // the polling test thread.
    std::mutex lock;
    std::string bytes;
    // Status values arrive in the event's length field; has_status treats a negative value as a
    // failure.
    std::vector<int> status;
    static int on_recv(xsocket_event *e, void *user)
    {
        Seen *s = static_cast<Seen *>(user);
        std::lock_guard<std::mutex> hold(s->lock);
        // Appends exactly e->length bytes, so embedded CR LF and any other bytes are kept as sent.
        s->bytes.append(static_cast<char *>(e->data), static_cast<size_t>(e->length));
        return 0;
    }
    static int on_status(xsocket_event *e, void *user)
    {
        Seen *s = static_cast<Seen *>(user);
        std::lock_guard<std::mutex> hold(s->lock);
        s->status.push_back(e->length);
        return 0;
    }
    std::string got()
    {
        std::lock_guard<std::mutex> hold(lock);
        return bytes;
    }
    // True when any recorded status falls on the asked side: negative for a failure, zero or
    // positive otherwise.
    bool has_status(bool failure)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (int s : status)
            if ((s < 0) == failure)
                return true;
        return false;
    }
};

class Http : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(new_xhttp(&h), 0);
        ASSERT_EQ(h->ops->init(h), 0);
        h->ops->set_callback(h, 0, Seen::on_recv, &seen);
        h->ops->set_callback(h, 2, Seen::on_status, &seen);
    }
    void TearDown() override
    {
        // h stays null when new_xhttp fails in SetUp, so disconnect and final are skipped;
        // delete_xhttp is still called with the pointer's address.
        if (h != nullptr) {
            h->ops->disconnect(h);
            h->ops->final(h);
        }
        delete_xhttp(&h);
    }
    /* Connects to a recording server started with args; its port text. */
    std::string connect_to(ChildProcess &server, const char *host = "127.0.0.1")
    {
        const std::string port = server.line();
        EXPECT_GT(h->ops->connect(h, host, port.c_str(), 0), 0);
        EXPECT_TRUE(wait_until([&] { return seen.has_status(false); })) << "connected";
        return port;
    }
    xhttp *h = nullptr;
    Seen seen;
    Winsock winsock;
};

TEST_F(Http, GetIsExactlyTheTemplateAndTheAnswerArrivesRaw)
{
    ChildProcess server(http_peer("record"));
    const std::string port = connect_to(server);
    EXPECT_EQ(h->ops->request(h, "GET", "/x", nullptr), 0);
    // The Host header has no space after its colon; the comparison is byte for byte.
    const std::string expected = "GET /x HTTP/1.0\r\nUser-Agent: kiv-agent\r\nAccept: */*\r\nHost:127.0.0.1:" + port +
                                 "\r\nConnection: Keep-Alive\r\n\r\n";
    // Hex lets the CR LF sequences be compared exactly on one output line.
    EXPECT_EQ(server.line(), "request " + hex(expected));
    // The server answers in two pieces, so the test waits until they add up to the full answer,
    // status line and headers included.
    EXPECT_TRUE(wait_until([&] { return seen.got() == "HTTP/1.0 200 OK\r\n\r\nhello"; })) << seen.got();
}

TEST_F(Http, PostCarriesTheBodysLength)
{
    ChildProcess server(http_peer("record"));
    connect_to(server);
    EXPECT_EQ(h->ops->request(h, "POST", "/form", "a=1"), 0);
    // A POST carries Content-Length (3 for "a=1") and a form Content-Type, and none of the GET
    // template's other headers.
    EXPECT_EQ(server.line(), "request " + hex("POST /form HTTP/1.0\r\nContent-Length: 3\r\nContent-Type: "
                                              "application/x-www-form-urlencoded\r\n\r\na=1"));
}

TEST_F(Http, OtherMethodsAndOversizeRequestsSendNothing)
{
    ChildProcess server(http_peer("record"));
    connect_to(server, "localhost");
    // Connecting by name stores the resolved address text in h->host.
    EXPECT_STREQ(h->host, "127.0.0.1") << "a host name resolves";
    EXPECT_EQ(h->ops->request(h, "PUT", "/x", nullptr), -1) << "read as a POST (its P), without a body";
    EXPECT_EQ(h->ops->request(h, "DELETE", "/x", nullptr), 0) << "unknown: nothing";
    EXPECT_EQ(h->ops->request(h, "POST", "/x", std::string(1000, 'b').c_str()), -1) << "does not fit 1023";
    EXPECT_EQ(h->ops->get(h, "/x", "third"), 0);
    // "none" shows that none of the four calls above put bytes on the connection.
    EXPECT_EQ(server.line(), "none");
}

TEST_F(Http, AClosedPortGivesTheStatusEvent)
{
    ReservedTcpPort closed; /* bound, not listening: connections are refused */
    h->ops->connect(h, "127.0.0.1", closed.text().c_str(), 0);
    EXPECT_TRUE(wait_until([&] { return seen.has_status(true); }));
}

TEST(HttpText, UrlsSplitIntoHostPortAndPath)
{
    xhttp *h = nullptr;
    ASSERT_EQ(new_xhttp(&h), 0);
    struct {
        const char *url;
        int port;
        const char *host, *path;
    } cases[] = {
        {"http://127.0.0.1:2654/a/b.html", 2654, "127.0.0.1", "a/b.html"},
        {"http://127.0.0.1/", 80, "127.0.0.1", ""},
        {"camera.local:8080/video", 8080, "camera.local", "video"},
        {"see http://h/p", 80, "h", "p"},
        {"h:65535", 65535, "h", ""},
    };
    for (auto &c : cases) {
        char host[XHTTP_TEXT], path[XHTTP_TEXT];
        EXPECT_EQ(h->ops->parse_url(h, c.url, host, path), c.port) << c.url;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
    char host[XHTTP_TEXT], path[XHTTP_TEXT];
    EXPECT_EQ(h->ops->parse_url(h, nullptr, host, path), -1);
    // Zero, negative, too large, overlong, non-digit and empty ports all give -1.
    for (const char *port : {"0", "-1", "65536", "65616", "99999999999", "80abc", ""})
        EXPECT_EQ(h->ops->parse_url(h, (std::string("http://h:") + port + "/x").c_str(), host, path), -1) << port;
    // A 300-character host or path is refused with -1.
    EXPECT_EQ(h->ops->parse_url(h, ("http://" + std::string(300, 'h') + "/p").c_str(), host, path), -1);
    EXPECT_EQ(h->ops->parse_url(h, ("http://h/" + std::string(300, 'p')).c_str(), host, path), -1);
    delete_xhttp(&h);
}

TEST(HttpText, Base64BothWays)
{
    xhttp *h = nullptr;
    ASSERT_EQ(new_xhttp(&h), 0);
    struct {
        std::string data, text;
    } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (auto &c : cases) {
        char buffer[64];
        char *out = buffer;
        // The encoder takes a pointer to the output pointer; the test reads the terminated text
        // back from buffer.
        EXPECT_EQ(h->ops->base64_encode(reinterpret_cast<const unsigned char *>(c.data.data()),
                                        static_cast<int>(c.data.size()), &out),
                  0);
        EXPECT_EQ(std::string(buffer), c.text);
        unsigned char back[64];
        // Decoding returns the number of bytes written.
        EXPECT_EQ(h->ops->base64_decode(c.text.c_str(), back, sizeof back), static_cast<int>(c.data.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(back), c.data.size()), c.data);
    }
    unsigned char back[8];
    // "TW\r\nFu" decodes like "TWFu" to 3 bytes.
    EXPECT_EQ(h->ops->base64_decode("TW\r\nFu", back, sizeof back), 3) << "line breaks are skipped";
    // Six bytes' worth of text into a capacity of 4 yields 4.
    EXPECT_EQ(h->ops->base64_decode("TWFuTWFu", back, 4), 4) << "no byte past the capacity";
    delete_xhttp(&h);
}

} // namespace

/* cHttp, cMime, cXml and cNIC down to conduit: a GET through cHttp to a
 * recording Python server, JPEG parts through cMime, XML events through cXml
 * and the machine's interfaces through cNIC. */
#include "facade.h"

#include "child_process.h"
#include "hex_text.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Collects what cHttp's callbacks hand over. The mutex lets the test read both fields through
// wait_until while the callbacks write them.
struct Answer {
    std::mutex lock;
    std::string bytes;
    bool connected = false;
    static int on_recv(char *data, int length, void *user)
    {
        Answer *a = static_cast<Answer *>(user);
        std::lock_guard<std::mutex> hold(a->lock);
        // Chunks are appended in arrival order, so the final comparison sees the whole response
        // however the network splits it.
        a->bytes.append(data, static_cast<size_t>(length));
        return 0;
    }
    static int on_status(char *, int, int status, void *user)
    {
        Answer *a = static_cast<Answer *>(user);
        std::lock_guard<std::mutex> hold(a->lock);
        // Once a status of 0 has been seen, connected stays true; later nonzero statuses do not
        // clear it.
        a->connected = a->connected || status == 0;
        return 0;
    }
};

TEST(WebClasses, HttpOpensAUrlAndRequestsItsPath)
{
    // The recording server prints its port as its first line, then one line for each request it
    // receives.
    ChildProcess server(peer_command("http-record"));
    const std::string port = server.line();
    cHttp http;
    ASSERT_EQ(http.Create(), 0);
    Answer answer;
    http.SetRecvCallback(Answer::on_recv, &answer);
    http.SetConnStatusCallback(Answer::on_status, &answer);
    std::string url = "http://127.0.0.1:" + port + "/cam/x.jpg";
    ASSERT_GT(http.Open(&url[0], 0), 0);
    // The request is sent only after the connection reports status 0, so Req always runs on an
    // open connection.
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> hold(answer.lock);
        return answer.connected;
    }));
    EXPECT_EQ(http.Req(&url[0]), 0);
    // The server reports each request hex-encoded, so the expected header is hex-encoded the same
    // way and must match byte for byte.
    EXPECT_EQ(server.line(), "request " + hex("GET /cam/x.jpg HTTP/1.0\r\nUser-Agent: kiv-agent\r\nAccept: */*\r\nHost:"
                                              "127.0.0.1:" +
                                              port + "\r\nConnection: Keep-Alive\r\n\r\n"));
    EXPECT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> hold(answer.lock);
        // Status line, blank line and body must arrive in full. A shorter prefix keeps the wait
        // polling until it times out.
        return answer.bytes == "HTTP/1.0 200 OK\r\n\r\nhello";
    }));
    EXPECT_EQ(http.Close(), 0);
    EXPECT_EQ(http.Destroy(), 0);
}

TEST(WebClasses, MimeTakesJpegPartsInAnyCaseAndRefusesOthers)
{
    cMime mime;
    ASSERT_EQ(mime.Create(), 0);
    std::vector<char> body(cMime::BODY_SIZE);
    struct {
        std::string chunk;
        int result;
    } steps[] = {
        {"--B\r\nContent-Type: image/jpeg\r\n\r\nfirst", -1},     /* nothing complete yet */
        {"\r\n--B\r\nContent-Type: IMAGE/JPEG\r\n\r\nsecond", 5}, /* "first", type in any case */
        {"\r\n--B\r\nContent-Type: text/plain\r\n\r\nthird", -1}, /* not JPEG */
        {"\r\n--B\r\nContent-Type: image/jpeg\r\n\r\n", 5},       /* "third" */
    };
    // GetContents returns the length of a JPEG part once the next boundary closes it, copied into
    // body, or -1 when none was completed. The second chunk closes "first", giving 5. The fourth
    // chunk closes "third", also 5.
    for (auto &s : steps)
        EXPECT_EQ(mime.GetContents(&s.chunk[0], static_cast<int>(s.chunk.size()), body.data()), s.result) << s.chunk;
    // body keeps the most recently completed part, which is "third".
    EXPECT_EQ(std::string(body.data(), 5), "third");
    EXPECT_EQ(mime.Destroy(), 0);
}

// Turns each parser event into one string in call order. xml lets the callbacks ask the parser for
// the current element's attribute and text.
struct XmlSeen {
    cXml *xml;
    std::vector<std::string> seen;
    static void *start(char *name, void *user)
    {
        XmlSeen *s = static_cast<XmlSeen *>(user);
        // value starts as an empty string, so the concatenation below always reads a terminated
        // string.
        char value[64] = "";
        char key[] = "id";
        s->xml->GetAttr(key, value);
        s->seen.push_back(std::string("start ") + name + " id=" + value);
        return nullptr;
    }
    static void *data(char *name, void *user)
    {
        XmlSeen *s = static_cast<XmlSeen *>(user);
        char text[4096];
        s->xml->GetData(text);
        s->seen.push_back(std::string("data ") + name + " " + text);
        return nullptr;
    }
    static void *end(char *name, void *user)
    {
        static_cast<XmlSeen *>(user)->seen.push_back(std::string("end ") + name);
        return nullptr;
    }
    static void *docs(char *, void *user)
    {
        static_cast<XmlSeen *>(user)->seen.push_back("docs");
        return nullptr;
    }
};

TEST(WebClasses, XmlEventsReachTheRegisteredFunctions)
{
    cXml xml;
    ASSERT_EQ(xml.Create(), 0);
    XmlSeen seen{&xml, {}};
    xml.SetCBStartDocs(XmlSeen::docs, &seen);
    xml.SetCBStartTags(XmlSeen::start, &seen);
    xml.SetCBData(XmlSeen::data, &seen);
    xml.SetCBEndTags(XmlSeen::end, &seen);
    char text[] = "<?xml version='1.0'?><cam id='7'>front</cam>";
    // The expected order is the document start, then the element's start with its id, then its
    // text, then its end.
    EXPECT_GT(xml.GetItems(text), 0);
    EXPECT_EQ(seen.seen, (std::vector<std::string>{"docs", "start cam id=7", "data cam front", "end cam"}));
    EXPECT_EQ(xml.Destroy(), 0);
}

/* cNIC offers binder's methods to classes derived from it. */
class Interfaces : public cNIC {
public:
    using CxNIC::GetBroadcastIP;
    using CxNIC::GetIFCount;
    using CxNIC::GetIP;
};

TEST(WebClasses, NicCountsTheMachinesInterfaces)
{
    Interfaces nic;
    ASSERT_EQ(nic.Create(), 0);
    EXPECT_GE(nic.GetIFCount(), 1) << "lo at least";
    char ip[16] = "", broadcast[16] = "";
    // ip holds 16 bytes, which fits the longest dotted address plus its terminator.
    EXPECT_GE(nic.GetIP(ip), 1) << "the primary adapter's index";
    EXPECT_STRNE(ip, "");
    EXPECT_GE(nic.GetBroadcastIP(broadcast), 1);
    EXPECT_EQ(nic.Destroy(), 0);
}

} // namespace

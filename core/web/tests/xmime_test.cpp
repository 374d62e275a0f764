/* The MIME reader: part bodies out of a multipart stream fed whole parts or
 * small pieces, the header name in any case, and input beyond its limits. */
#include "xmime.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::string body(int n, int seed)
{
    std::string b;
    for (int i = 0; i < n; i++)
        b += static_cast<char>((i * 7 + seed) % 256 == '\r' ? 'r' : (i * 7 + seed) % 256);
    return b;
}

class Mime : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(new_xmime(&m), 0);
        ASSERT_EQ(m->ops->init(m), 0);
        gather.assign(XMIME_GATHER, '\0');
    }
    void TearDown() override
    {
        if (m != nullptr)
            m->ops->final(m);
        delete_xmime(&m);
    }
    /* (body, type) of every part completed while feeding text in pieces; a
     * call takes one header, so calls without new bytes take the headers a
     * large piece brought along */
    std::vector<std::pair<std::string, std::string>> feed(const std::string &text, size_t piece)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (size_t at = 0; at < text.size() + 4 * piece; at += piece) {
            const std::string chunk = at < text.size() ? text.substr(at, piece) : "";
            char type[XMIME_TEXT] = "";
            const int n = m->ops->get_contents(m, chunk.data(), static_cast<int>(chunk.size()), &gather[0], type);
            if (n > 0)
                out.emplace_back(gather.substr(0, static_cast<size_t>(n)), type);
        }
        return out;
    }
    xmime *m = nullptr;
    std::string gather;
};

TEST_F(Mime, ThreePartsOneChunkEach)
{
    const std::string b1 = body(500, 1), b2 = body(800, 2), b3 = body(40, 3);
    const std::string chunks[] = {
        "--B\r\nContent-Type: image/jpeg\r\n\r\n" + b1,
        "\r\n--B\r\ncontent-TYPE: image/jpeg\r\n\r\n" + b2,
        "\r\n--B\r\nContent-Type: text/plain\r\n\r\n" + b3,
    };
    std::vector<int> results;
    std::vector<std::string> types;
    for (const std::string &c : chunks) {
        char type[XMIME_TEXT] = "";
        results.push_back(m->ops->get_contents(m, c.data(), static_cast<int>(c.size()), &gather[0], type));
        types.push_back(type);
        if (results.size() == 2) {
            EXPECT_EQ(gather.substr(0, b1.size()), b1);
        }
        if (results.size() == 3) {
            EXPECT_EQ(gather.substr(0, b2.size()), b2);
        }
    }
    EXPECT_EQ(results, (std::vector<int>{0, 500, 800}));
    EXPECT_EQ(types, (std::vector<std::string>{"image/jpeg", "image/jpeg", "text/plain"}));
    EXPECT_STREQ(m->boundary, "B");
}

TEST_F(Mime, SmallPiecesGiveTheSameBodies)
{
    const std::string b1 = body(3000, 4), b2 = body(2000, 5);
    const std::string stream = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 3000\r\n\r\n" + b1 +
                               "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + b2 +
                               "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n";
    for (size_t piece : {1u, 7u, 97u, 4096u}) {
        m->ops->final(m);
        ASSERT_EQ(m->ops->init(m), 0);
        const auto parts = feed(stream, piece);
        ASSERT_EQ(parts.size(), 2u) << piece;
        EXPECT_EQ(parts[0].first, b1) << piece;
        EXPECT_EQ(parts[1].first, b2) << piece;
    }
}

TEST_F(Mime, ACamerasAnswerInSmallPieces)
{
    const std::string b1 = body(809, 1), b2 = body(810, 2);
    const std::string stream = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n"
                               "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 809\r\n\r\n" +
                               b1 + "\r\n--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 810\r\n\r\n" + b2 +
                               "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n";
    const auto parts = feed(stream, 97);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].first, b1);
    EXPECT_EQ(parts[1].first, b2);
    EXPECT_EQ(parts[1].second, "image/jpeg");
}

TEST_F(Mime, InputBeyondTheLimitsIsCutOrDropped)
{
    const std::string long_value(3 * XMIME_TEXT, 'v');
    const std::string header = "--B\r\nContent-Type: " + long_value + "\r\n\r\nabc\r\n--B\r\nContent-Type: x\r\n\r\n";
    char type[XMIME_TEXT] = "";
    EXPECT_EQ(m->ops->get_contents(m, header.data(), static_cast<int>(header.size()), &gather[0], type), 0);
    EXPECT_EQ(strlen(type), XMIME_TEXT - 1u) << "the value is cut to its buffer";

    /* a part larger than the gathering buffer: dropped, and the next parts
     * come through */
    m->ops->final(m);
    ASSERT_EQ(m->ops->init(m), 0);
    const std::string big(XMIME_GATHER / 4, 'z');
    std::string stream = "--B\r\nContent-Type: image/jpeg\r\n\r\n";
    for (int i = 0; i < 5; i++)
        stream += big;
    const std::string small = body(100, 9);
    stream += "\r\n--B\r\nContent-Type: image/jpeg\r\n\r\n" + small + "\r\n--B\r\nContent-Type: image/jpeg\r\n\r\n";
    const auto parts = feed(stream, big.size());
    ASSERT_EQ(parts.size(), 1u) << "the part too large is dropped whole";
    EXPECT_EQ(parts[0].first, small);

    const char *noise[] = {"", "-", "--", "\r\n--", "Content-Type", "content-type: a\r\n", "--\r\n\r\n"};
    for (const char *t : noise)
        EXPECT_GE(m->ops->get_contents(m, t, static_cast<int>(strlen(t)), &gather[0], type), 0) << t;
}

/* Whatever a server sends and however it is cut, each byte fed is looked at
 * a few times, not once per chunk that follows it. */
TEST_F(Mime, TheWorkIsLinearInTheBytesFedWhateverTheyHold)
{
    const std::string fill(XMIME_GATHER - 4096, 'x');
    const std::string openings[] = {
        "",                               /* a plain page: neither boundary nor header */
        "\r\n--",                         /* a boundary line that never ends */
        "--B\r\nContent-Type: ",          /* a header value that never ends */
        "--B\r\nContent-Type: a\r\n",     /* a header block that never ends */
        "--B\r\nContent-Type: a\r\n\r\n", /* a part that never ends */
    };
    for (const std::string &opening : openings) {
        m->ops->final(m);
        ASSERT_EQ(m->ops->init(m), 0);
        const std::string stream = opening + fill;
        long long fed = 0;
        for (size_t at = 0; at < stream.size(); at += 512) {
            const std::string chunk = stream.substr(at, 512);
            char type[XMIME_TEXT] = "";
            EXPECT_EQ(m->ops->get_contents(m, chunk.data(), static_cast<int>(chunk.size()), &gather[0], type), 0);
            fed += static_cast<long long>(chunk.size());
        }
        EXPECT_LE(m->work, 3 * fed) << "opening " << testing::PrintToString(opening);
    }
}

/* Many small Content-Type headers and no boundary line (a fuzzer's
 * finding, fuzz/corpus/mime/rescan, repeated to 3.4 MB): the scans look at
 * each byte a bounded number of times however many headers complete. */
TEST_F(Mime, ManyHeadersWithoutABoundaryStayLinear)
{
    FILE *f = fopen(TV_SOURCE "/fuzz/corpus/mime/rescan", "rb");
    ASSERT_NE(f, nullptr);
    std::string pattern(4096, '\0');
    pattern.resize(fread(&pattern[0], 1, pattern.size(), f));
    fclose(f);
    ASSERT_GT(pattern.size(), 1000u);
    std::string stream;
    while (stream.size() < 3400000)
        stream += pattern;
    long long fed = 0;
    for (size_t at = 0; at < stream.size(); at += 4096) {
        const std::string chunk = stream.substr(at, 4096);
        char type[XMIME_TEXT] = "";
        m->ops->get_contents(m, chunk.data(), static_cast<int>(chunk.size()), &gather[0], type);
        fed += static_cast<long long>(chunk.size());
    }
    EXPECT_LE(m->work, 8 * fed);
}

/* get_header through its slot with the two-int state record callers pass,
 * guarded on both sides: nothing past it is read or written, and a header
 * fed in pieces is found whole. */
TEST_F(Mime, GetHeaderKeepsToItsTwoIntRecord)
{
    struct Guarded {
        int before[4];
        xmime_search state;
        int after[4];
    } g;
    memset(&g, 0x5A, sizeof g);
    g.state = {0, 0};
    const std::string text = "--B\r\nContent-Type: image/jpeg\r\nX: 1\r\n\r\nbody";
    char value[XMIME_TEXT] = "";
    int r = 0;
    for (int n = 1; n <= static_cast<int>(text.size()) && r == 0; n++)
        r = m->ops->get_header(m, text.data(), n, value, &g.state);
    EXPECT_EQ(r, static_cast<int>(text.find("body")));
    EXPECT_STREQ(value, "image/jpeg");
    EXPECT_EQ(g.state.value_length, 10);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(g.before[i], 0x5A5A5A5A);
        EXPECT_EQ(g.after[i], 0x5A5A5A5A);
    }
    static_assert(sizeof(xmime_search) == 2 * sizeof(int), "the contract's record: two ints");
}

} // namespace

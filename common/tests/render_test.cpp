/*
 * Checks the three hex-dump writers: fprint_buffer into a caller's buffer with CRLF line ends,
 * display_buffer to stderr with LF, and dump_buffer to a file in binary groups. The render helper
 * works out the room a caller must supply and puts guard bytes after it, so any write past that
 * room fails the test. The lines helper splits on the line end and also fails when text is left
 * over without one. Every expected count follows one rule: each framed line holds 45 characters
 * plus CRLF, 47 bytes in all.
 */
#include "utilbox.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRule = "+--------+-------------------------+--------+";

/* Renders into a buffer with guard bytes after the promised room. */
std::string render(const char *title, const std::vector<unsigned char> &data, int len, int *result)
{
    // The length is clamped to 0..10240 the same way the library caps it, so -5 counts as 0 and
    // 20000 counts as 10240.
    size_t n = static_cast<size_t>(len < 0 ? 0 : len > 10240 ? 10240 : len);
    // The room is 94 for the title's rule and title line, 47 for each 8-byte data line, 47 for
    // each of the two closing and opening rules, and 1 for the NUL. For example, 9 untitled bytes
    // need 47*(2+2)+1 = 189.
    size_t room = (title ? 94 : 0) + 47 * ((n + 7) / 8 + 2) + 1;
    std::vector<char> out(room + 64, '\x7f');
    *result = fprint_buffer(title, data.data(), len, out.data());
    // Only the first changed guard byte is reported; one report is enough to fail the test.
    for (size_t i = room; i < out.size(); i++)
        if (out[i] != '\x7f') {
            ADD_FAILURE() << "wrote past the documented size at " << i;
            break;
        }
    // The text ends at the first NUL, so a missing terminator inside the room would show up as a
    // wrong length.
    return std::string(out.data());
}

std::vector<std::string> lines(const std::string &text, const std::string &end)
{
    std::vector<std::string> out;
    size_t pos = 0, next;
    while ((next = text.find(end, pos)) != std::string::npos) {
        out.push_back(text.substr(pos, next - pos));
        pos = next + end.size();
    }
    // If anything follows the last line end, the text has an unended line and this check fails.
    EXPECT_EQ(pos, text.size()) << "every line is ended";
    return out;
}

TEST(FprintBuffer, CountsOfFramesAndPartialLines)
{
    std::vector<unsigned char> data(20000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<unsigned char>(i);
    // Each expected count is 47 times the number of lines: 94 is two rules, 141 adds one data
    // line, 188 adds a title or a second data line, and 1282 is 1280 data lines plus two rules.
    struct {
        const char *title;
        int len;
        int expect;
    } cases[] = {
        {nullptr, 0, 94},
        {"t", 0, 188},
        {nullptr, 9, 188},
        {nullptr, 8, 141},
        {nullptr, -5, 94},
        {"T", 10240, 94 + 47 * 1282},
        {"T", 20000, 94 + 47 * 1282},
    };
    for (auto &c : cases) {
        int n = 0;
        std::string text = render(c.title, data, c.len, &n);
        EXPECT_EQ(n, c.expect) << c.len;
        // The returned count equals the length of the text written, not counting the NUL.
        EXPECT_EQ(text.size(), static_cast<size_t>(n));
        for (const std::string &l : lines(text, "\r\n"))
            EXPECT_EQ(l.size(), 45u) << l;
    }
    // 60349 is the largest buffer any call can need: a title, the capped 1282 lines, and the NUL.
    EXPECT_EQ(94 + 47 * 1282 + 1, 60349);
}

TEST(FprintBuffer, NineBytesGiveAPaddedSecondLine)
{
    std::vector<unsigned char> data = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'z'};
    int n = 0;
    std::vector<std::string> l = lines(render(nullptr, data, 9, &n), "\r\n");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], kRule);
    EXPECT_EQ(l[1], "|00000000| 41 42 43 44 45 46 47 48 |ABCDEFGH|");
    // The second line starts at offset 8 and holds one byte; seven missing "xx " groups become 21
    // blanks, and the ASCII column is padded with spaces.
    EXPECT_EQ(l[2], "|00000008| 7a " + std::string(21, ' ') + "|z       |");
    EXPECT_EQ(l[3], kRule);
}

TEST(FprintBuffer, TitleRightAlignedAndCutToItsField)
{
    std::vector<unsigned char> data = {1};
    int n = 0;
    std::vector<std::string> l = lines(render("dump", data, 1, &n), "\r\n");
    EXPECT_EQ(l[0], "+-------------------------------------------+");
    // The title is right-aligned in a 43-character field: 39 blanks plus "dump".
    EXPECT_EQ(l[1], "|" + std::string(39, ' ') + "dump|");
    std::string longt(500, 'x');
    // The 'S' at the front shows that an over-long title keeps its start and is cut at the end.
    longt[0] = 'S';
    l = lines(render(longt.c_str(), data, 1, &n), "\r\n");
    // The title's length does not change the count: two title lines plus rule, data line and rule,
    // which is 94 + 141.
    EXPECT_EQ(n, 94 + 47 * 3);
    EXPECT_EQ(l[1], "|S" + std::string(42, 'x') + "|");
    EXPECT_EQ(l[2], kRule);
}

TEST(AsciiColumn, PrintableRangeOnly)
{
    std::vector<unsigned char> data = {0x1f, 0x20, 0x41, 0x7e, 0x7f, 0x80, 0xff, 0x00};
    int n = 0;
    std::vector<std::string> l = lines(render(nullptr, data, 8, &n), "\r\n");
    // Only 0x20 to 0x7e appear as themselves; 0x1f, 0x7f, 0x80, 0xff and 0x00 all become '.'.
    EXPECT_EQ(l[1], "|00000000| 1f 20 41 7e 7f 80 ff 00 |. A~....|");
}

// 20000 bytes are capped to 1280 lines; the last one starts at 1279 * 8 = 10232, which is 0x27f8.
TEST(DisplayBuffer, CapsAt1280LinesEndingAt27f8)
{
    std::vector<unsigned char> data(20000, 'a');
    testing::internal::CaptureStderr();
    int rc = display_buffer("big", data.data(), 20000);
    std::string text = testing::internal::GetCapturedStderr();
    std::vector<std::string> l = lines(text, "\n");
    // The output has three header lines (rule, title, rule), 1280 data lines, a closing rule and a
    // trailing empty line.
    ASSERT_EQ(l.size(), 3u + 1280u + 2u);
    EXPECT_EQ(l[1], "|" + std::string(40, ' ') + "big|");
    EXPECT_EQ(l[3], "|00000000| 61 61 61 61 61 61 61 61 |aaaaaaaa|");
    EXPECT_EQ(l[3 + 1279].substr(0, 10), "|000027f8|");
    EXPECT_EQ(l[3 + 1280], kRule);
    EXPECT_EQ(l[3 + 1281], "") << "a blank line follows the frame";
    EXPECT_EQ(rc, 47);
}

TEST(DisplayBuffer, ShortLineIsPaddedLikeFprint)
{
    std::vector<unsigned char> data = {'q', 'r', 's'};
    testing::internal::CaptureStderr();
    display_buffer(nullptr, data.data(), 3);
    std::vector<std::string> l = lines(testing::internal::GetCapturedStderr(), "\n");
    ASSERT_GE(l.size(), 4u);
    // Three bytes leave five empty groups, which are 15 blanks.
    EXPECT_EQ(l[3], "|00000000| 71 72 73 " + std::string(15, ' ') + "|qrs     |");
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// dump_buffer prints each byte as eight binary digits, four to a line, in 60-character LF-ended
// lines; the right-hand column stays blank in both cases here.
TEST(DumpBuffer, OneByteFile)
{
    std::string path = testing::TempDir() + std::to_string(getpid()) + "_dump_one.log";
    unsigned char b = 0xA5;
    EXPECT_EQ(dump_buffer("one", &b, 1, path.c_str()), 0);
    std::string expect = "+----------------------------------------------------------+\n"
                         "|" +
                         std::string(55, ' ') +
                         "one|\n"
                         "+--------+-------------------------------------+-----------+\n"
                         "|00000000| 10100101 " +
                         std::string(27, ' ') +
                         "|           |\n"
                         "+--------+-------------------------------------+-----------+\n";
    EXPECT_EQ(slurp(path), expect);
    unlink(path.c_str());
}

TEST(DumpBuffer, LinesOfFourAndFailureWritesNothing)
{
    std::string path = testing::TempDir() + std::to_string(getpid()) + "_dump_five.log";
    unsigned char d[5] = {0, 1, 2, 0x80, 0xff};
    ASSERT_EQ(dump_buffer("five", d, 5, path.c_str()), 0);
    std::vector<std::string> l = lines(slurp(path), "\n");
    // The six lines are the top rule, the title, a rule, two data lines (4 + 1 bytes) and the
    // closing rule.
    ASSERT_EQ(l.size(), 6u);
    for (const std::string &s : l)
        EXPECT_EQ(s.size(), 60u) << s;
    EXPECT_EQ(l[3], "|00000000| 00000000 00000001 00000010 10000000 |           |");
    EXPECT_EQ(l[4].substr(0, 20), "|00000004| 11111111 ");
    unlink(path.c_str());
    // A path whose directory does not exist makes dump_buffer return -1.
    EXPECT_EQ(dump_buffer("x", d, 5, "/nonexistent-dir/dump.log"), -1);
}

} // namespace

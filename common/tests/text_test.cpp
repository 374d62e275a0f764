/*
 * Checks the plain C string helpers: character search, in-place replace, case change and cut,
 * bracket trimming, hex parsing, backslash path splitting, and byte/wide conversion. Each table of
 * cases feeds one or more helpers, and the text after << names the failing input.
 */
#include "utilbox.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <string>

namespace {

TEST(Index, FirstAndLast)
{
    // get_lastindex gives -1 when the character is absent, but get_firstindex gives 0, which is
    // also what it gives for a match at position 0. Searching for '\0' finds nothing.
    struct {
        const char *text;
        char c;
        int last, first;
    } cases[] = {
        {"banana", 'a', 5, 1}, {"banana", 'b', 0, 0}, {"banana", 'x', -1, 0}, {"", 'a', -1, 0}, {"abc", '\0', -1, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(get_lastindex(c.text, c.c), c.last) << c.text << " " << c.c;
        EXPECT_EQ(get_firstindex(c.text, c.c), c.first) << c.text << " " << c.c;
    }
}

TEST(InPlace, ReplaceTruncateAndCase)
{
    char t[] = "a.b.c";
    // The return value is the number of characters replaced.
    EXPECT_EQ(replace_str(t, '.', '/'), 2);
    EXPECT_STREQ(t, "a/b/c");
    char empty[] = "";
    EXPECT_EQ(replace_str(empty, 'a', 'b'), 0);
    char mixed[] = "Hello, W\xe4rld 9z";
    EXPECT_EQ(str_to_uppercase(mixed), 0);
    // Only ASCII letters change; the byte 0xe4, the digit and the punctuation stay as they are.
    EXPECT_STREQ(mixed, "HELLO, W\xe4RLD 9Z");
    EXPECT_EQ(str_to_lowercase(mixed), 0);
    EXPECT_STREQ(mixed, "hello, w\xe4rld 9z");
    EXPECT_EQ(truncate_str(mixed, 5), 0);
    // After the cut the text has 5 characters, so 6 is past its end; -1 is also returned for a
    // negative index or a huge one.
    for (int outside : {-1, 6, 1 << 30}) /* found by fuzz/text_helpers_fuzz */
        EXPECT_EQ(truncate_str(mixed, outside), -1) << outside;
    EXPECT_EQ(truncate_str(nullptr, 0), -1);
    // The failed calls left the text exactly as the first cut made it.
    EXPECT_STREQ(mixed, "hello");
}

TEST(Trimstr, Cases)
{
    // A start character of '\0' copies from the first character. A newline ends the copy just as
    // the end character does, and a later start character is skipped but still counted. If the
    // start character is never found, the result is -1 and out is left alone.
    struct {
        const char *src;
        char a, b;
        int count;
        const char *out; /* nullptr: output left unchanged */
    } cases[] = {
        {"[abc]", '[', ']', 3, "abc"},      {"key\nrest", '\0', ']', 3, "key"},
        {"x[ab[cd]z", '[', ']', 5, "abcd"}, /* a later start character is skipped and counted */
        {"[open", '[', ']', 4, "open"},     /* ends at the terminator */
        {"none", '[', ']', -1, nullptr},    {"", '\0', ']', -1, nullptr},
        {"all", '\0', '\0', 3, "all"},
    };
    for (auto &c : cases) {
        char out[32] = "unchanged";
        EXPECT_EQ(get_trimstr(c.src, c.a, c.b, out), c.count) << c.src;
        EXPECT_STREQ(out, c.out ? c.out : "unchanged") << c.src;
    }
}

TEST(Hex, DigitsAndPairs)
{
    EXPECT_EQ(hex_to_digit("7f"), 127);
    EXPECT_EQ(hex_to_digit("FF"), 255);
    EXPECT_EQ(hex_to_digit("00"), 0);
    EXPECT_EQ(hex_to_digit("a0"), 160);
    // The first character is not checked: 'G' gives ('G' - '0') * 16 = 23 * 16 = 368.
    EXPECT_EQ(hex_to_digit("G0"), ('G' - '0') * 16);
    // ' ' - '0' is -16, which as an unsigned char is 240, so the result is 240 * 16 + 1 = 3841.
    EXPECT_EQ(hex_to_digit(" 1"), static_cast<unsigned char>(' ' - '0') * 16 + 1);
    const char *in = "09AFafgZ";
    // ascii_to_hex accepts either case and maps any non-hex character to 0.
    int expect[] = {0, 9, 10, 15, 10, 15, 0, 0};
    for (int i = 0; in[i]; i++)
        EXPECT_EQ(ascii_to_hex(in[i]), expect[i]) << in[i];
}

TEST(FileNames, BackslashPaths)
{
    struct {
        const char *path, *name, *ext, *only;
    } cases[] = {
        {"C:\\dir\\name.ext", "name.ext", "ext", "name"},
        {"C:\\dir\\arch.tar.gz", "arch.tar.gz", "gz", "arch"},
        {"plain", "plain", "", "plain"},
        {"C:\\dir\\", "", "", ""},
        {"", "", "", ""},
    };
    // The name is what follows the last backslash, the extension what follows the last dot ("gz"),
    // and the bare name stops at the first dot ("arch"). A trailing backslash gives empty results.
    for (auto &c : cases) {
        char out[64];
        EXPECT_EQ(get_filename(c.path, out), static_cast<int>(strlen(c.name))) << c.path;
        EXPECT_STREQ(out, c.name);
        EXPECT_EQ(get_fileext(c.path, out), static_cast<int>(strlen(c.ext))) << c.path;
        EXPECT_STREQ(out, c.ext);
        EXPECT_EQ(get_filename_only(c.path, out), out);
        EXPECT_STREQ(out, c.only) << c.path;
    }
}

TEST(Wide, DefaultLocaleMapsBytesToUnitsAndBack)
{
    // Only the "C" locale maps each byte to the wide unit of the same value; 0xe9 becomes 0x00e9.
    ASSERT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
    wchar_t w[8];
    EXPECT_EQ(ascii_to_unicode(w, "a\xe9z", 8), 3);
    EXPECT_EQ(w[0], L'a');
    EXPECT_EQ(w[1], static_cast<wchar_t>(0xe9));
    EXPECT_EQ(w[3], L'\0');
    char back[8];
    EXPECT_EQ(unicode_to_ascii(back, w, 8), 3);
    EXPECT_STREQ(back, "a\xe9z");
    wchar_t wide[] = {L'a', 0x263a, 0};
    // A unit that fits in no byte, 0x263a, makes unicode_to_ascii return -1.
    EXPECT_EQ(unicode_to_ascii(back, wide, 8), -1);
    EXPECT_EQ(ascii_to_unicode(w, "abcdef", 3), 3) << "at most max units";
    EXPECT_EQ(ascii_to_unicode(nullptr, "abcdef", 0), 6) << "no buffer: the length";
}

} // namespace

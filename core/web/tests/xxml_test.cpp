/* The XML reader: the callback order of its rules, attributes, element text,
 * and text that breaks the rules (nothing read or written outside the
 * buffers, no endless walk). */
#include "xxml.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Tests the XML reader through its ops table: the order of callbacks for each rule, attribute
// lookup, the helpers' counts and copies, and text that breaks the rules. Events records each
// callback as a string so that whole sequences can be compared. The tests show the slots as 0
// declaration, 1 end of text, 2 start tag, 3 end tag and 4 text. The Xml fixture registers one
// forwarder per slot, all sharing one Events. It also checks that indices 5 and -1 are refused.
// The last test feeds broken, oversized and random text and expects every walk to end with the
// end-of-text event.
struct Events {
    xxml *x;
    std::vector<std::string> seen; /* "index:name", and ":item" for the text event */

    // Builds the index, then ":name" when a name is given. For text and start events it adds ":"
    // and the reader's item buffer, which holds the element text or the tag body at that moment.
    static void *on(char *name, void *user, int index)
    {
        Events *e = static_cast<Events *>(user);
        std::string s = std::to_string(index);
        if (name != nullptr)
            s += ":" + std::string(name);
        if (index == XXML_TEXT || index == XXML_START_TAG)
            s += ":" + std::string(e->x->item);
        e->seen.push_back(s);
        return nullptr;
    }
    // A callback gets no slot index, so each slot gets its own forwarder that passes one in.
    static void *on0(char *n, void *u) { return on(n, u, 0); }
    static void *on1(char *n, void *u) { return on(n, u, 1); }
    static void *on2(char *n, void *u) { return on(n, u, 2); }
    static void *on3(char *n, void *u) { return on(n, u, 3); }
    static void *on4(char *n, void *u) { return on(n, u, 4); }
};

class Xml : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(new_xxml(&x), 0);
        ev.x = x;
        const xxml_callback all[] = {Events::on0, Events::on1, Events::on2, Events::on3, Events::on4};
        for (int i = 0; i < XXML_CALLBACKS; i++)
            ASSERT_EQ(x->ops->set_callback(x, i, all[i], &ev), 0);
        // Index 5 is one past the last of the five slots.
        EXPECT_EQ(x->ops->set_callback(x, 5, all[0], &ev), -1);
        EXPECT_EQ(x->ops->set_callback(x, -1, all[0], &ev), -1);
    }
    void TearDown() override { delete_xxml(&x); }
    xxml *x = nullptr;
    Events ev;
};

TEST_F(Xml, CallbacksComeInTheOrderOfTheText)
{
    struct {
        const char *text;
        std::vector<std::string> seen;
    } cases[] = {
        {"<?xml version='1.0'?><a>x</a>", {"0", "2:a:a", "4:a:x", "3:a", "1"}},
        {"<b/>", {"2:b:b", "3:b", "1"}},
        {"<item id='7' n=\"2\"/>", {"2:item:item id='7' n=\"2\"", "3:item", "1"}},
        {"<a>\r\n<b>t\r\n</b></a>", {"2:a:a", "2:b:b", "4:b:t", "3:b", "3:a", "1"}},
        {"", {"1"}},
    };
    // In the fourth case, the CR LF between <a> and <b> copies as empty and fires nothing, and
    // "t\r\n" is reported as "t".
    for (auto &c : cases) {
        ev.seen.clear();
        x->ops->parse(x, c.text);
        EXPECT_EQ(ev.seen, c.seen) << c.text;
    }
    // Steps are "a", "b" and the whole tag "<c>".
    EXPECT_EQ(x->ops->parse(x, "ab<c>"), 3) << "one step per position visited, a tag is one";
}

TEST_F(Xml, AttributesAreAPlainSubstringSearch)
{
    struct {
        const char *text, *name;
        int found;
        const char *value;
    } cases[] = {
        {"item id='7'", "id", 1, "7"},
        {"item id='7'", "d", 1, "7"},
        {"item name=\"two words\"", "name", 1, "two words"},
        {"item v=\"a\\\"b\" w='c'", "v", 1, "a\\\"b"},
        {"item id", "id", 0, ""},
        {"item id=7", "id", 0, ""},
        {"item id='open", "id", 0, "open"},
        {"item", "zz", 0, ""},
    };
    for (auto &c : cases) {
        // Prefilled with "junk" to show that every case clears or overwrites it.
        char out[XXML_ITEM] = "junk";
        EXPECT_EQ(x->ops->get_attr(x, c.text, c.name, out), c.found) << c.text << " / " << c.name;
        EXPECT_STREQ(out, c.value) << c.text;
    }
}

TEST_F(Xml, HelpersCountWhatTheyWalk)
{
    char out[XXML_ITEM];
    EXPECT_EQ(x->ops->get_data(x, "text\r\n<next>", out), 6) << "CR LF counted";
    EXPECT_STREQ(out, "text") << "but not copied";
    EXPECT_EQ(x->ops->get_data(x, "", out), 0);
    EXPECT_STREQ(out, "");
    int walked = 0;
    // Eight characters and the ">" make 9; the "/" is dropped from the copy and 0 marks a
    // self-closing tag.
    EXPECT_EQ(x->ops->get_tag(x, "b x='1'/>rest", out, &walked), 0);
    EXPECT_STREQ(out, "b x='1'");
    EXPECT_EQ(walked, 9);
    walked = 0;
    EXPECT_EQ(x->ops->get_tag(x, "a>", out, &walked), 1);
    EXPECT_EQ(walked, 2);
    x->ops->get_tag_id(x, "item id='7'", out);
    EXPECT_STREQ(out, "item");
}

TEST_F(Xml, TextThatBreaksTheRulesIsReadSafely)
{
    // A name and an attribute value each longer than the item buffer, then element text twice its
    // size.
    const std::string long_tag = "<" + std::string(3 * XXML_ITEM, 'n') + " a='" + std::string(2 * XXML_ITEM, 'v') +
                                 "'>" + std::string(2 * XXML_ITEM, 't');
    const char *broken[] = {"<", "<a", "<?", "</", "<a b='1", "a>b>c", "<a><<<</>", "<//>", "<?>"};
    for (const char *t : broken) {
        ev.seen.clear();
        x->ops->parse(x, t);
        ASSERT_FALSE(ev.seen.empty()) << t;
        // Each broken text ends with the end-of-text event "1".
        EXPECT_EQ(ev.seen.back(), "1") << t << ": the walk reaches the end";
    }
    ev.seen.clear();
    x->ops->parse(x, long_tag.c_str());
    // After the walk the item buffer holds the element text, cut to its size.
    EXPECT_EQ(std::string(x->item), std::string(XXML_ITEM - 1, 't')) << "the element text, cut to the item buffer";
    char out[XXML_ITEM];
    // The long value still finds its closing quote, so 1 is returned with a cut copy.
    EXPECT_EQ(x->ops->get_attr(x, long_tag.c_str(), "a", out), 1);
    EXPECT_EQ(strlen(out), XXML_ITEM - 1u);
    int walked = 0;
    EXPECT_EQ(x->ops->get_attr(x, "<a b='1'>", "b", nullptr), -1) << "no output: refused";
    EXPECT_EQ(x->ops->get_data(x, nullptr, out), -1);
    EXPECT_EQ(x->ops->get_data(x, "abc", nullptr), -1);
    EXPECT_EQ(x->ops->get_tag_id(x, nullptr, out), -1);
    EXPECT_EQ(x->ops->get_tag_id(x, "a b", nullptr), -1);
    EXPECT_EQ(x->ops->get_tag(x, nullptr, out, &walked), -1);
    EXPECT_EQ(x->ops->get_tag(x, "a>", nullptr, &walked), -1);
    EXPECT_EQ(x->ops->get_tag(x, "a>", out, nullptr), -1);
    // A fixed seed repeats the same 2000 texts built from the reader's special characters. There
    // are no expectations here; the test passes when every call returns.
    srand(7);
    const char alphabet[] = "<>/?='\" ab\\\r\n";
    for (int round = 0; round < 2000; round++) {
        std::string t;
        for (int i = rand() % 64; i > 0; i--)
            t += alphabet[rand() % (sizeof alphabet - 1)];
        x->ops->parse(x, t.c_str());
        x->ops->get_attr(x, t.c_str(), "a", out);
    }
}

} // namespace

/*
 * Tests the doubly linked list of byte blocks through its ops table; the fixture gives each test a
 * fresh, initialised list and afterwards clears, finalises and deletes it. The tests pin down
 * where each call leaves the cursor and what codes or step counts walking, search, drop and remove
 * return. They also check that calls on an empty list leave output arguments untouched, and the
 * print format. A last test drives the same calls through xdlistpack, which holds a list of its
 * own.
 */
#include "xdlist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(new_xdlist(&l), 0);
        ASSERT_EQ(l->ops->init(l), 0);
    }
    void TearDown() override
    {
        l->ops->clear(l);
        l->ops->final(l);
        delete_xdlist(&l);
    }
    void add(const char *s) { ASSERT_EQ(l->ops->append(l, s, static_cast<int>(strlen(s))), 0); }
    /* The cursor's block as text. */
    std::string curr()
    {
        void *b = nullptr;
        int n = -1;
        if (l->ops->get_curr(l, &b, &n) != 0)
            return "<empty>";
        // Blocks carry no terminator, so the reported length bounds the string.
        return std::string(static_cast<const char *>(b), static_cast<size_t>(n));
    }
    std::string all()
    {
        std::string out;
        void *b;
        int n;
        // get_top followed by get_next visits the nodes in order and stops at the first nonzero
        // code. Each block is followed by a comma, so an empty block shows as a bare comma.
        for (int rc = l->ops->get_top(l, &b, &n); rc == 0; rc = l->ops->get_next(l, &b, &n))
            out += std::string(static_cast<const char *>(b), static_cast<size_t>(n)) + ",";
        return out;
    }
    xdlist *l = nullptr;
};

TEST_F(DList, EmptyListCodesWriteNoOutputs)
{
    // Sentinel values that no call on an empty list may overwrite; they are checked at the end.
    void *b = reinterpret_cast<void *>(0x1);
    int n = 77;
    EXPECT_EQ(l->ops->count(l), X_EMPTY_COUNT);
    EXPECT_EQ(l->ops->get_top(l, &b, &n), X_EMPTY);
    EXPECT_EQ(l->ops->get_last(l, &b, &n), X_EMPTY);
    EXPECT_EQ(l->ops->get_prev(l, &b, &n), X_EMPTY);
    EXPECT_EQ(l->ops->get_next(l, &b, &n), X_EMPTY);
    EXPECT_EQ(l->ops->get_curr(l, &b, &n), X_EMPTY);
    EXPECT_EQ(l->ops->search(l, "a", 1), X_EMPTY);
    EXPECT_EQ(l->ops->search_prev(l, "a", 1), X_EMPTY);
    EXPECT_EQ(l->ops->remove(l, &b, &n), X_EMPTY);
    // drop on an empty list reports X_NO_MATCH, not X_EMPTY.
    EXPECT_EQ(l->ops->drop(l, "a", 1), X_NO_MATCH);
    EXPECT_EQ(b, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(n, 77);
}

TEST_F(DList, CursorWalkAndCount)
{
    add("A");
    add("B");
    add("C");
    EXPECT_EQ(curr(), "C") << "append leaves the cursor on the new node";
    void *b;
    int n;
    ASSERT_EQ(l->ops->get_top(l, &b, &n), 0);
    EXPECT_EQ(curr(), "A");
    EXPECT_EQ(l->ops->get_prev(l, &b, &n), X_NO_NEXT);
    EXPECT_EQ(l->ops->get_next(l, &b, &n), 0);
    EXPECT_EQ(curr(), "B");
    EXPECT_EQ(l->ops->get_next(l, nullptr, nullptr), 0);
    EXPECT_EQ(l->ops->get_next(l, &b, &n), X_NO_NEXT);
    EXPECT_EQ(curr(), "C") << "stepping past the end leaves the cursor";
    l->ops->get_top(l, nullptr, nullptr);
    // From the top of three nodes, get_last reports the 2 steps it took; called again on the last
    // node, it reports 0.
    EXPECT_EQ(l->ops->get_last(l, nullptr, nullptr), 2) << "steps moved";
    EXPECT_EQ(l->ops->get_last(l, nullptr, nullptr), 0);
    l->ops->get_top(l, nullptr, nullptr);
    EXPECT_EQ(l->ops->count(l), 3);
    EXPECT_EQ(curr(), "C") << "count ends on the last node";
}

TEST_F(DList, AddToNextInsertsAfterTheCursor)
{
    // On an empty list, add_to_next creates the first node.
    ASSERT_EQ(l->ops->add_to_next(l, "A", 1), 0) << "into an empty list";
    add("B");
    l->ops->get_top(l, nullptr, nullptr);
    ASSERT_EQ(l->ops->add_to_next(l, "X", 1), 0);
    EXPECT_EQ(curr(), "X");
    l->ops->get_last(l, nullptr, nullptr);
    ASSERT_EQ(l->ops->add_to_next(l, "Z", 1), 0) << "on the last node: append";
    EXPECT_EQ(curr(), "Z");
    EXPECT_EQ(all(), "A,X,B,Z,");
    void *b;
    int n;
    l->ops->get_last(l, &b, &n);
    ASSERT_EQ(l->ops->get_prev(l, &b, &n), 0);
    EXPECT_EQ(std::string(static_cast<char *>(b), 1), "B") << "previous links are right";
}

TEST_F(DList, SearchOrderCursorThenTopwardThenLastward)
{
    for (const char *s : {"K1a", "K2", "K1b", "C"})
        add(s);
    // Leaves the cursor on K2, so the next search for "K1" looks toward the top first and lands on
    // K1a rather than K1b.
    l->ops->search(l, "K2", 2);
    EXPECT_EQ(l->ops->search(l, "K1", 2), 0);
    EXPECT_EQ(curr(), "K1a") << "toward the top first";
    // Last then previous puts the cursor on K1b, which itself matches.
    l->ops->get_last(l, nullptr, nullptr);
    l->ops->get_prev(l, nullptr, nullptr);
    EXPECT_EQ(l->ops->search(l, "K1", 2), 0);
    EXPECT_EQ(curr(), "K1b") << "the cursor's own node first";
    l->ops->get_top(l, nullptr, nullptr);
    EXPECT_EQ(l->ops->search(l, "C", 1), 0);
    EXPECT_EQ(curr(), "C") << "then toward the last node";
    EXPECT_EQ(l->ops->search(l, "Z", 1), -1);
    EXPECT_EQ(curr(), "C") << "a miss ends on the last node";
    l->ops->get_top(l, nullptr, nullptr);
    // From the top, search_next starts after K1a, and no later node begins with those 3 bytes.
    EXPECT_EQ(l->ops->search_next(l, "K1a", 3), -1) << "search_next skips its starting node";
    EXPECT_EQ(l->ops->search_prev(l, "K1b", 3), 0);
    EXPECT_EQ(curr(), "K1b");
}

TEST_F(DList, BlockShorterThanKeyIsNoMatch)
{
    add("A");
    EXPECT_EQ(l->ops->search(l, "AB", 2), -1);
    EXPECT_EQ(l->ops->drop(l, "AB", 2), X_NO_MATCH);
    // A node may hold no block; its length then reads as 0.
    ASSERT_EQ(l->ops->append(l, nullptr, 0), 0);
    EXPECT_EQ(l->ops->search(l, "x", 1), -1) << "a node without a block matches nothing";
    // A null key fails with -1 at every length, including 0.
    for (int length : {0, 1, 5}) {
        EXPECT_EQ(l->ops->search(l, nullptr, length), -1) << length;
        EXPECT_EQ(l->ops->search_prev(l, nullptr, length), -1) << length;
        EXPECT_EQ(l->ops->search_next(l, nullptr, length), -1) << length;
        EXPECT_EQ(l->ops->drop(l, nullptr, length), -1) << length;
    }
    EXPECT_EQ(all(), "A,,") << "a null key drops nothing";
}

TEST_F(DList, DropMovesTheCursorSensibly)
{
    for (const char *s : {"A", "B", "C"})
        add(s);
    ASSERT_EQ(l->ops->drop(l, "A", 1), 0);
    EXPECT_EQ(curr(), "B") << "dropping the top moves to the new top";
    // Dropping C while the cursor is on B leaves the cursor where it was.
    ASSERT_EQ(l->ops->drop(l, "C", 1), 0);
    EXPECT_EQ(curr(), "B");
    EXPECT_EQ(l->ops->drop(l, "Q", 1), X_NO_MATCH);
    ASSERT_EQ(l->ops->drop(l, "B", 1), 0);
    EXPECT_EQ(l->cursor, nullptr) << "dropping the only node empties the list";
    for (const char *s : {"A", "B", "C"})
        add(s);
    // Dropping the middle node moves the cursor to the previous one, A.
    ASSERT_EQ(l->ops->drop(l, "B", 1), 0);
    EXPECT_EQ(curr(), "A");
    EXPECT_EQ(all(), "A,C,");
    EXPECT_EQ(l->spare, nullptr);
}

TEST_F(DList, RemoveCopiesOrDiscardsTheLastNode)
{
    for (const char *s : {"one", "two", "three"})
        add(s);
    l->ops->get_top(l, nullptr, nullptr);
    char buf[16] = {};
    void *p = buf;
    int n = 0;
    // With the cursor on the top, remove reports 2 steps to the last node and copies "three",
    // length 5, into buf through p.
    EXPECT_EQ(l->ops->remove(l, &p, &n), 2) << "the steps to the last node";
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "three");
    // Null outputs discard the last node without copying anything.
    EXPECT_EQ(l->ops->remove(l, nullptr, nullptr), 0);
    EXPECT_EQ(curr(), "one");
    EXPECT_EQ(l->ops->clear(l), 0);
    EXPECT_EQ(l->cursor, nullptr);
    EXPECT_EQ(l->ops->remove(l, nullptr, nullptr), X_EMPTY);
}

TEST_F(DList, NullBlockNodeAndRefusedLength)
{
    // Length 5 with a null block is accepted, and the node reads back as null and 0.
    ASSERT_EQ(l->ops->append(l, nullptr, 5), 0);
    void *b = reinterpret_cast<void *>(0x1);
    int n = 9;
    ASSERT_EQ(l->ops->get_curr(l, &b, &n), 0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(l->ops->append(l, "x", -1), -1) << "a negative length is refused";
    EXPECT_EQ(l->ops->add_to_next(l, "x", -1), -1);
    EXPECT_EQ(l->ops->count(l), 1);
}

TEST_F(DList, PrintLines)
{
    testing::internal::CaptureStdout();
    l->ops->print(l);
    add("A");
    l->ops->print(l);
    std::string out = testing::internal::GetCapturedStdout();
    char expect[128];
    // An empty list prints one line of three null pointers; a one-node list prints its previous
    // link, the node and its next link.
    snprintf(expect, sizeof expect, "%p %p %p\n%p %p %p\n", nullptr, nullptr, nullptr, nullptr,
             static_cast<void *>(l->cursor), nullptr);
    EXPECT_EQ(out, expect);
}

TEST(DListPack, ForwardsToItsList)
{
    xdlistpack *p = nullptr;
    ASSERT_EQ(new_xdlistpack(&p), 0);
    ASSERT_EQ(p->ops->init(p), 0);
    ASSERT_NE(p->list, nullptr);
    int handles[3] = {7, 8, 9}; /* the socket pack keeps 4-byte handles */
    for (int &h : handles)
        ASSERT_EQ(p->ops->append(p, &h, sizeof h), 0);
    void *b;
    int n;
    int seen = 0;
    for (int rc = p->ops->get_top(p, &b, &n); rc == 0; rc = p->ops->get_next(p, &b, &n))
        seen = seen * 10 + *static_cast<int *>(b);
    EXPECT_EQ(seen, 789);
    EXPECT_EQ(p->ops->search(p, &handles[1], sizeof(int)), 0);
    // Dropping 8 leaves the cursor on 7.
    EXPECT_EQ(p->ops->drop(p, &handles[1], sizeof(int)), 0);
    EXPECT_EQ(p->ops->get_curr(p, &b, &n), 0);
    EXPECT_EQ(*static_cast<int *>(b), 7);
    // 8 goes in after 7, restoring 7, 8, 9 with the cursor on 8, so get_last then takes 1 step.
    EXPECT_EQ(p->ops->add_to_next(p, &handles[1], sizeof(int)), 0);
    EXPECT_EQ(p->ops->get_last(p, &b, &n), 1);
    EXPECT_EQ(p->ops->get_prev(p, &b, &n), 0);
    EXPECT_EQ(*static_cast<int *>(b), 8);
    // The cursor is on 8, one step from the last node 9, which is discarded.
    EXPECT_EQ(p->ops->remove(p, nullptr, nullptr), 1);
    EXPECT_EQ(p->ops->clear(p), 0);
    EXPECT_EQ(p->ops->get_top(p, &b, &n), X_EMPTY);
    EXPECT_EQ(p->ops->final(p), 0);
    EXPECT_EQ(p->list, nullptr);
    EXPECT_EQ(delete_xdlistpack(&p), 0);
}

} // namespace

/* The shared-memory channel: block sizes by type, typed reads and writes
 * with their byte orders and bounds, and two processes on one key (this
 * binary run again as the other process). */
#include "child_process.h"
#include "xshm.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

/* A key no other test process uses at the same time. */
int fresh_key(int n) { return 700000 + static_cast<int>(GetCurrentProcessId() % 50000) * 4 + n; }

class Shm : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(new_xshmpack(&p), 0); }
    void TearDown() override
    {
        // Closes only a pack that still has its ops.
        if (p != nullptr && p->ops != nullptr)
            p->ops->close(p);
        delete_xshmpack(&p);
    }
    // Reads n raw bytes from byte offset, whatever the block's type. EXPECT rather than ASSERT
    // lets the caller's check report the bytes as well.
    std::string bytes(int offset, int n)
    {
        std::string out(static_cast<size_t>(n), '\0');
        EXPECT_EQ(p->ops->read_bytes(p, &out[0], n, offset), 0);
        return out;
    }
    xshmpack *p = nullptr;
};

TEST_F(Shm, BlockSizeFollowsCountAndType)
{
    struct {
        int count;
        unsigned char type;
        int size;
    } cases[] = {{10, 'W', 20}, {10, 'b', 2}, {16, 'b', 2}, {3, 'n', 12}, {5, 'B', 5}, {2, 'i', 8}};
    for (auto &c : cases) {
        ASSERT_EQ(p->ops->open(p, fresh_key(0), c.count, c.type), 0) << c.type;
        EXPECT_EQ(p->ops->get_size(p), c.size) << c.count << c.type;
        EXPECT_EQ(p->shm->size, c.size);
        p->ops->close(p);
    }
    EXPECT_EQ(p->ops->set_size(p, 7), 7);
    // For a type not in that list, the count is ignored and the size comes from set_size.
    ASSERT_EQ(p->ops->open(p, fresh_key(0), 99, 'x'), 0) << "an unlisted type takes the size set";
    EXPECT_EQ(p->ops->get_size(p), 7);
    EXPECT_EQ(p->ops->open(p, fresh_key(1), 1, 'B'), -1) << "opened already";
    p->ops->close(p);
    p->ops->set_size(p, 0);
    // With the set size back at 0, an unlisted type has nothing to size the block by.
    EXPECT_EQ(p->ops->open(p, fresh_key(0), 5, '?'), -1) << "no size: no block";
    EXPECT_EQ(p->ops->open(p, fresh_key(0), 0x40000000, 'i'), -1) << "4 GiB: no int measures it";
    ASSERT_EQ(p->ops->open(p, fresh_key(0), 8, 'B'), 0);
    char buffer[8];
    // 0x40000000 words of 2 bytes is 0x80000000 bytes, one more than the largest int.
    EXPECT_EQ(p->ops->read(p, buffer, 0x40000000, 0, 'w'), -1) << "a count whose bytes overflow is refused";
    p->ops->close(p);
}

TEST_F(Shm, TypedWritesKeepTheirByteOrderAndBounds)
{
    ASSERT_EQ(p->ops->open(p, fresh_key(2), 16, 'B'), 0);
    EXPECT_EQ(bytes(0, 16), std::string(16, '\0')) << "a new block is zero";
    char n1234[] = "1234", a[] = "A", ab[] = "AB", one[] = "1", zero[] = "0";
    // The text "1234" is read as a number and stored big-endian in 4 bytes. Element 1 covers bytes
    // 4 to 7, which then hold 00 00 04 D2.
    EXPECT_EQ(p->ops->write(p, n1234, 1, 1, 'N'), 0);
    EXPECT_EQ(bytes(4, 4), std::string("\x00\x00\x04\xD2", 4));
    // 'W' stores the character 'A', 0x41, as a big-endian 2-byte value. 'w' below copies its two
    // bytes as they are.
    EXPECT_EQ(p->ops->write(p, a, 1, 0, 'W'), 0);
    EXPECT_EQ(bytes(0, 2), std::string("\x00\x41", 2));
    EXPECT_EQ(p->ops->write(p, ab, 1, 0, 'w'), 0);
    EXPECT_EQ(bytes(0, 2), "AB");
    char buf[8];
    // Bit 81 is byte 81 / 8 = 10, bit 81 % 8 = 1, so byte 10 becomes 0x02. The text "1" sets the
    // bit and "0" clears it, and read returns the bit's value.
    EXPECT_EQ(p->ops->write(p, one, 1, 81, 'b'), 0);
    EXPECT_EQ(bytes(10, 1), "\x02") << "bit 1 of byte 10";
    EXPECT_EQ(p->ops->read(p, buf, 1, 81, 'b'), 1);
    EXPECT_EQ(p->ops->write(p, zero, 1, 81, 'b'), 0);
    EXPECT_EQ(p->ops->read(p, buf, 1, 81, 'b'), 0);
    EXPECT_EQ(bytes(10, 1), std::string(1, '\0'));
    // 4 bytes from byte 13 would reach byte 16, one past a 16-byte block.
    EXPECT_EQ(p->ops->read(p, buf, 4, 16 - 3, 'B'), -1) << "past the end";
    EXPECT_EQ(p->ops->write(p, buf, 4, 16 - 3, 'B'), -1);
    EXPECT_EQ(p->ops->write(p, n1234, 1, 4, 'n'), -1) << "the fifth integer of 16 bytes";
    EXPECT_EQ(p->ops->read(p, buf, 1, -1, 'B'), -1) << "negative index";
    // Bytes 6 and 7 are the low half of the integer written at bytes 4 to 7, and bytes 8 and 9 are
    // still zero.
    EXPECT_EQ(p->ops->read(p, buf, 2, 3, 'W'), 0) << "words 3 and 4: bytes 6 to 9";
    EXPECT_EQ(std::string(buf, 4), std::string("\x04\xD2\x00\x00", 4));
}

/* A block of 9 bits has bits 0 to 8, though its second byte has room for
 * 16: bit 9 is refused both ways. */
TEST_F(Shm, BitsStopAtTheBitCount)
{
    // 9 bits take 2 bytes. Bit 8 is bit 0 of byte 1, so the byte reads 0x01.
    ASSERT_EQ(p->ops->open(p, fresh_key(5), 9, 'b'), 0);
    char one[] = "1", buf[2];
    EXPECT_EQ(p->ops->write(p, one, 1, 8, 'b'), 0);
    EXPECT_EQ(p->ops->read(p, buf, 1, 8, 'b'), 1);
    EXPECT_EQ(p->ops->write(p, one, 1, 9, 'b'), -1);
    EXPECT_EQ(p->ops->read(p, buf, 1, 9, 'b'), -1);
    EXPECT_EQ(bytes(1, 1), "\x01") << "only bit 8 was set";
}

/* Element index x element size must not wrap: index 0x40000001 of 4-byte
 * integers is byte 4 in 32 bits, element 1 of a 4-element block. */
TEST_F(Shm, IndexesThatWouldWrapAndNullBuffersAreRefused)
{
    ASSERT_EQ(p->ops->open(p, fresh_key(3), 4, 'N'), 0);
    char n77[] = "77", one[] = "1", buf[16];
    struct {
        int index;
        unsigned char type;
    } wraps[] = {{0x40000001, 'N'}, {0x40000000, 'i'}, {0x7FFFFFFF, 'n'}, {0x40000001, 'W'},
                 {0x7FFFFFFF, 'w'}, {0x7FFFFFFF, 'b'}, {0x7FFFFFFF, 'B'}};
    for (auto &w : wraps) {
        EXPECT_EQ(p->ops->write(p, n77, 1, w.index, w.type), -1) << w.index << w.type;
        EXPECT_EQ(p->ops->read(p, buf, 1, w.index, w.type), -1) << w.index << w.type;
    }
    EXPECT_EQ(bytes(0, 16), std::string(16, '\0')) << "nothing written";
    for (unsigned char t : {'b', 'B', 'W', 'N', 'x'}) {
        EXPECT_EQ(p->ops->write(p, nullptr, 1, 0, t), -1) << t;
        EXPECT_EQ(p->ops->read(p, nullptr, 1, 0, t), -1) << t;
    }
    // The block's own read and write refuse a null buffer even with a length of 0.
    EXPECT_EQ(p->shm->ops->read(p->shm, nullptr, 0, 0), -1);
    EXPECT_EQ(p->shm->ops->write(p->shm, nullptr, 0, 0), -1);
    // The read below returns 1, which shows this write with a count of 0 still set bit 9. That bit
    // is bit 1 of byte 1.
    EXPECT_EQ(p->ops->write(p, one, 0, 9, 'b'), 0);
    buf[0] = 0;
    EXPECT_EQ(p->ops->read(p, buf, 0, 9, 'b'), 1) << "a count of 0 bits still reads the bit's byte";
}

// Disabled, so a normal run skips it. TwoProcessesShareAKey starts it by name in a second process
// and passes the key in TV_KEY.
TEST(ShmPeer, DISABLED_FindsTheFirstOnesDataAndWrites)
{
    const char *key = getenv("TV_KEY");
    ASSERT_NE(key, nullptr);
    xshmpack *p = nullptr;
    ASSERT_EQ(new_xshmpack(&p), 0);
    ASSERT_EQ(p->ops->open(p, atoi(key), 16, 'B'), 0);
    char got[5];
    ASSERT_EQ(p->ops->read(p, got, 5, 0, 'B'), 0);
    EXPECT_EQ(std::string(got, 5), "hello") << "opened, not cleared";
    char world[] = "world";
    EXPECT_EQ(p->ops->write(p, world, 5, 8, 'B'), 0);
    p->ops->close(p);
    delete_xshmpack(&p);
}

TEST_F(Shm, TwoProcessesShareAKey)
{
    const int key = fresh_key(3);
    ASSERT_EQ(p->ops->open(p, key, 16, 'B'), 0);
    char hello[] = "hello";
    ASSERT_EQ(p->ops->write(p, hello, 5, 0, 'B'), 0);
    ChildProcess other(
        this_binary_for("ShmPeer.DISABLED_FindsTheFirstOnesDataAndWrites", "TV_KEY=" + std::to_string(key)));
    // The child's output is collected before finish, so a failed exit status can be reported with
    // what the child printed.
    const std::string said = other.rest();
    EXPECT_EQ(other.finish(), 0) << said;
    // The child wrote at byte 8 through its own opening, and the write shows here, so both
    // processes map the same block.
    EXPECT_EQ(bytes(8, 5), "world");
}

/* Close unmaps too: with no other opener the block is gone, and a reopen
 * starts from zeros. */
TEST_F(Shm, TheLastCloseEndsTheBlock)
{
    const int key = fresh_key(0);
    ASSERT_EQ(p->ops->open(p, key, 4, 'B'), 0);
    char data[] = "abcd";
    ASSERT_EQ(p->ops->write(p, data, 4, 0, 'B'), 0);
    p->ops->close(p);
    // close also drops the block object, so a read afterwards has nothing to read and returns -1.
    EXPECT_EQ(p->shm, nullptr);
    char buf[4];
    EXPECT_EQ(p->ops->read(p, buf, 4, 0, 'B'), -1) << "closed";
    ASSERT_EQ(p->ops->open(p, key, 4, 'B'), 0);
    EXPECT_EQ(bytes(0, 4), std::string(4, '\0'));
}

} // namespace

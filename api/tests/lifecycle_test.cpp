/* Create and Destroy in every order. */
#include "facade.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

/* Before Create (and after Destroy) every method returns -1 and Destroy
 * does no harm; every class finds its component. */
TEST(Lifecycle, EveryClassCreatesAndRefusesWithoutItsComponent)
{
    cSocket socket;
    cSerial serial;
    cPacket packet;
    cSHM shm;
    cHttp http;
    cXml xml;
    cList list;
    cMime mime;
    cNIC nic;
    // Destroy on an object that never loaded its component still returns 0.
    EXPECT_EQ(http.Destroy(), 0) << "before any Create";
    char data[] = "x";
    // Before Create, every channel method answers -1 instead of reaching a component.
    EXPECT_EQ(http.Open(data, 0), -1);
    EXPECT_EQ(mime.GetContents(data, 1, data), -1);
    EXPECT_EQ(xml.GetItems(data), -1);
    EXPECT_EQ(serial.Write(data, 1), -1);
    EXPECT_EQ(socket.Create(), 0);
    EXPECT_EQ(serial.Create(), 0);
    EXPECT_EQ(packet.Create(), 0);
    EXPECT_EQ(shm.Create(), 0);
    EXPECT_EQ(http.Create(), 0);
    EXPECT_EQ(xml.Create(), 0);
    EXPECT_EQ(list.Create(), 0);
    EXPECT_EQ(mime.Create(), 0);
    EXPECT_EQ(nic.Create(), 0);
    // A second Create on a loaded object is refused, so a program cannot load a component twice.
    EXPECT_EQ(nic.Create(), -1) << "created already";
    // All nine unloads are checked in one expression; each Destroy is expected to give 0.
    EXPECT_EQ(socket.Destroy() + serial.Destroy() + packet.Destroy() + shm.Destroy() + http.Destroy() + xml.Destroy() +
                  list.Destroy() + mime.Destroy() + nic.Destroy(),
              0);
    // Destroy stays harmless after the component has gone.
    EXPECT_EQ(http.Destroy(), 0) << "twice";
    // Once destroyed, the object refuses again, just as it did before Create.
    EXPECT_EQ(xml.GetItems(data), -1) << "destroyed";
}

TEST(Lifecycle, CreateUseDestroyAndAgain)
{
    cList list;
    // Two rounds show that an object can be created again after Destroy and works as it did the
    // first time.
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(list.Create(), 0);
        EXPECT_EQ(list.Create(), -1) << "created already";
        char text[] = "entry";
        EXPECT_EQ(list.Append(text, 5), 0);
        void *block = nullptr;
        int length = 0;
        // GetTop hands back the first entry's block and length, here the 5 bytes appended above.
        ASSERT_EQ(list.GetTop(&block, &length), 0);
        EXPECT_EQ(std::string(static_cast<char *>(block), static_cast<size_t>(length)), "entry");
        EXPECT_EQ(list.Clear(), 0);
        EXPECT_EQ(list.Destroy(), 0);
        EXPECT_EQ(list.Destroy(), 0) << "twice";
        // After Destroy, Append refuses instead of reaching the unloaded list.
        EXPECT_EQ(list.Append(text, 5), -1) << "destroyed";
    }
}

TEST(Lifecycle, ASocketWithoutOpenClosesHarmlessly)
{
    cSocket s;
    ASSERT_EQ(s.Create(), 0);
    // Close with nothing open returns 0, while Send on handle 0 is refused.
    EXPECT_EQ(s.Close(), 0);
    char x[] = "x";
    EXPECT_EQ(s.Send(0, x, 1), -1) << "nothing open";
    EXPECT_EQ(s.Destroy(), 0);
}

/* cSHM down to the platform's mapping: two objects on one key share the
 * block; reads past its end are refused. */
TEST(SharedMemory, TwoObjectsOnOneKeyShareTheBlock)
{
    // The key is derived from the process id, 800000 to 849999, so runs in parallel on one machine
    // use different blocks.
    const int key = 800000 + getpid() % 50000;
    cSHM writer, reader;
    ASSERT_EQ(writer.Create(), 0);
    ASSERT_EQ(reader.Create(), 0);
    ASSERT_EQ(writer.Open(key, 10240, 'B'), 0);
    ASSERT_EQ(reader.Open(key, 10240, 'B'), 0);
    // The second object on the key sees the size the first one set.
    EXPECT_EQ(reader.GetSize(), 10240);
    char abc[] = "ABC", got[4] = "";
    EXPECT_EQ(writer.Write(abc, 3, 0, 'B'), 0);
    EXPECT_EQ(reader.Read(got, 3, 0, 'B'), 0);
    EXPECT_EQ(std::string(got, 3), "ABC");
    // Offset 10237 plus 4 bytes ends at 10241, one past the 10240-byte block, so the whole read is
    // refused.
    EXPECT_EQ(reader.Read(got, 4, 10240 - 3, 'B'), -1) << "past the end";
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(reader.Close(), 0);
    EXPECT_EQ(writer.Destroy(), 0);
    EXPECT_EQ(reader.Destroy(), 0);
}

/* A program gets the codes by name, with words for each. */
TEST(Codes, ComeWithFacadeNamedAndExplained)
{
    struct {
        int code;
        const char *name, *text;
    } cases[] = {{XSP_NO_BIND, "NO_BIND", "cannot bind"},
                 {XS_NOT_CONNECTED, "NOT_CONNECTED", "not connected, or closed by the peer"},
                 {XSP_CONNECTED, "CONNECTED", "connected"},
                 {X_EMPTY, "EMPTY", "empty: no node, no block"},
                 {X_FAILED, "FAILED", "refused by the channel"}};
    for (auto &c : cases) {
        EXPECT_STREQ(x_code_name(c.code), c.name) << c.code;
        EXPECT_STREQ(x_code_text(c.code), c.text) << c.code;
    }
    // An unknown code has neither name nor text: both lookups give nullptr.
    EXPECT_EQ(x_code_name(12345), nullptr);
    EXPECT_EQ(x_code_text(-9004), nullptr) << "no code between connecting and closing";
}

} // namespace

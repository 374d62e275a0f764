/* What the monitor tells its user: failed opens with their reasons and the
 * panel left closed, a client's lamp until it is connected, sends that went
 * nowhere, status rows that name the peer they are about, every received byte
 * shown, strict hex, and the shared-memory panel's rows; against real peers. */
#include "monitor_fixture.h" /* before the system's terminal headers, whose ioctl names win */
#include "ui_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Adds helpers for reading the newest row without its tag and for naming a client by its own port.
class Report : public Monitor {
protected:
    /* the last row, a tag and its " : " left out */
    std::string last()
    {
        // The newest row is the last one; an empty log gives "".
        const std::string c = rows() > 0 ? cell(rows() - 1, 1) : "";
        // The tag fills 20 characters and " : " sits at 20 to 22, so the message starts at 23; "
        // OnRecv : hi" gives "hi", and any row without that separator comes back whole.
        return c.size() >= 23 && c.compare(20, 3, " : ") == 0 ? c.substr(23) : c;
    }
    /* c's own port, as the channel sees its peer */
    static std::string local_port(SOCKET c) { return std::to_string(port_of(c)); }
};

// Each case sets fields, presses an open button, waits for the failure row and checks the panel
// stays closed; the cases share one window in order, so later ones reset fields earlier ones
// spoiled, as the address, COM6 and key show.
TEST_F(Report, AFailedOpenSaysWhyAndLeavesThePanelClosed)
{
    Winsock winsock;
    u_short held = 0;
    SOCKET holder = bound_socket(SOCK_STREAM, &held); /* another program listens there */
    const std::string held_text = std::to_string(held);
    struct Case {
        std::function<void()> set_up;
        Row button, lamp, data_button;
        std::string says;
    } cases[] = {
        {[&] { type(ROW_PORT, held_text.c_str()); }, ROW_SOCKET_OPEN, ROW_SOCKET_LAMP, ROW_SOCKET_WRITE,
         "Socket : open failed: port " + held_text + " in use (-9103 NO_BIND"},
        {[&] { type(ROW_ADDRESS, "999.1.2.3"); }, ROW_SOCKET_OPEN, ROW_SOCKET_LAMP, ROW_SOCKET_WRITE,
         "Socket : open failed: invalid address 999.1.2.3"},
        {[&] { type(ROW_ADDRESS, "127.0.0.1"), type(ROW_PORT, "abc"); }, ROW_SOCKET_OPEN, ROW_SOCKET_LAMP,
         ROW_SOCKET_WRITE, "Socket : open failed: invalid port abc"},
        {[&] { type(ROW_PORT, "70000"); }, ROW_SOCKET_OPEN, ROW_SOCKET_LAMP, ROW_SOCKET_WRITE,
         "Socket : open failed: invalid port 70000"},
        {[&] { type(ROW_SERIAL_PORT, "/dev/nottyhere"); }, ROW_SERIAL_OPEN, ROW_SERIAL_LAMP, ROW_SERIAL_WRITE,
         "Serial : open failed: no such device /dev/nottyhere"},
        {[&] { type(ROW_SERIAL_PORT, "/dev/serial/by-id/usb"); }, ROW_SERIAL_OPEN, ROW_SERIAL_LAMP, ROW_SERIAL_WRITE,
         "Serial : open failed: invalid port name \"/dev/serial/by-id/usb\""},
        {[&] { type(ROW_SERIAL_PORT, "COM6"), type(ROW_SERIAL_BAUD, "14400"); }, ROW_SERIAL_OPEN, ROW_SERIAL_LAMP,
         ROW_SERIAL_WRITE, "Serial : open failed: invalid baud rate 14400"},
        {[&] { type(ROW_SHM_KEY, "-5"); }, ROW_SHM_OPEN, ROW_SHM_LAMP, ROW_SHM_WRITE,
         "SharedMemory : open failed: invalid key -5"},
        {[&] { type(ROW_SHM_KEY, "2654"), select(ROW_SHM_TYPE, "unknown"); }, ROW_SHM_OPEN, ROW_SHM_LAMP, ROW_SHM_WRITE,
         "SharedMemory : open failed: key 2654, 10240 elements"},
    };
    for (Case &c : cases) {
        c.set_up();
        press(c.button);
        EXPECT_NE(wait_row(c.says), "") << c.says << "\nlast row: " << last();
        EXPECT_EQ(text(c.button), "OPEN") << c.says;
        EXPECT_EQ(lamp(c.lamp), LAMP_CLOSED) << c.says;
        EXPECT_FALSE(IsWindowEnabled(hwnd(c.data_button))) << c.says;
    }
    // No failed open left a channel, serial line or block behind.
    EXPECT_FALSE(state_.socket.channel);
    EXPECT_FALSE(state_.serial.line);
    EXPECT_FALSE(state_.shm);
    // Connection status rows come only from a channel, so none may appear.
    for (int i = 0; i < rows(); i++)
        EXPECT_EQ(cell(i, 1).find("OnConnStatus"), std::string::npos) << "a channel that never opened: " << cell(i, 1);
    closesocket(holder);
}

TEST_F(Report, AClientWithoutAConnectionShowsItOnTheLampAndInRows)
{
    Winsock winsock;
    ReservedTcpPort closed; /* bound, not listening: connections are refused */
    select(ROW_ROLE, "CLIENT");
    type(ROW_PORT, closed.text().c_str());
    press(ROW_SOCKET_OPEN);
    // The status row names the server's address and port with -9003; the next row gives the reason
    // and -9001.
    EXPECT_NE(wait_row("OnConnStatus : 127.0.0.1 " + closed.text() + " -9003"), "") << "names the server";
    EXPECT_NE(
        wait_row("Socket : no connection to 127.0.0.1 " + closed.text() + ": connection refused (-9001 NOT_CONNECTED"),
        "");
    // LAMP_REQUESTED is the lamp of a client that is open but has no connection.
    EXPECT_TRUE(pump_until([&] { return lamp(ROW_SOCKET_LAMP) == LAMP_REQUESTED; })) << "open, not connected";
    type(ROW_SOCKET_DATA, "lost");
    press(ROW_SOCKET_WRITE);
    // A write while unconnected is refused by the channel, which returns -1.
    EXPECT_EQ(last(), "write not sent: -1 FAILED, refused by the channel");
}

TEST_F(Report, AConnectedClientIsGreenAndItsRowsNameItsServer)
{
    Winsock winsock;
    u_short port = 0;
    SOCKET server = bound_socket(SOCK_STREAM, &port);
    select(ROW_ROLE, "CLIENT");
    type(ROW_PORT, std::to_string(port).c_str());
    press(ROW_SOCKET_OPEN);
    EXPECT_EQ(wait_row(" 0"), "        OnConnStatus : 127.0.0.1 " + std::to_string(port) + " 0");
    EXPECT_TRUE(pump_until([&] { return lamp(ROW_SOCKET_LAMP) == LAMP_OPEN; }));
    // Accepting and closing at once makes the server side go away, so the client must report the
    // loss and go back to LAMP_REQUESTED.
    SOCKET accepted = accept(server, nullptr, nullptr);
    closesocket(accepted); /* the server goes away */
    EXPECT_NE(wait_row("no connection to 127.0.0.1 " + std::to_string(port)), "");
    EXPECT_TRUE(pump_until([&] { return lamp(ROW_SOCKET_LAMP) == LAMP_REQUESTED; }));
    closesocket(server);
}

TEST_F(Report, AServersWriteGoesToEveryClientAndRowsNameTheClientThatLeft)
{
    Winsock winsock;
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    press(ROW_SOCKET_OPEN);
    type(ROW_SOCKET_DATA, "hi");
    press(ROW_SOCKET_WRITE);
    // A server write with no client sends nothing and says so.
    EXPECT_EQ(last(), "no client connected: nothing sent");
    SOCKET a = connect_to(port.port()), b = connect_to(port.port());
    // Slot 1 filled means both clients were taken before the write.
    ASSERT_TRUE(pump_until([&] { return __atomic_load_n(&state_.socket.clients[1], __ATOMIC_ACQUIRE) != 0; }));
    press(ROW_SOCKET_WRITE);
    EXPECT_EQ(last(), "2 bytes sent to 2 clients");
    EXPECT_EQ(receive(a, 2), "hi");
    EXPECT_EQ(receive(b, 2), "hi");
    // Each client's port is read while it is open, for the rows that report it leaving.
    const std::string a_port = local_port(a), b_port = local_port(b);
    closesocket(a); /* the first to connect leaves first: the row names it, not the newest */
    EXPECT_NE(wait_row("127.0.0.1 " + a_port + " -9001"), "");
    closesocket(b);
    EXPECT_NE(wait_row("127.0.0.1 " + b_port + " -9001"), "");
}

TEST_F(Report, DatagramsShowEveryByteAndTheirSendersPortUnsigned)
{
    Winsock winsock;
    const u_short own = open_udp_server();
    ASSERT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_OPEN);
    u_short from = 0;
    // An ephemeral port above 32767 would turn negative if printed as a signed 16-bit number, so
    // the row shows the port unsigned.
    SOCKET tx = bound_socket(SOCK_DGRAM, &from); /* ephemeral ports are above 32767 */
    ASSERT_GT(from, 32767);
    sockaddr_in to = loopback(own);
    // sizeof minus 1 leaves out the literal's terminator, so the 14 bytes include the leading
    // zero, a control byte, a backslash, 0x7F and 0xFF.
    const char datagram[] = "\0lead\x01 te\\xt\x7f\xff";
    sendto(tx, datagram, sizeof datagram - 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    // Bytes outside the printable range show as \x and two capital hex digits, printable ones as
    // they are.
    EXPECT_EQ(wait_row("OnRecvFrom"),
              "          OnRecvFrom : 127.0.0.1 " + std::to_string(from) + " \\x00lead\\x01 te\\\\xt\\x7F\\xFF")
        << "a backslash is doubled";

    /* HEX with a zero byte goes out whole, to the fields' address and port */
    set_mode("HEX");
    type(ROW_PORT, std::to_string(from).c_str());
    // The zero byte in the middle is sent too: 3 bytes arrive.
    type(ROW_SOCKET_DATA, "41 00 42");
    press(ROW_SOCKET_WRITE);
    EXPECT_EQ(receive(tx, 3), std::string("A\0B", 3));
    closesocket(tx);
    // Closing a UDP server reports its own address and port with -9006.
    press(ROW_SOCKET_OPEN);
    EXPECT_NE(wait_row("OnConnStatus : 127.0.0.1 " + std::to_string(own) + " -9006"), "")
        << "the close names the own socket";
}

/* A data field goes out whole however long it is; what a channel cannot
 * carry is refused with a row that gives its limit. */
TEST_F(Report, AWriteSendsTheWholeFieldOrSaysTheLimit)
{
    Winsock winsock;
    ReservedTcpPort port;
    SOCKET c = open_tcp_server_with_client(port);
    ASSERT_NE(c, INVALID_SOCKET);
    // The last character differs so its arrival shows the field's end was sent.
    std::string paste(100000, 'p');
    paste[99999] = 'E';
    type(ROW_SOCKET_DATA, paste.c_str());
    press(ROW_SOCKET_WRITE);
    // Asking for one byte more than was sent keeps receive reading until pump_until gives up, so
    // any added byte would show.
    EXPECT_EQ(receive(c, paste.size() + 1), paste) << "every character, nothing added";
    EXPECT_NE(wait_row("100000 bytes sent to 1 client"), "");
    closesocket(c);
    // Closes the TCP server so the panel can open again as UDP.
    press(ROW_SOCKET_OPEN);

    open_udp_server();
    type(ROW_SOCKET_DATA, std::string(70000, 'u').c_str());
    press(ROW_SOCKET_WRITE);
    // 65507 is 65535 less the 8-byte UDP header and the 20-byte IPv4 header.
    EXPECT_EQ(last(), "70000 bytes not sent: a UDP datagram takes at most 65507 bytes");
}

/* While the fields still name the server itself, its Write answers the
 * peer it heard last, and the row says where the datagram went. */
TEST_F(Report, AUdpServerAnswersThePeerHeardLast)
{
    Winsock winsock;
    type(ROW_ADDRESS, " 127.0.0.1 "); /* the blanks around it are no part of it */
    const u_short own = open_udp_server();
    type(ROW_SOCKET_DATA, "reply1");
    press(ROW_SOCKET_WRITE);
    // Before any datagram arrives the server has no one to answer.
    EXPECT_EQ(last(), "no peer heard yet: nothing sent (a UDP server answers the peer heard last)");
    u_short from = 0;
    SOCKET peer = bound_socket(SOCK_DGRAM, &from);
    sockaddr_in to = loopback(own);
    sendto(peer, "hello", 5, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ASSERT_NE(wait_row("OnRecvFrom"), "");
    press(ROW_SOCKET_WRITE);
    EXPECT_EQ(receive(peer, 6), "reply1");
    // The row names the peer the reply went to.
    EXPECT_EQ(last(), "6 bytes sent to 127.0.0.1 " + std::to_string(from));
    closesocket(peer);
}

TEST_F(Report, BadHexRefusesTheWholeWrite)
{
    Winsock winsock;
    u_short port = 0;
    SOCKET rx = bound_socket(SOCK_DGRAM, &port);
    open_udp_server();
    type(ROW_PORT, std::to_string(port).c_str());
    set_mode("HEX");
    struct {
        const char *text, *group;
    } cases[] = {{"41 z1", "z1"}, {"GG", "GG"}, {"0x41", "0x41"}, {"41 4", "4"}, {"414", "414"}};
    for (auto &c : cases) {
        type(ROW_SOCKET_DATA, c.text);
        press(ROW_SOCKET_WRITE);
        EXPECT_EQ(last(), std::string("bad hex group \"") + c.group + "\": nothing sent") << c.text;
    }
    // A group may hold several byte pairs, so "4142" gives A and B.
    type(ROW_SOCKET_DATA, "4142 43");
    press(ROW_SOCKET_WRITE);
    // rx receives exactly ABC, so none of the refused writes sent anything.
    EXPECT_EQ(receive(rx, 3), "ABC") << "only the good write arrived";
    closesocket(rx);
}

TEST_F(Report, TheTestPatternNeedsSomeoneToSendTo)
{
    // Nothing is open, so MSG finds no client and only logs that.
    press(ROW_MSG);
    EXPECT_NE(wait_row("test pattern: no client to send to"), "");
    EXPECT_EQ(text(ROW_MSG), "MSG") << "nothing runs";
    // After 100 ms the one row is still the only one, so no frame was sent.
    pump_for(100);
    EXPECT_EQ(rows(), 1) << "no frames logged";
}

/* dump.*.log files in the current folder */
std::vector<std::string> dumps()
{
    std::vector<std::string> out;
    DIR *d = opendir(".");
    // Any name starting with "dump." counts, whatever follows.
    for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d))
        if (strncmp(e->d_name, "dump.", 5) == 0)
            out.push_back(e->d_name);
    if (d != nullptr)
        closedir(d);
    return out;
}

TEST_F(Report, SharedMemoryRowsSayWhatHappened)
{
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const std::string home = folder;
    // The dump goes to the working folder, so the test moves into a folder of its own and back at
    // the end.
    char scratch[] = "/tmp/trafview-dump-XXXXXX"; /* a folder of its own: other tests dump too */
    ASSERT_NE(mkdtemp(scratch), nullptr);
    ASSERT_EQ(chdir(scratch), 0);
    // The folder is read again after the move, in the form the row's path must match.
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // A key from 900000 to 949999 chosen by process id, so runs of the test in different processes
    // can take different blocks.
    const int key = 900000 + getpid() % 50000;
    type(ROW_SHM_KEY, std::to_string(key).c_str());
    // Four ints make 16 bytes, the size the second handle opens.
    type(ROW_SHM_COUNT, "4");
    select(ROW_SHM_TYPE, "int");
    press(ROW_SHM_OPEN);
    ASSERT_EQ(lamp(ROW_SHM_LAMP), LAMP_OPEN) << last();
    cSHM other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.Open(key, 16, 'B'), 0);

    type(ROW_SHM_DATA, "1");
    type(ROW_SHM_INDEX, "1");
    press(ROW_SHM_WRITE);
    type(ROW_SHM_DATA, "-2");
    type(ROW_SHM_INDEX, "2");
    press(ROW_SHM_WRITE);
    type(ROW_SHM_INDEX, "0");
    type(ROW_SHM_ELEMENTS, "3");
    press(ROW_SHM_READ);
    // Index 0 was never written and reads 0.
    EXPECT_EQ(last(), "0 1 -2") << "ints as their numbers";
    set_mode("HEX");
    press(ROW_SHM_READ);
    // In HEX mode the ints appear as their bytes, most significant first; -2 is FF FF FF FE.
    EXPECT_EQ(last(), "00 00 00 00 00 00 00 01 FF FF FF FE ");
    type(ROW_SHM_INDEX, "3");
    type(ROW_SHM_ELEMENTS, "2");
    press(ROW_SHM_READ);
    // Index 3 plus 2 elements ends at byte 20, past the 16-byte block.
    EXPECT_EQ(last(), "read refused: beyond the block of 16 bytes");
    // 1073741825 elements of 4 bytes put the write at 4294967300, just over 2^32, far outside the
    // 16-byte block.
    type(ROW_SHM_INDEX, "1073741825");
    type(ROW_SHM_ELEMENTS, "1");
    type(ROW_SHM_DATA, "77");
    press(ROW_SHM_WRITE);
    EXPECT_EQ(last(), "write refused: beyond the block of 16 bytes");

    press(ROW_SHM_DUMP); /* the type box says int: the whole block all the same */
    const std::vector<std::string> files = dumps();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(last(), "dumped 16 bytes to " + std::string(folder) + "/" + files[0]);
    struct stat st;
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    char content[4096] = "";
    FILE *f = fopen(files[0].c_str(), "r");
    ASSERT_NE(f, nullptr);
    const size_t n = fread(content, 1, sizeof content - 1, f);
    fclose(f);
    // The int at index 1 lies at offset 4, its four bytes in binary.
    EXPECT_NE(std::string(content, n).find("|00000004| 00000000 00000000 00000000 00000001 |"), std::string::npos)
        << "the int at index 1";
    for (const std::string &file : files)
        unlink(file.c_str());
    // Returns to the starting folder before removing the scratch one, which rmdir needs empty.
    EXPECT_EQ(chdir(home.c_str()), 0);
    rmdir(scratch);
    other.Close();
    other.Destroy();
}

/* A number element takes a whole number of its range, or nothing is
 * written; a word takes a number, as trafcat's does. A write that went
 * names its offset and bytes. */
TEST_F(Report, NumberWritesTakeWholeNumbersOrNothing)
{
    const int key = 960000 + getpid() % 30000;
    type(ROW_SHM_KEY, std::to_string(key).c_str());
    type(ROW_SHM_COUNT, "64");
    select(ROW_SHM_TYPE, "int");
    press(ROW_SHM_OPEN);
    ASSERT_EQ(lamp(ROW_SHM_LAMP), LAMP_OPEN) << last();
    cSHM other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.Open(key, 256, 'B'), 0);
    type(ROW_SHM_INDEX, "1");
    // Each is refused: out of range, not a number, a 0x prefix, empty, a fraction, and one past
    // the largest int.
    for (const char *bad : {"99999999999", "abc", "0x10", "", "1.5", "2147483648"}) {
        type(ROW_SHM_DATA, bad);
        press(ROW_SHM_WRITE);
        EXPECT_EQ(last(), std::string("write refused: an int takes -2147483648 to 2147483647, not ") + bad);
    }
    char got[8] = "";
    // Index 1 of an int is offset 4, so the first 8 bytes stay zero after the refusals.
    EXPECT_EQ(other.Read(got, 8, 0, 'B'), 0);
    EXPECT_EQ(std::string(got, 8), std::string(8, '\0')) << "nothing written";
    type(ROW_SHM_DATA, "-2");
    press(ROW_SHM_WRITE);
    // Index 1 times 4 bytes gives offset 4, and -2 is FF FF FF FE.
    EXPECT_EQ(last(), "4 bytes at offset 4: FF FF FF FE");
    // Closed so the same key can be opened again as words.
    press(ROW_SHM_OPEN);

    select(ROW_SHM_TYPE, "word");
    press(ROW_SHM_OPEN);
    type(ROW_SHM_INDEX, "50");
    type(ROW_SHM_DATA, "16706");
    press(ROW_SHM_WRITE);
    // Index 50 times 2 bytes gives offset 100; 16706 is 0x4142, stored as 41 then 42, which the
    // other handle reads as AB.
    EXPECT_EQ(last(), "2 bytes at offset 100: 41 42");
    EXPECT_EQ(other.Read(got, 2, 100, 'B'), 0);
    EXPECT_EQ(std::string(got, 2), "AB");
    type(ROW_SHM_DATA, "65536");
    press(ROW_SHM_WRITE);
    EXPECT_EQ(last(), "write refused: a word takes 0 to 65535, not 65536");
    other.Close();
    other.Destroy();
}

TEST_F(Report, ByteWritesTakeTheWholeText)
{
    const int key = 950000 + getpid() % 40000;
    type(ROW_SHM_KEY, std::to_string(key).c_str());
    type(ROW_SHM_COUNT, "64");
    press(ROW_SHM_OPEN); /* BYTE */
    cSHM other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.Open(key, 64, 'B'), 0);
    type(ROW_SHM_DATA, "Hello");
    // A count of 1 still writes all five letters; the byte after them stays zero.
    press(ROW_SHM_WRITE); /* the element count's default: 1 */
    char got[8] = "";
    EXPECT_EQ(other.Read(got, 6, 0, 'B'), 0);
    EXPECT_EQ(std::string(got, 6), std::string("Hello\0", 6));
    type(ROW_SHM_ELEMENTS, "6");
    type(ROW_SHM_INDEX, "10");
    press(ROW_SHM_WRITE);
    // The count must not exceed the text's length, so 6 elements for "Hello" are refused and
    // offset 10 stays zero.
    EXPECT_EQ(last(), "write refused: 6 elements, but the data has 5");
    EXPECT_EQ(other.Read(got, 5, 10, 'B'), 0);
    EXPECT_EQ(std::string(got, 5), std::string(5, '\0')) << "nothing written";
    other.Close();
    other.Destroy();
}

} // namespace

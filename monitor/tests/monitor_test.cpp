/* The monitor's window, layout, log list and socket panel, driven headless
 * through its own callbacks (as the host calls them) and its real controls;
 * the socket panel against Python peers. */
#include "monitor_fixture.h" /* before the system's terminal headers, whose ioctl names win */
#include "ui_support.h"

#include "child_process.h"
#include "net_support.h"
#include "pty_pair.h"

#include <dirent.h>
#include <time.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the main window's outer size, its fixed frame and caption, then each control's dialog id,
// offset from the panel's top-left corner, size, text and enabled state, and that every lamp
// starts closed.
TEST_F(Monitor, WindowAndLayout)
{
    RECT r = {};
    GetWindowRect(main_, &r);
    // 605 by 725 is the outer rectangle, frame included; the grab run below expects its image at
    // the same size.
    EXPECT_EQ(r.right - r.left, 605);
    EXPECT_EQ(r.bottom - r.top, 725);
    const LONG style = GetWindowLongA(main_, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0) << "no sizing";
    char caption[64] = "";
    GetWindowTextA(main_, caption, sizeof caption);
    EXPECT_NE(std::string(caption).find("trafview"), std::string::npos);
    // An h of -1 leaves the height unchecked; the rows with -1 are the boxes that select() chooses
    // items in.
    struct {
        Row row;
        int id, x, y, w, h;
        const char *text;
        bool enabled;
    } cases[] = {
        {ROW_ROLE, 1001, 5, 10, 80, -1, "SERVER", true},
        {ROW_PORT, 1005, 325, 10, 50, 20, "2654", true},
        {ROW_SOCKET_OPEN, 1006, 400, 10, 65, 20, "OPEN", true},
        {ROW_REPLY_READ, 1042, 380, 10, 15, 15, "", false},
        {ROW_MODE, 1012, 470, 10, 80, -1, "ASCII", true},
        {ROW_SOCKET_WRITE, 1006, 510, 35, 80, 20, "Write", false},
        {ROW_SHM_COUNT, 1025, 60, 85, 50, 20, "10240", true},
        {ROW_SHM_TYPE, 1029, 355, 85, 50, -1, "BYTE", true},
        {ROW_SERIAL_PORT, 1030, 5, 110, 80, 20, "COM6", true},
        {ROW_SERIAL_OPEN, 1036, 520, 110, 50, 20, "OPEN", true},
        {ROW_CLEAR, 1041, 510, 160, 80, 20, "Clear", true},
        {ROW_LOG, 1008, 5, 185, 585, 480, "", true},
        {ROW_MSG, 1010, 510, 670, 80, 20, "MSG", true},
    };
    RECT panel = {};
    // Offsets are taken from the panel's rectangle, not the main window's, so where the panel sits
    // inside the main window does not matter.
    GetWindowRect(state_.panel->hwnd, &panel);
    for (auto &c : cases) {
        HWND h = hwnd(c.row);
        // Streaming c.row makes a failure name the control it is about.
        EXPECT_EQ(GetDlgCtrlID(h), c.id) << c.row;
        RECT cr = {};
        GetWindowRect(h, &cr);
        EXPECT_EQ(cr.left - panel.left, c.x) << c.row;
        EXPECT_EQ(cr.top - panel.top, c.y) << c.row;
        EXPECT_EQ(cr.right - cr.left, c.w) << c.row;
        if (c.h > 0) {
            EXPECT_EQ(cr.bottom - cr.top, c.h) << c.row;
        }
        EXPECT_EQ(text(c.row), c.text) << c.row;
        EXPECT_EQ(IsWindowEnabled(h) != 0, c.enabled) << c.row;
    }
    for (Row lamp : {ROW_SOCKET_LAMP, ROW_PACKET_LAMP, ROW_SHM_LAMP, ROW_SERIAL_LAMP})
        EXPECT_EQ(this->lamp(lamp), LAMP_CLOSED);
}

// The first column numbers rows from 1; once 1024 rows are held, the next append empties the list
// and starts again at 1, and Clear restarts the numbering too.
TEST_F(Monitor, LogKeepsAtMost1024RowsAndClearEmptiesIt)
{
    for (int i = 0; i < 1024; i++)
        append_log("row");
    EXPECT_EQ(rows(), 1024);
    // Index 1023 is the last row, and its number 1024 shows the count starts at 1.
    EXPECT_EQ(cell(1023, 0), "1024");
    // The list is full, so this row arrives alone, numbered 1, rather than pushing the oldest out.
    append_log("next");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 1), "next");
    press(ROW_CLEAR);
    EXPECT_EQ(rows(), 0);
    append_log("after");
    EXPECT_EQ(cell(0, 0), "1");
}

// display_mode holds 'A' for ASCII and 'H' for HEX; data_text then renders 'A' and 'B' as 41 and
// 42, each pair followed by a space.
TEST_F(Monitor, ModeBoxSwitchesLaterRowsToHex)
{
    EXPECT_EQ(state_.display_mode, 'A');
    set_mode("HEX");
    EXPECT_EQ(state_.display_mode, 'H');
    EXPECT_EQ(data_text("AB", 2), "41 42 ");
}

// Opens a TCP server with echo ticked, lets a Python peer connect, send hello and read it back,
// then closes from the same button and checks the closed look returns and the first client slot is
// emptied.
TEST_F(Monitor, SocketServerLogsEchoesAndCloses)
{
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    SendMessageA(hwnd(ROW_ECHO), BM_SETCHECK, BST_CHECKED, 0);
    press(ROW_SOCKET_OPEN);
    EXPECT_EQ(text(ROW_SOCKET_OPEN), "CLOSE");
    EXPECT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_OPEN);
    EXPECT_TRUE(IsWindowEnabled(hwnd(ROW_SOCKET_WRITE)));
    ChildProcess peer(peer_command("tcp " + port.text() + " port hello recv:5 sleep:5"));
    // The peer's first line is its own port, which the connection row must name.
    const std::string client = peer.line();
    // A row is its tag right-aligned in 20 characters, " : ", then the detail; here the peer's
    // address and port and a status of 0.
    EXPECT_EQ(wait_row("OnConnStatus"), "        OnConnStatus : 127.0.0.1 " + client + " 0");
    EXPECT_EQ(wait_row("OnRecv "), "              OnRecv : hello");
    EXPECT_EQ(wait_row("OnEcho"), "              OnEcho : hello");
    EXPECT_EQ(peer.line(), "hello") << "echoed to the client";
    // clients[0] holds a value while the first client is connected and is back to 0 after the
    // close.
    EXPECT_NE(state_.socket.clients[0], 0);
    press(ROW_SOCKET_OPEN);
    EXPECT_EQ(text(ROW_SOCKET_OPEN), "OPEN");
    EXPECT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_CLOSED);
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_SOCKET_WRITE)));
    EXPECT_EQ(state_.socket.clients[0], 0);
}

// The Python peer is the server here: its first line is the port it listens on, which the monitor
// connects to as a CLIENT in HEX mode.
TEST_F(Monitor, HexWriteAndHexRowsAsAClient)
{
    ChildProcess srv(peer_command("listen recv:3 hello sleep:5"));
    const std::string listening = srv.line();
    ASSERT_NE(listening, "");
    select(ROW_ROLE, "CLIENT");
    type(ROW_PORT, listening.c_str());
    select(ROW_MODE, "HEX");
    SendMessageA(hwnd(ROW_MODE), WM_COMMAND, MAKEWPARAM(0, 1), 0);
    press(ROW_SOCKET_OPEN);
    // " 0" matches the end of the connection row once the connection is made.
    ASSERT_NE(wait_row(" 0"), "") << "connected";
    // In HEX mode a socket write parses these groups, so the peer receives the three bytes A, B
    // and C.
    type(ROW_SOCKET_DATA, "41 42 43");
    press(ROW_SOCKET_WRITE);
    EXPECT_EQ(srv.line(), "ABC");
    // The peer's hello comes back as five hex pairs, each with a trailing space.
    EXPECT_EQ(wait_row("OnRecv "), "              OnRecv : 68 65 6C 6C 6F ");
}

// MON_TEST_PATTERN sent to the panel sends one frame of 1024 bytes to the first client and logs it
// in hex; the log is cleared first so only the frame's rows are counted.
TEST_F(Monitor, TestPatternGoesToTheFirstClient)
{
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    select(ROW_MODE, "HEX");
    SendMessageA(hwnd(ROW_MODE), WM_COMMAND, MAKEWPARAM(0, 1), 0);
    press(ROW_SOCKET_OPEN);
    ChildProcess peer(peer_command("tcp " + port.text() + " recv:1024"));
    ASSERT_NE(wait_row("OnConnStatus"), "");
    press(ROW_CLEAR);
    SendMessageA(state_.panel->hwnd, MON_TEST_PATTERN, 0, 0);
    EXPECT_EQ(rows(), 141);
    // hex_text renders each byte as two hex digits and a space, the form the rows use in HEX mode.
    std::string first = "02 0A ";
    for (char c = 'A'; c <= 'Z'; c++)
        first += hex_text(&c, 1);
    EXPECT_EQ(cell(0, 1), first + "03 ");
    const std::string got = peer.rest(); /* the bytes (all below 0x80), a line end, then "done" */
    // 1024 frame bytes, a one-byte line end and the 5 bytes of "done" give 1030.
    ASSERT_EQ(got.size(), 1024u + 1u + 5u);
    // The first 29 bytes are 02 and 0A, the 26 letters, and 03, matching the first logged row.
    EXPECT_EQ(got.substr(0, 29), std::string("\x02\x0a") + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + "\x03");
}

// Three clients share one echoing server; a reset from the middle one must free only slot 1, which
// the next client then takes while slot 2 keeps its value.
TEST_F(Monitor, EchoToThreeClientsAndAResetFreesTheLowestSlot)
{
    Winsock winsock;
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    SendMessageA(hwnd(ROW_ECHO), BM_SETCHECK, BST_CHECKED, 0);
    press(ROW_SOCKET_OPEN);
    SOCKET c[3];
    for (SOCKET &s : c)
        s = connect_to(port.port());
    // Slot 2 filled means all three connections were taken, so every client is there before the
    // send.
    ASSERT_TRUE(pump_until([&] { return __atomic_load_n(&state_.socket.clients[2], __ATOMIC_ACQUIRE) != 0; }));
    ASSERT_EQ(send(c[1], "one", 3, 0), 3);
    for (SOCKET s : c)
        EXPECT_EQ(receive(s, 3), "one") << "every client gets the echo, the sender too";
    // Rows 0 to 2 are the connections, so the received message is row 3 and the three echoes rows
    // 4 to 6.
    ASSERT_TRUE(pump_until([&] { return rows() >= 7; })); /* 3 connections, the message, 3 echoes */
    EXPECT_EQ(cell(3, 1), "              OnRecv : one");
    for (int i = 4; i < 7; i++)
        EXPECT_EQ(cell(i, 1), "              OnEcho : one");

    const int32_t kept = state_.socket.clients[2];
    // SO_LINGER on with a zero timeout makes closesocket abort the connection with a reset instead
    // of an orderly close.
    linger hard = {1, 0};
    setsockopt(c[1], SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
    closesocket(c[1]); /* a reset */
    // The reset is reported in a row ending in -9002.
    ASSERT_NE(wait_row(" -9002"), "");
    EXPECT_EQ(state_.socket.clients[1], 0) << "the reset client's slot is free";
    SOCKET next = connect_to(port.port());
    ASSERT_TRUE(pump_until([&] { return __atomic_load_n(&state_.socket.clients[1], __ATOMIC_ACQUIRE) != 0; }))
        << "the next client takes the lowest free slot";
    EXPECT_EQ(state_.socket.clients[2], kept);
    for (SOCKET s : {c[0], c[2], next})
        closesocket(s);
}

TEST_F(Monitor, UdpWriteGoesToTheFieldsAsTheyAreNow)
{
    Winsock winsock;
    // The UDP server's own port is not needed: writes go wherever the fields point when Write is
    // pressed.
    open_udp_server();
    u_short target = 0;
    SOCKET rx = bound_socket(SOCK_DGRAM, &target);
    // Typed after the open, the port still steers the write, so the fields are read at each Write
    // and not kept from the open.
    type(ROW_PORT, std::to_string(target).c_str()); /* changed after the open */
    type(ROW_SOCKET_DATA, "hi");
    press(ROW_SOCKET_WRITE);
    EXPECT_EQ(receive(rx, 2), "hi");
    closesocket(rx);
}

// With an empty message field MSG starts a continuous send that keeps queueing MON_TEST_PATTERN to
// the panel; more than three frames must arrive, the window must still answer another thread, and
// a second press must stop it.
TEST_F(Monitor, MessageBarRepeatsThePatternUntilPressedAgainAndTheWindowAnswers)
{
    Winsock winsock;
    ReservedTcpPort port;
    SOCKET c = open_tcp_server_with_client(port);
    ASSERT_NE(c, INVALID_SOCKET);
    press(ROW_MSG); /* an empty message field: the continuous send */
    EXPECT_EQ(text(ROW_MSG), "STOP") << "while it runs";
    std::string got;
    std::atomic<bool> answered{false};
    // SendMessageA from another thread blocks until the window thread handles it; receive() below
    // pumps messages, so the answer can arrive while frames are read.
    std::thread asker([&] { /* another thread's call to the window is served meanwhile */
                            char text[16] = "";
                            SendMessageA(hwnd(ROW_PORT), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
                            answered = text[0] != '\0';
    });
    got = receive(c, 3 * 1024);
    EXPECT_GE(got.size(), 3u * 1024u) << "three sends and more";
    EXPECT_TRUE(pump_until([&] { return answered.load(); }));
    asker.join();
    press(ROW_MSG);
    EXPECT_EQ(text(ROW_MSG), "MSG");
    EXPECT_FALSE(state_.socket.repeating);
    MSG queued;
    // A pattern message queued before the press may still run, but it must not queue a next one,
    // so the queue empties.
    EXPECT_TRUE(pump_until([&] {
        return !PeekMessageA(&queued, state_.panel->hwnd, MON_TEST_PATTERN, MON_TEST_PATTERN, PM_NOREMOVE);
    })) << "a send queued before the press runs and queues no next one: no more sends";
    closesocket(c);
}

TEST_F(Monitor, ClosingTheWindowClosesAnOpenChannel)
{
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    press(ROW_SOCKET_OPEN);
    ChildProcess peer(peer_command("tcp " + port.text() + " hello sleep:5"));
    ASSERT_NE(wait_row("OnRecv"), "");
    // The host's window is destroyed as the host would; main_ refers to the host's own field, so
    // clearing it keeps stop() in TearDown from destroying it again.
    DestroyWindow(main_);
    main_ = nullptr;
    EXPECT_FALSE(state_.socket.channel);
}

// A pseudo-terminal pair serves as the serial line; the panel opens COM6 and both directions are
// checked in HEX and ASCII mode.
TEST_F(Monitor, SerialPanelWritesAndLogsWhatArrivesInBothModes)
{
    PtyPair line;
    ASSERT_TRUE(line.ok());
    line.point(6); /* the port field's default, COM6 */
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_SERIAL_WRITE)));
    press(ROW_SERIAL_OPEN);
    // The variable is process-wide, so it is removed as soon as the open has run, leaving later
    // tests without it.
    unsetenv("TRAFVIEW_COM6");
    EXPECT_EQ(text(ROW_SERIAL_OPEN), "CLOSE");
    EXPECT_EQ(lamp(ROW_SERIAL_LAMP), LAMP_OPEN);
    EXPECT_TRUE(IsWindowEnabled(hwnd(ROW_SERIAL_WRITE)));
    // The baud rate left at its default is 115200.
    EXPECT_STREQ(state_.serial.baud, "115200");
    set_mode("HEX");
    type(ROW_SERIAL_DATA, "hello");
    press(ROW_SERIAL_WRITE);
    // Unlike a socket write in HEX mode, which parses hex groups, the serial write sends the
    // field's characters unchanged.
    EXPECT_EQ(line.receive(5), "hello") << "typed characters as they are, also in HEX mode";
    ASSERT_TRUE(line.send("hello"));
    // The five bytes of hello as hex pairs.
    EXPECT_EQ(wait_row("OnRead"), "              OnRead : 68 65 6C 6C 6F ");
    // Clearing first makes wait_row find the new ASCII row instead of the earlier hex one.
    press(ROW_CLEAR);
    set_mode("ASCII");
    ASSERT_TRUE(line.send("hello"));
    EXPECT_EQ(wait_row("OnRead"), "              OnRead : hello");
    press(ROW_SERIAL_OPEN);
    EXPECT_EQ(text(ROW_SERIAL_OPEN), "OPEN");
    EXPECT_EQ(lamp(ROW_SERIAL_LAMP), LAMP_CLOSED);
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_SERIAL_WRITE)));
    EXPECT_FALSE(state_.serial.line);
}

/* dump.YYYY.MM.DD.hh.mm.ss.log files in the current folder */
std::vector<std::string> dump_files()
{
    // All seven fields must be filled and the tail must be exactly "log", so other files named
    // dump.* are skipped; %3s writes at most three characters and a terminator into the 8-byte
    // tail.
    std::vector<std::string> found;
    DIR *d = opendir(".");
    // When the folder cannot be opened the loop never runs and the list is empty.
    for (struct dirent *e; d != nullptr && (e = readdir(d)) != nullptr;) {
        int y, mo, da, h, mi, se;
        char tail[8] = "";
        if (sscanf(e->d_name, "dump.%4d.%2d.%2d.%2d.%2d.%2d.%3s", &y, &mo, &da, &h, &mi, &se, tail) == 7 &&
            strcmp(tail, "log") == 0)
            found.push_back(e->d_name);
    }
    if (d != nullptr)
        closedir(d);
    return found;
}

std::string file_text(const std::string &path)
{
    std::string all;
    // Reads one character at a time; a file that will not open gives "".
    FILE *f = fopen(path.c_str(), "r");
    for (int c; f != nullptr && (c = fgetc(f)) != EOF;)
        all += static_cast<char>(c);
    if (f != nullptr)
        fclose(f);
    return all;
}

// Opens the default block through the panel, attaches a cSHM of the test's own to the same key and
// size, and checks writes, refused writes, reads, the row cut and the dump file against what that
// second handle sees.
TEST_F(Monitor, SharedMemoryOnTheDefaultKeyIsSharedWithAnotherProgram)
{
    // Earlier dumps are removed so every file found below comes from this test.
    for (const std::string &f : dump_files())
        unlink(f.c_str());
    press(ROW_SHM_OPEN); /* key 2654, 10240 elements of BYTE */
    EXPECT_EQ(lamp(ROW_SHM_LAMP), LAMP_OPEN);
    for (Row r : {ROW_SHM_WRITE, ROW_SHM_READ, ROW_SHM_DUMP})
        EXPECT_TRUE(IsWindowEnabled(hwnd(r))) << r;
    cSHM other;
    ASSERT_EQ(other.Create(), 0);
    // The same key, 10240 elements and type 'B' as the panel's defaults, so both handles see one
    // block.
    ASSERT_EQ(other.Open(2654, 10240, 'B'), 0);
    EXPECT_EQ(other.GetSize(), 10240);

    type(ROW_SHM_DATA, "ABC");
    type(ROW_SHM_ELEMENTS, "3");
    press(ROW_SHM_WRITE);
    char got[4] = "";
    EXPECT_EQ(other.Read(got, 3, 0, 'B'), 0);
    EXPECT_EQ(std::string(got, 3), "ABC");
    /* a BYTE write takes the whole text; a larger count is refused */
    type(ROW_SHM_INDEX, "200");
    type(ROW_SHM_DATA, "DE");
    // The data "DE" has 2 bytes, so a count of 3000 and one of 5 are both refused and the bytes at
    // index 200 stay zero.
    for (const char *refused : {"3000", "5"}) {
        type(ROW_SHM_ELEMENTS, refused);
        press(ROW_SHM_WRITE);
        // Filled with 1s so the compare passes only if Read really delivered zeros.
        char at200[5] = {1, 1, 1, 1, 1};
        EXPECT_EQ(other.Read(at200, 5, 200, 'B'), 0);
        EXPECT_EQ(std::string(at200, 5), std::string(5, '\0'))
            << refused << " elements of a 2-byte text: nothing written";
    }

    char xyz[] = "XYZ";
    ASSERT_EQ(other.Write(xyz, 3, 100, 'B'), 0);
    type(ROW_SHM_INDEX, "100");
    type(ROW_SHM_ELEMENTS, "4");
    press(ROW_SHM_READ);
    // Four elements at 100 cover X, Y, Z and the zero after them; the zero shows as \x00 instead
    // of ending the row.
    EXPECT_EQ(cell(rows() - 1, 1), "XYZ\\x00") << "every byte read, the zero too";
    // Index 10239 with 4 elements reaches byte 10243, past the 10240-byte block, so the read is
    // refused.
    type(ROW_SHM_INDEX, "10239");
    press(ROW_SHM_READ);
    EXPECT_EQ(cell(rows() - 1, 1), "        SharedMemory : read refused: beyond the block of 10240 bytes");

    std::string big(3000, 'q');
    ASSERT_EQ(other.Write(&big[0], 3000, 5000, 'B'), 0);
    type(ROW_SHM_ELEMENTS, "3000");
    type(ROW_SHM_INDEX, "5000");
    press(ROW_SHM_READ);
    // 3000 bytes are read but the row keeps only the first 1023.
    EXPECT_EQ(cell(rows() - 1, 1), std::string(1023, 'q')) << "a read past 1023 bytes is cut for the row";

    /* two dumps within one second: start right after the second turns */
    const time_t start = time(nullptr);
    // Waiting for the second to turn leaves the two presses most of a second, so they usually
    // share one timestamp.
    while (time(nullptr) == start)
        Sleep(1);
    const time_t second = time(nullptr);
    press(ROW_SHM_DUMP);
    press(ROW_SHM_DUMP);
    const time_t after = time(nullptr);
    const std::vector<std::string> files = dump_files();
    ASSERT_FALSE(files.empty());
    // Only when both presses finished within one second can a single file be demanded; otherwise
    // two names are allowed.
    if (after == second) {
        EXPECT_EQ(files.size(), 1u) << "the second dump replaced the first";
    }
    for (const std::string &f : files) {
        bool named = false;
        // A file name counts if it matches the local time of any second from before the first
        // press to after the second.
        for (time_t s = second; s <= after; s++) {
            char expected[64];
            struct tm t;
            localtime_r(&s, &t);
            strftime(expected, sizeof expected, "dump.%Y.%m.%d.%H.%M.%S.log", &t);
            named = named || f == expected;
        }
        EXPECT_TRUE(named) << f << ": named from the local time";
    }
    const std::string dump = file_text(files[0]);
    // Each dump line is an 8-digit hex offset between bars, then four bytes in binary; offset 0
    // holds A, B, C and a zero.
    EXPECT_NE(dump.find("|00000000| 01000001 01000010 01000011 00000000 |"), std::string::npos) << "A B C";
    // 0x27fc is 10236, the start of the last 4-byte line of a 10240-byte block; 0x2800 would be
    // past its end.
    EXPECT_NE(dump.find("|000027fc| "), std::string::npos) << "all 10240 bytes";
    EXPECT_EQ(dump.find("|00002800| "), std::string::npos);
    for (const std::string &f : files)
        unlink(f.c_str());

    other.Close();
    other.Destroy();
    // The second press closes the panel's block: shm is cleared and Dump is disabled.
    press(ROW_SHM_OPEN);
    EXPECT_EQ(lamp(ROW_SHM_LAMP), LAMP_CLOSED);
    EXPECT_FALSE(state_.shm);
    EXPECT_FALSE(IsWindowEnabled(hwnd(ROW_SHM_DUMP)));
}

// Runs the built program with --grab into a PNG named by the process id and checks the image's
// size and two white points.
TEST(Program, GrabShowsTheWindowAndExits)
{
    const std::string png = "/tmp/trafview-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(system(("cd / && " TV_OUT "/trafview --no-config --grab " + png).c_str()), 0);
    QImage img(QString::fromStdString(png));
    unlink(png.c_str());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(605, 725));
    // Masking with 0xFFFFFF drops the alpha byte of the pixel so only the colour is compared.
    EXPECT_EQ(img.pixel(300, 160) & 0xFFFFFF, 0xFFFFFFu) << "the white panel";
    EXPECT_EQ(img.pixel(575 + 8, 10 + 8) & 0xFFFFFF, 0xFFFFFFu) << "the socket lamp's white face";
}

/* Without --config the settings go to $XDG_CONFIG_HOME/trafview/trafview.ini,
 * folders made as needed, when the window closes (here by SIGTERM, once the
 * program takes it); a --grab run saves none. */
TEST(Program, SettingsAreSavedInTheUsersConfigurationFolder)
{
    char dir[] = "/tmp/trafview-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string xdg = std::string(dir) + "/config", ini = xdg + "/trafview/trafview.ini";
    const std::string png = std::string(dir) + "/w.png";
    // A grab run first, to show it leaves no settings file.
    ASSERT_EQ(system(("XDG_CONFIG_HOME=" + xdg + " " TV_OUT "/trafview --grab " + png).c_str()), 0);
    EXPECT_NE(access(ini.c_str(), F_OK), 0) << "a grab saves nothing";
    // SigBlk in /proc/PID/status is the hex mask of blocked signals; bit 0x4000 is signal 15,
    // SIGTERM, so the check passes once the program blocks it.
    const std::string takes_sigterm = "m=$(awk '/^SigBlk/ {print $2}' /proc/$p/status); [ -n \"$m\" ] && "
                                      "[ $((0x$m & 0x4000)) -ne 0 ]";
    // Polls up to 200 times 0.05 s for that bit, then sends SIGTERM; wait returns the program's
    // exit status, which must be 0.
    ASSERT_EQ(system(("XDG_CONFIG_HOME=" + xdg + " " TV_OUT "/trafview & p=$!; for i in $(seq 200); do " +
                      takes_sigterm + " && break; sleep 0.05; done; kill -TERM $p; wait $p")
                         .c_str()),
              0);
    FILE *f = fopen(ini.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char first[128] = "";
    EXPECT_NE(fgets(first, sizeof first, f), nullptr);
    fclose(f);
    // The first line of the saved file is its header comment.
    EXPECT_STREQ(first, "; trafview's settings, written when its window closes\n");
    EXPECT_EQ(system(("rm -rf " + std::string(dir)).c_str()), 0);
}

TEST(Program, OptionsAreCheckedBeforeAnyWindowOpens)
{
    struct {
        const char *args;
        int status;
        const char *says;
    } cases[] = {
        {"--bogus", 2, "--bogus"},
        {"--log", 2, "--log"},
        {"--log /no/such/folder/x.log", 2, "cannot open the log file /no/such/folder/x.log"},
        {"--filter", 2, "--filter"},
        {"--filter 'udp and'", 2, "capture filter \"udp and\": can't parse filter expression: syntax error"},
        {"--pcap /no/such/folder/x.pcap", 2, "pcap file /no/such/folder/x.pcap: "},
        {"--help", 0, "--log FILE"},
    };
    for (auto &c : cases) {
        // exec makes the shell become trafview, so the status checked is the program's own, and
        // 2>&1 puts its messages in the captured output.
        ChildProcess run(std::string("exec " TV_OUT "/trafview ") + c.args + " 2>&1");
        const std::string said = run.rest();
        EXPECT_EQ(run.finish(), c.status) << c.args << "\n" << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args << "\n" << said;
    }
}

} // namespace

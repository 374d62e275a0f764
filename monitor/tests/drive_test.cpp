/* trafview's window driven as a user drives it, with Win32 calls and the
 * test's own sockets as the peers: the monitor suite that runs on Windows
 * (under Wine) as well as on Linux. */
#include "monitor_fixture.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST_F(Monitor, DrivenWindowShowsItsControlsAndEveryLampLook)
{
    char caption[64] = "";
    GetWindowTextA(main_, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "trafview - channel monitor");
    struct {
        Row row;
        int id;
        const char *text;
    } cases[] = {
        {ROW_ROLE, 1001, "SERVER"}, {ROW_PORT, 1005, "2654"},       {ROW_SOCKET_OPEN, 1006, "OPEN"},
        {ROW_MODE, 1012, "ASCII"},  {ROW_SHM_COUNT, 1025, "10240"}, {ROW_SERIAL_OPEN, 1036, "OPEN"},
        {ROW_CLEAR, 1041, "Clear"}, {ROW_MSG, 1010, "MSG"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(GetDlgCtrlID(hwnd(c.row)), c.id) << c.row;
        EXPECT_EQ(text(c.row), c.text) << c.row;
    }
    EXPECT_EQ(GetDlgCtrlID(hwnd(ROW_LOG)), 1008);
    for (Row row : {ROW_SOCKET_LAMP, ROW_PACKET_LAMP, ROW_SHM_LAMP, ROW_SERIAL_LAMP}) {
        EXPECT_EQ(lamp(row), LAMP_CLOSED) << row;
        for (int i = 0; i < XLED_LOOKS; i++) /* icons 101 to 113 of the program's resources */
            EXPECT_NE(state_.controls[row].led->icons[i], nullptr) << row << " look " << i;
    }
    HMODULE lampkit = GetModuleHandleA("lampkit.dll"); /* loaded by the host */
    ASSERT_NE(lampkit, nullptr);
    for (int id = 101; id <= 113; id++) /* and lampkit's own */
        EXPECT_NE(LoadImageA(lampkit, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR), nullptr) << id;
}

TEST_F(Monitor, DrivenTcpServerLogsEchoesAndCloses)
{
    Winsock winsock;
    ReservedTcpPort port;
    type(ROW_PORT, port.text().c_str());
    SendMessageA(hwnd(ROW_ECHO), BM_SETCHECK, BST_CHECKED, 0);
    press(ROW_SOCKET_OPEN);
    ASSERT_EQ(text(ROW_SOCKET_OPEN), "CLOSE");
    EXPECT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_OPEN);
    SOCKET c = connect_to(port.port());
    ASSERT_EQ(send(c, "hello", 5, 0), 5);
    EXPECT_NE(wait_row("OnConnStatus : 127.0.0.1 " + std::to_string(port_of(c)) + " 0"), "");
    EXPECT_EQ(wait_row("OnRecv "), "              OnRecv : hello");
    EXPECT_EQ(receive(c, 5), "hello") << "echoed";
    press(ROW_SOCKET_OPEN);
    EXPECT_EQ(text(ROW_SOCKET_OPEN), "OPEN");
    EXPECT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_CLOSED);
    EXPECT_EQ(receive(c, 1), "") << "the server closed the client";
    closesocket(c);
}

/* The window thread closes the channel while the channel's thread is busy
 * logging rows for it: the channel closes (its port is free again). */
TEST_F(Monitor, DrivenCloseWhileTheChannelLogsRows)
{
    Winsock winsock;
    const u_short port = open_udp_server();
    ASSERT_EQ(text(ROW_SOCKET_OPEN), "CLOSE");
    std::atomic<bool> flooding{true};
    std::thread sender([&] {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = loopback(port);
        while (flooding) {
            sendto(s, "row", 3, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            Sleep(1);
        }
        closesocket(s);
    });
    EXPECT_NE(wait_row("row"), "");
    press(ROW_SOCKET_OPEN);
    flooding = false;
    sender.join();
    EXPECT_EQ(text(ROW_SOCKET_OPEN), "OPEN");
    EXPECT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_CLOSED);
    SOCKET again = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in at = loopback(port);
    EXPECT_EQ(bind(again, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0) << "the channel's socket is closed";
    closesocket(again);
}

} // namespace

/* SIGTERM in the middle of a flood ends the monitor as closing its window
 * does: the channel closed, every row applied is in the log file whole, the
 * settings saved. The signal comes from outside the window's code, as kill
 * sends it. */
#include "monitor_fixture.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

class Signals : public Monitor {
protected:
    void SetUp() override
    {
        stop_signals_take(); /* before the window's threads start, as trafview's main does */
        Monitor::SetUp();
    }
};

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Signals, SigtermMidFloodClosesAsTheWindowsCloseDoes)
{
    Winsock winsock;
    char dir[] = "/tmp/tv-sigterm-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/trafview.ini", log = std::string(dir) + "/rows.log";
    state_.config_file = ini;
    std::string why;
    ASSERT_TRUE(state_.log.file.open(log.c_str(), &why, log_file_failed)) << why;
    const u_short own = open_udp_server();
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        SOCKET tx = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = loopback(own);
        for (int i = 0; i < 100000 && flooding; i++) {
            const std::string datagram = "flood " + std::to_string(i);
            sendto(tx, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                   sizeof to);
        }
        closesocket(tx);
    });
    ASSERT_TRUE(pump_until([&] { return state_.log.applied > 200; }));
    kill(getpid(), SIGTERM);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(main_); })) << "the window closed";
    flooding = false;
    flood.join();
    EXPECT_FALSE(state_.socket.channel) << "the channel closed";
    EXPECT_NE(file_text(ini).find("[socket]"), std::string::npos) << "the settings saved";
    const std::string rows = file_text(log);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), '\n') << "no row cut";
    size_t lines = 0;
    for (char c : rows)
        lines += c == '\n';
    EXPECT_EQ(lines, state_.log.applied) << "every row applied is in the file";
    unlink(ini.c_str());
    unlink(log.c_str());
    rmdir(dir);
}

} // namespace

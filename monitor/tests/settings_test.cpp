/* Remembered settings: the fields, boxes, display mode and menu choices
 * written when the window closes come back at the next start; a file cut
 * short or holding values no box offers gives the defaults for those. */
#include "monitor_host.h"
#include "ui_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class Settings : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        char dir[] = "/tmp/trafview-settings-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        file = folder + "/config/trafview/trafview.ini"; /* neither folder exists yet */
    }
    void TearDown() override
    {
        host.reset();
        system(("rm -rf " + folder).c_str());
    }
    /* A window started on the file, as the last one was closed. */
    MonitorHost &restart()
    {
        host.reset();
        host.reset(new MonitorHost);
        host->state.config_file = file;
        EXPECT_TRUE(host->start());
        return *host;
    }
    std::string text(Row row)
    {
        char buf[256] = "";
        GetWindowTextA(host->hwnd(row), buf, sizeof buf);
        return buf;
    }
    std::string contents()
    {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    struct HostStopper {
        void operator()(MonitorHost *h)
        {
            h->stop();
            delete h;
        }
    };
    std::unique_ptr<MonitorHost, HostStopper> host;
    std::string folder, file;
};

struct Field {
    Row row;
    const char *value;
    const char *fallback; /* the default */
};
const Field kFields[] = {
    {ROW_ROLE, "CLIENT", "SERVER"},      {ROW_PROTOCOL, "UDP", "TCP"},
    {ROW_CAST, "BROADCAST", "UNICAST"},  {ROW_ADDRESS, "10.1.2.3", "127.0.0.1"},
    {ROW_PORT, "5000", "2654"},          {ROW_SOCKET_DATA, "hello = world", ""},
    {ROW_PACKET_DATA, "frame", ""},      {ROW_SHM_KEY, "77", "2654"},
    {ROW_SHM_COUNT, "4096", "10240"},    {ROW_SHM_INDEX, "3", "0"},
    {ROW_SHM_DATA, "1 2 3", ""},         {ROW_SHM_ELEMENTS, "2", "1"},
    {ROW_SHM_TYPE, "int", "BYTE"},       {ROW_SERIAL_PORT, "/dev/ttyUSB0", "COM6"},
    {ROW_SERIAL_BAUD, "9600", "115200"}, {ROW_SERIAL_DATA_BITS, "7", "8"},
    {ROW_SERIAL_STOP_BITS, "2", "1"},    {ROW_SERIAL_PARITY, "2", "0"},
    {ROW_SERIAL_DATA, "AT", ""},         {ROW_MESSAGE, "note", ""},
    {ROW_MODE, "HEX", "ASCII"},
};

TEST_F(Settings, FieldsBoxesAndChoicesSurviveARestart)
{
    MonitorHost &first = restart();
    for (const Field &f : kFields) {
        EXPECT_EQ(text(f.row), f.fallback) << "no file yet: the defaults, row " << f.row;
        if (field_kind(f.row) == FIELD_BOX)
            first.select(f.row, f.value);
        else
            first.type(f.row, f.value);
    }
    SendMessageA(first.hwnd(ROW_ECHO), BM_SETCHECK, BST_CHECKED, 0);
    first.state.choices = {true, true, true, EOL_CRLF};

    MonitorHost &second = restart();
    ASSERT_NE(contents().find("[serial]\nport=/dev/ttyUSB0\n"), std::string::npos) << contents();
    for (const Field &f : kFields)
        EXPECT_EQ(text(f.row), f.value) << "row " << f.row;
    EXPECT_EQ(SendMessageA(second.hwnd(ROW_ECHO), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(second.state.display_mode, 'H') << "the mode itself, not only the box";
    EXPECT_TRUE(second.state.choices.show_times);
    EXPECT_TRUE(second.state.choices.show_sent);
    EXPECT_TRUE(second.state.choices.hex_writes);
    EXPECT_EQ(second.state.choices.line_ending, EOL_CRLF);
}

TEST_F(Settings, ACutOrDamagedFileGivesTheDefaultsForWhatIsMissing)
{
    MonitorHost &first = restart();
    for (const Field &f : kFields)
        if (field_kind(f.row) == FIELD_BOX)
            first.select(f.row, f.value);
        else
            first.type(f.row, f.value);
    first.state.choices.line_ending = EOL_LF;
    restart();
    host.reset(); /* written again on the way out */

    /* the file cut inside the shared-memory section, an item no box offers */
    std::string saved = contents();
    saved = saved.substr(0, saved.find("key=77") + 2);
    const size_t udp = saved.find("protocol=UDP");
    ASSERT_NE(udp, std::string::npos) << saved;
    saved.replace(udp, 12, "protocol=SCTP");
    std::ofstream(file) << saved;

    restart();
    EXPECT_EQ(text(ROW_ROLE), "CLIENT") << "before the cut";
    EXPECT_EQ(text(ROW_ADDRESS), "10.1.2.3");
    EXPECT_EQ(text(ROW_PROTOCOL), "TCP") << "SCTP is no item of the box";
    EXPECT_EQ(text(ROW_SHM_KEY), "2654") << "the cut line";
    EXPECT_EQ(text(ROW_SERIAL_PORT), "COM6") << "after the cut";
    EXPECT_EQ(text(ROW_MODE), "ASCII");
    EXPECT_EQ(host->state.display_mode, 'A');
    EXPECT_EQ(host->state.choices.line_ending, EOL_NONE);

    host.reset();
    std::ofstream(file, std::ios::binary) << std::string("\0\xff[socket\nrole", 13);
    restart();
    EXPECT_EQ(text(ROW_ROLE), "SERVER") << "garbage: the defaults";
}

} // namespace

/* Remembered settings: the fields, boxes, display mode and menu choices
 * written when the window closes come back at the next start; a file cut
 * short or holding values no box offers gives the defaults for those. */
#include "monitor_host.h"
#include "small_disk.h"
#include "ui_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

/* A save goes only over a settings file (missing, empty, or one of ours):
 * other files are left as they are, a link is written through to its file,
 * and a file planted where the save writes first is never followed. */
TEST_F(Settings, ASaveReplacesOnlyASettingsFile)
{
    const std::string dir = folder + "/config/trafview";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    std::string random(4000, '\0');
    for (size_t i = 0; i < random.size(); i++)
        random[i] = static_cast<char>(i * 7919 % 251);
    for (const std::string &other : {std::string("line one\nline two\nline three\n"), random}) {
        std::ofstream(file, std::ios::binary) << other;
        restart();
        host.reset(); /* saved on the way out, or not */
        EXPECT_TRUE(contents() == other) << "a file that is no settings file stays as it was";
    }

    const std::string real = dir + "/real.ini", victim = folder + "/victim";
    unlink(file.c_str());
    std::ofstream(real) << "[socket]\nport=5000\n";
    ASSERT_EQ(symlink(real.c_str(), file.c_str()), 0);
    std::ofstream(victim) << "precious\n";
    ASSERT_EQ(symlink(victim.c_str(), (real + ".new").c_str()), 0); /* planted where the save writes first */
    MonitorHost &linked = restart();
    EXPECT_EQ(text(ROW_PORT), "5000");
    linked.type(ROW_PORT, "6000");
    host.reset();
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    std::ifstream in(real);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("port=6000"), std::string::npos) << saved.str();
    std::ifstream precious(victim);
    std::stringstream kept;
    kept << precious.rdbuf();
    EXPECT_EQ(kept.str(), "precious\n") << "the planted link was not followed";
}

/* --config /dev/null, the usual way to say "no settings", as root: the
 * device stays a device (in a mount namespace of the test's own, over a
 * /dev of its own). */
TEST_F(Settings, DevNullStaysADevice)
{
    SmallDisk dev("64k", "/dev");
    if (!dev.made())
        GTEST_SKIP() << SmallDisk::why_not();
    ASSERT_EQ(mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)), 0);
    file = "/dev/null";
    restart();
    host.reset();
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "no regular file took its place";
}

/* The user's comments, keys and sections outlive a save; a byte-order mark
 * hides nothing; a line that is no setting is named in a row. */
TEST_F(Settings, ASaveKeepsWhatTheUserWroteAndABadLineIsNamed)
{
    ASSERT_EQ(system(("mkdir -p " + folder + "/config/trafview").c_str()), 0);
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF; my note\n[socket]\n# keep this\nport=5000\nextra=1\n"
                                             "[plugin]\nx=y\n";
    MonitorHost &first = restart();
    EXPECT_EQ(text(ROW_PORT), "5000") << "the byte-order mark hides no section";
    first.type(ROW_PORT, "6000");
    host.reset();
    const std::string saved = contents();
    for (const char *kept :
         {"; my note\n", "# keep this\n", "port=6000\n", "extra=1\n", "[plugin]\nx=y\n", "[serial]\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in\n" << saved;

    std::ofstream(file, std::ios::binary) << std::string("[socket]\nport=5000\n\x01garbage\nrole=CLIENT\n", 40);
    restart();
    EXPECT_EQ(text(ROW_ROLE), "CLIENT") << "the line after it is read";
    char row[512] = "";
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = row;
    item.cchTextMax = sizeof row;
    SendMessageA(host->hwnd(ROW_LOG), LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_NE(std::string(row).find("Settings : settings file " + file + " line 3 ignored"), std::string::npos) << row;
}

} // namespace

/* The window for daily work: the log menu (copy, save, time stamps, the ways
 * of sending), Enter in a data field, presses that come fast, and texts that
 * fit their boxes. */
#include "monitor_fixture.h" /* before the system's terminal headers, whose ioctl names win */
#include "ui_support.h"
#include "pty_pair.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class Daily : public Monitor {
protected:
    /* What the log menu's item does, as the menu reports it to the panel. */
    void choose(UINT item) { SendMessageA(state_.panel->hwnd, WM_COMMAND, MAKEWPARAM(item, 0), 0); }
    std::string clipboard()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return "(not open)";
        HANDLE h = GetClipboardData(CF_TEXT);
        if (h != nullptr) {
            text = static_cast<const char *>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    }
    /* A key press as Qt delivers it to the field with the focus. */
    void key(Row row, Qt::Key k) { QTest::keyClick(widget_of(hwnd(row)), k); }
};

/* The real menu, opened by a right click on the list: Copy row puts the
 * selected row's text on the clipboard. */
TEST_F(Daily, ARightClickOpensTheMenuAndCopyRowCopiesTheRow)
{
    append_log("first row");
    append_log("second row");
    QWidget *list = widget_of(hwnd(ROW_LOG));
    ASSERT_NE(list, nullptr);
    QStringList items;
    QTimer::singleShot(50, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            items << a->text();
        menu->setActiveAction(menu->actions()[0]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(static_cast<QAbstractScrollArea *>(list)->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(100, 5)); /* on the first row */
    pump_for(50);
    EXPECT_EQ(items, QStringList({"Copy row", "Copy all rows", "Save rows as...", "", "Show time stamps",
                                  "Show sent data", "HEX for serial and packet writes",
                                  "Line ending for serial and socket writes", "", "Clear"}));
    EXPECT_EQ(clipboard(), "first row");

    choose(LOG_MENU_COPY_ALL);
    EXPECT_EQ(clipboard(), "first row\r\nsecond row\r\n");
    choose(LOG_MENU_CLEAR);
    EXPECT_EQ(rows(), 0);
}

TEST_F(Daily, SaveRowsAsWritesTheRowsToTheFileChosen)
{
    append_log("one");
    append_log("two \\x00 three");
    char dir[] = "/tmp/tvsaveXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/rows.txt";
    QTimer::singleShot(50, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit *>("fileNameEdit")->setText(QString::fromStdString(path));
        static_cast<QDialog *>(d)->accept();
    });
    choose(LOG_MENU_SAVE);
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), "one\ntwo \\x00 three\n");
    EXPECT_EQ(cell(rows() - 1, 1), "                 Log : 2 rows saved to " + path);
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(Daily, TimeStampsPrefixTheRowsShownFromThenOn)
{
    append_log("before");
    choose(LOG_MENU_TIMES);
    EXPECT_TRUE(state_.choices.show_times);
    append_log("after");
    EXPECT_EQ(cell(0, 1), "before") << "rows already shown stay as they are";
    const std::string shown = cell(1, 1);
    int h = -1, m = -1, s = -1, ms = -1, used = 0;
    ASSERT_EQ(sscanf(shown.c_str(), "%2d:%2d:%2d.%3d %n", &h, &m, &s, &ms, &used), 4) << shown;
    EXPECT_TRUE(h < 24 && m < 60 && s < 61 && ms < 1000 && shown[2] == ':' && shown[8] == '.') << shown;
    EXPECT_EQ(shown.substr(static_cast<size_t>(used)), "after") << shown;
    EXPECT_EQ(used, 13) << "hh:mm:ss.mmm and one blank";
    choose(LOG_MENU_TIMES);
    append_log("plain");
    EXPECT_EQ(cell(2, 1), "plain");
}

/* Against a pseudo-terminal in its default state: the line endings, hex
 * writes and the sent rows, all off until chosen. */
TEST_F(Daily, SerialWritesTakeHexAndLineEndingsAndShowWhatWasSent)
{
    PtyPair line;
    ASSERT_TRUE(line.ok());
    line.point(6);
    press(ROW_SERIAL_OPEN);
    unsetenv("TRAFVIEW_COM6");
    ASSERT_EQ(lamp(ROW_SERIAL_LAMP), LAMP_OPEN);

    const std::string long_line(5000, 'L'); /* longer than any buffer of the window's */
    type(ROW_SERIAL_DATA, long_line.c_str());
    press(ROW_SERIAL_WRITE);
    EXPECT_EQ(line.receive(5000), long_line) << "every character";
    type(ROW_SERIAL_DATA, "AT");
    press(ROW_SERIAL_WRITE);
    EXPECT_EQ(line.receive(2), "AT") << "by default: as typed, nothing added, no row";
    EXPECT_EQ(rows(), 0);

    choose(LOG_MENU_SENT);
    struct {
        UINT ending;
        const char *wire;
    } endings[] = {{EOL_CR, "AT\r"}, {EOL_LF, "AT\n"}, {EOL_CRLF, "AT\r\n"}, {EOL_NONE, "AT"}};
    for (auto &e : endings) {
        choose(LOG_MENU_EOL + e.ending);
        press(ROW_SERIAL_WRITE);
        EXPECT_EQ(line.receive(strlen(e.wire)), e.wire) << e.ending;
    }
    EXPECT_EQ(cell(0, 1), "              OnSend : AT\\x0D");
    EXPECT_EQ(cell(2, 1), "              OnSend : AT\\x0D\\x0A");

    choose(LOG_MENU_HEX_WRITES);
    choose(LOG_MENU_EOL + EOL_CRLF); /* text writes only: a hex write goes out byte for byte */
    type(ROW_SERIAL_DATA, "00 ff 0D0a");
    press(ROW_SERIAL_WRITE);
    EXPECT_EQ(line.receive(4), std::string("\x00\xff\r\n", 4));
    set_mode("HEX");
    type(ROW_SERIAL_DATA, "0g");
    press(ROW_SERIAL_WRITE);
    EXPECT_EQ(cell(rows() - 1, 1), "              Serial : bad hex group \"0g\": nothing sent");
    type(ROW_SERIAL_DATA, "41");
    press(ROW_SERIAL_WRITE);
    EXPECT_EQ(line.receive(1), "A");
    EXPECT_EQ(cell(rows() - 1, 1), "              OnSend : 41 ") << "in the display mode";
    press(ROW_SERIAL_OPEN);
}

/* Enter in a data field writes as its Write button does, while the channel
 * is open; every press of a button counts, double clicks included. */
TEST_F(Daily, EnterSendsAndEveryPressCounts)
{
    Winsock winsock;
    open_udp_server();
    ASSERT_EQ(lamp(ROW_SOCKET_LAMP), LAMP_OPEN);
    u_short target = 0;
    SOCKET rx = bound_socket(SOCK_DGRAM, &target);
    type(ROW_PORT, std::to_string(target).c_str());
    type(ROW_SOCKET_DATA, "ping");
    key(ROW_SOCKET_DATA, Qt::Key_Return);
    EXPECT_EQ(receive(rx, 4), "ping");

    /* a double click as a button receives it: down, up, double click, up */
    type(ROW_SOCKET_DATA, "x");
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        SendMessageA(hwnd(ROW_SOCKET_WRITE), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, 0);
    EXPECT_EQ(receive(rx, 2), "xx") << "two presses, two datagrams";
    closesocket(rx);
    press(ROW_CLEAR);
    key(ROW_PACKET_DATA, Qt::Key_Return); /* no capture open: nothing to do */
    EXPECT_EQ(rows(), 0);
}

/* Every box shows its items whole in the width the layout gives it (the
 * shared-memory type's "unknown" only in its drop-down list), and the log's
 * face is fixed-pitch. */
TEST_F(Daily, BoxTextsFitAndTheLogIsFixedPitch)
{
    for (Row row : {ROW_ROLE, ROW_PROTOCOL, ROW_CAST, ROW_MODE, ROW_ADAPTER, ROW_SHM_TYPE}) {
        auto *box = qobject_cast<QComboBox *>(widget_of(hwnd(row)));
        ASSERT_NE(box, nullptr) << row;
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); i++)
            if (box->itemText(i) != "unknown") { /* 45 pixels of text: no readable size fits a 50-pixel box */
                EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
                    << box->itemText(i).toStdString() << " in " << box->width() << " pixels";
            }
    }
    EXPECT_TRUE(QFontInfo(widget_of(hwnd(ROW_LOG))->font()).fixedPitch());
}

TEST_F(Daily, EveryControlSaysWhatItIsAndTakes)
{
    for (int row = 0; row < ROW_COUNT; row++) {
        const Control &c = state_.controls[row];
        QWidget *w = widget_of(c.led != nullptr ? c.led->widget->hwnd : c.w->hwnd);
        ASSERT_NE(w, nullptr) << row;
        EXPECT_FALSE(w->toolTip().isEmpty()) << "row " << row;
    }
    EXPECT_EQ(widget_of(hwnd(ROW_PORT))->toolTip(), "socket port, 1 to 65535");
    EXPECT_EQ(widget_of(hwnd(ROW_SHM_INDEX))->toolTip(), "shared-memory element index, from 0");
}

} // namespace

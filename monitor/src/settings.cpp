/* The fields and boxes of the four panels, the display mode and the log
 * menu's choices, saved to an INI file when the window closes and restored
 * when it opens. The file is read with utilbox's get_ini_value; it is
 * written whole (to a temporary file, then renamed), so a crash while
 * saving leaves the old file. What the file lacks, or holds but no box
 * offers, keeps its default. */
#include "monitor.h"
#include "xbind.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

/* One remembered value: a control's text or selection, or a menu choice
 * (row ROW_COUNT). Keys of one section are never prefixes of one another:
 * get_ini_value compares the key as a prefix of the line. */
struct Setting {
    Row row;
    const char *section;
    const char *key;
};

// clang-format off
const Setting kSettings[] = {
    {ROW_ROLE, "socket", "role"},       {ROW_PROTOCOL, "socket", "protocol"}, {ROW_CAST, "socket", "cast"},
    {ROW_ADDRESS, "socket", "address"}, {ROW_PORT, "socket", "port"},         {ROW_ECHO, "socket", "echo"},
    {ROW_SOCKET_DATA, "socket", "data"},
    {ROW_ADAPTER, "packet", "adapter"}, {ROW_PACKET_DATA, "packet", "data"},
    {ROW_SHM_KEY, "shm", "key"},        {ROW_SHM_COUNT, "shm", "count"},      {ROW_SHM_INDEX, "shm", "index"},
    {ROW_SHM_DATA, "shm", "data"},      {ROW_SHM_ELEMENTS, "shm", "elements"}, {ROW_SHM_TYPE, "shm", "type"},
    {ROW_SERIAL_PORT, "serial", "port"}, {ROW_SERIAL_BAUD, "serial", "baud"}, {ROW_SERIAL_DATA_BITS, "serial", "bits"},
    {ROW_SERIAL_STOP_BITS, "serial", "stop"}, {ROW_SERIAL_PARITY, "serial", "parity"},
    {ROW_SERIAL_DATA, "serial", "data"},
    {ROW_MODE, "view", "mode"},         {ROW_MESSAGE, "view", "message"},
};
// clang-format on

/* The menu's choices: "0"/"1", and the line ending by name. */
const char *const kEndings[] = {"none", "cr", "lf", "crlf"};

xwidget *widget(Row row) { return g_monitor->controls[row].w; }

std::string value_of(Row row)
{
    char text[1024] = "";
    switch (field_kind(row)) {
    case FIELD_BOX:
        selection_text(row, text);
        return text;
    case FIELD_CHECK:
        return is_checked(row) ? "1" : "0";
    default:
        control_text(row, text, sizeof text);
        return text;
    }
}

void restore(Row row, const char *value)
{
    xwidget *w = widget(row);
    switch (field_kind(row)) {
    case FIELD_BOX:
        if (w->ops->cb_select_text(w, value) >= 0 && row == ROW_MODE)
            __atomic_store_n(&g_monitor->display_mode, value[0], __ATOMIC_RELAXED);
        return;
    case FIELD_CHECK:
        if (strcmp(value, "0") == 0 || strcmp(value, "1") == 0)
            SendMessageA(w->hwnd, BM_SETCHECK, value[0] == '1' ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    default:
        w->ops->set_text(w, value);
    }
}

bool flag(const char *value, bool fallback)
{
    if (strcmp(value, "1") == 0)
        return true;
    return strcmp(value, "0") == 0 ? false : fallback;
}

} // namespace

void settings_load(MonitorState *m)
{
    if (m->config_file.empty())
        return;
    struct {
        get_ini_value_fn get;
    } utilbox;
    HMODULE module = nullptr;
    const x_slot slots[] = {X_SLOT_AS(&utilbox, get, get_ini_value)};
    if (x_bind_library(&module, "./utilbox.dll", slots, X_COUNT(slots), X_BIND_ALL) != 0)
        return;
    const char *file = m->config_file.c_str();
    char value[512]; /* get_ini_value reads lines of up to 511 characters */
    /* an empty value is not told from a missing one: the default stays */
    for (const Setting &s : kSettings)
        if (utilbox.get(file, s.section, s.key, 0, 0, value) > 0)
            restore(s.row, value);
    Choices *c = &m->choices;
    if (utilbox.get(file, "view", "times", 0, 0, value) > 0)
        c->show_times = flag(value, c->show_times);
    if (utilbox.get(file, "view", "sent", 0, 0, value) > 0)
        c->show_sent = flag(value, c->show_sent);
    if (utilbox.get(file, "view", "hexwrites", 0, 0, value) > 0)
        c->hex_writes = flag(value, c->hex_writes);
    if (utilbox.get(file, "view", "eol", 0, 0, value) > 0)
        for (int i = 0; i < EOL_COUNT; i++)
            if (strcmp(value, kEndings[i]) == 0)
                c->line_ending = i;
    x_unbind_library(&module, slots, X_COUNT(slots));
    mirror_echo();
}

/* Written next to the file and renamed over it: a reader never sees half a
 * file. The folder is made when missing (one level above it too, as
 * ~/.config may not exist yet). */
void settings_save(MonitorState *m)
{
    if (m->config_file.empty())
        return;
#ifdef _WIN32
    const char *separators = "/\\";
#else
    const char *separators = "/";
#endif
    const std::string &file = m->config_file;
    const size_t slash = file.find_last_of(separators);
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = file.substr(0, slash);
        const size_t up = folder.find_last_of(separators);
        if (up != std::string::npos && up > 0)
            CreateDirectoryA(folder.substr(0, up).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    const std::string temporary = file + ".new";
    FILE *f = fopen(temporary.c_str(), "w");
    if (f == nullptr) {
        fprintf(stderr, "trafview: cannot save the settings to %s\n", file.c_str());
        return;
    }
    fprintf(f, "; trafview's settings, written when its window closes\n");
    const char *section = "";
    for (const Setting &s : kSettings) {
        if (strcmp(section, s.section) != 0) {
            fprintf(f, "%s[%s]\n", section[0] != '\0' ? "\n" : "", s.section);
            section = s.section;
        }
        fprintf(f, "%s=%s\n", s.key, value_of(s.row).c_str());
    }
    const Choices &c = m->choices; /* in [view], the table's last section */
    fprintf(f, "times=%d\nsent=%d\nhexwrites=%d\neol=%s\n", c.show_times, c.show_sent, c.hex_writes,
            kEndings[c.line_ending]);
    const bool written = fflush(f) == 0 && ferror(f) == 0;
    if (fclose(f) != 0 || !written || !MoveFileExA(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        fprintf(stderr, "trafview: cannot save the settings to %s\n", file.c_str());
        DeleteFileA(temporary.c_str());
    }
}

/* The fields and boxes of the four panels, the display mode and the log
 * menu's choices, saved to an INI file when the window closes and restored
 * when it opens. The file is read with utilbox's get_ini_value; it is
 * written whole (to a file made new, then renamed), so a crash while saving
 * leaves the old file, and it keeps the user's comments, keys and sections.
 * What the file lacks, or holds but no box offers, keeps its default; a
 * line that is no setting is named once, on standard error and in a row. */
#include "monitor.h"
#include "xbind.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

/* ---- the file as lines ---- */

const char kHeader[] = "; trafview's settings, written when its window closes";

enum LineKind { LINE_BLANK, LINE_COMMENT, LINE_SECTION, LINE_KEY, LINE_BAD };

/* What a line is; name gets a section's or a key's name. A control byte
 * (a NUL, say) makes a line bad, as does anything but a comment, a
 * [section] or key=value. */
LineKind line_kind(const std::string &line, std::string *name)
{
    for (unsigned char c : line)
        if (c < 0x20 && c != '\t')
            return LINE_BAD;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return LINE_BLANK;
    if (line[first] == ';' || line[first] == '#')
        return LINE_COMMENT;
    const size_t close = line.find(']');
    if (line[first] == '[' && close != std::string::npos && close > first + 1 &&
        line.find_first_not_of(" \t", close + 1) == std::string::npos) {
        *name = line.substr(first + 1, close - first - 1);
        return LINE_SECTION;
    }
    const size_t equals = line.find('=');
    if (line[first] != '[' && equals != std::string::npos && equals > first) {
        *name = line.substr(first, line.find_last_not_of(" \t", equals - 1) - first + 1);
        return LINE_KEY;
    }
    return LINE_BAD;
}

/* The file's lines, each read whole (a NUL byte in one ends nothing); a
 * UTF-8 byte-order mark and CRs before LFs left out. False when it cannot
 * be read. */
bool read_lines(const std::string &path, std::vector<std::string> *lines)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::string all;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        all.append(chunk, n);
    const bool read = ferror(f) == 0;
    fclose(f);
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0)
        all.erase(0, 3);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
        at = end + 1;
    }
    return read;
}

bool our_section(const std::string &name)
{
    for (const Setting &s : kSettings)
        if (name == s.section)
            return true;
    return false;
}

/* A file a save may replace: empty, or one this program wrote (its first
 * line), or a well-formed INI file with a section of ours. */
bool is_settings_file(const std::vector<std::string> &lines)
{
    if (lines.empty() || lines[0] == kHeader)
        return true;
    bool ours = false;
    for (const std::string &line : lines) {
        std::string name;
        const LineKind kind = line_kind(line, &name);
        if (kind == LINE_BAD)
            return false;
        ours = ours || (kind == LINE_SECTION && our_section(name));
    }
    return ours;
}

/* The settings' values by section and key, in the order they are written. */
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> current_values(MonitorState *m)
{
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
    for (const Setting &s : kSettings) {
        if (sections.empty() || sections.back().first != s.section)
            sections.push_back({s.section, {}});
        sections.back().second.push_back({s.key, value_of(s.row)});
    }
    const Choices &c = m->choices; /* in [view], the table's last section */
    auto &view = sections.back().second;
    view.push_back({"times", std::to_string(c.show_times)});
    view.push_back({"sent", std::to_string(c.show_sent)});
    view.push_back({"hexwrites", std::to_string(c.hex_writes)});
    view.push_back({"eol", kEndings[c.line_ending]});
    return sections;
}

/* The file's new text: its own lines kept (comments, keys and sections this
 * program does not know), the values of ours put in where their keys are,
 * and those missing added at the end of their section, or in new sections
 * at the end. Bad lines are left out (they were ignored when read). */
std::string merged_text(MonitorState *m, const std::vector<std::string> &old)
{
    auto sections = current_values(m);
    std::vector<std::vector<bool>> written;
    for (auto &sec : sections)
        written.push_back(std::vector<bool>(sec.second.size(), false));
    int current = -1; /* the section of ours the lines are in, -1 for none */
    std::string out;
    auto finish = [&](int section) { /* the keys of a section of ours not written yet */
                                     if (section < 0)
                                         return;
                                     for (size_t k = 0; k < sections[section].second.size(); k++)
                                         if (!written[section][k])
                                             out += sections[section].second[k].first + "=" +
                                                    sections[section].second[k].second + "\n";
                                     std::fill(written[section].begin(), written[section].end(), true);
    };
    if (old.empty() || old[0] != kHeader)
        out += std::string(kHeader) + "\n";
    for (const std::string &line : old) {
        std::string name;
        const LineKind kind = line_kind(line, &name);
        if (kind == LINE_BAD)
            continue;
        if (kind == LINE_SECTION) {
            finish(current);
            current = -1;
            for (size_t i = 0; i < sections.size(); i++)
                if (sections[i].first == name)
                    current = static_cast<int>(i);
        } else if (kind == LINE_KEY && current >= 0) {
            auto &keys = sections[current].second;
            size_t k = 0;
            while (k < keys.size() && keys[k].first != name)
                k++;
            if (k < keys.size()) {
                out += name + "=" + keys[k].second + "\n";
                written[current][k] = true;
                continue;
            }
        }
        out += line + "\n";
    }
    finish(current);
    for (size_t i = 0; i < sections.size(); i++)
        if (std::find(written[i].begin(), written[i].end(), true) == written[i].end()) {
            out += "\n[" + sections[i].first + "]\n";
            finish(static_cast<int>(i));
        }
    return out;
}

/* Where a save writes: the file itself, or the file a link names (one level;
 * relative to the link's folder). */
std::string save_target(const std::string &file)
{
#ifndef _WIN32
    struct stat st;
    if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(file.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            const size_t slash = file.rfind('/');
            return target[0] == '/' || slash == std::string::npos ? target : file.substr(0, slash + 1) + target;
        }
    }
#endif
    return file;
}

/* A file made new for this save only: never one that was there (a link
 * planted under its name is removed, its target left alone). Null when it
 * cannot be made. */
FILE *fresh_file(const std::string &path)
{
#ifdef _WIN32
    DeleteFileA(path.c_str());
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0 ? _fdopen(fd, "wb") : nullptr;
#else
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) /* a leftover, or a planted link */
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    return fd >= 0 ? fdopen(fd, "w") : nullptr;
#endif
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
    std::vector<std::string> lines;
    if (!read_lines(m->config_file, &lines))
        return;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string name;
        if (line_kind(lines[i], &name) == LINE_BAD) { /* the first one is named; the rest are alike */
            const std::string why = "settings file " + m->config_file + " line " + std::to_string(i + 1) +
                                    " ignored: not a [section], key=value or comment";
            fprintf(stderr, "trafview: %s\n", why.c_str());
            log_row("Settings", why);
            return;
        }
    }
}

/* Only over a file that is missing, empty or a settings file already (a
 * link is written through to the file it names, under the same rule):
 * anything else is said and left as it is. Written next to the file in a
 * file made new, then renamed over it: a reader never sees half a file. The
 * file's own comments, keys and sections stay. The folder is made when
 * missing (one level above it too, as ~/.config may not exist yet). A
 * --grab run saves nothing. */
void settings_save(MonitorState *m)
{
    if (m->config_file.empty() || m->grab_file != nullptr)
        return;
#ifdef _WIN32
    const char *separators = "/\\";
#else
    const char *separators = "/";
#endif
    const std::string file = save_target(m->config_file);
    std::vector<std::string> old;
    struct stat st;
    if (stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || !read_lines(file, &old) || !is_settings_file(old)) {
            fprintf(stderr, "trafview: settings not saved: %s is not a trafview settings file, and is left as it is\n",
                    file.c_str());
            return;
        }
    }
    const size_t slash = file.find_last_of(separators);
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = file.substr(0, slash);
        const size_t up = folder.find_last_of(separators);
        if (up != std::string::npos && up > 0)
            CreateDirectoryA(folder.substr(0, up).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    const std::string temporary = file + ".new";
    FILE *f = fresh_file(temporary);
    if (f == nullptr) {
        fprintf(stderr, "trafview: cannot save the settings to %s: %s\n", file.c_str(), strerror(errno));
        return;
    }
    const std::string text = merged_text(m, old);
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size() && fflush(f) == 0;
    if (fclose(f) != 0 || !written || !MoveFileExA(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        fprintf(stderr, "trafview: cannot save the settings to %s\n", file.c_str());
        DeleteFileA(temporary.c_str());
    }
}

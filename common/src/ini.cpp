/* get_ini_value: one value from an INI-style file. */
#include "utilbox.h"

#include <stdio.h>
#include <string.h>

namespace {

/* Reads one whole line, keeping at most 511 characters of it in buf (512
 * bytes): the rest of a longer line, and a NUL byte inside one, never end it
 * early, so nothing of it is taken for a line of its own. A CR before the LF
 * is dropped, as text mode does on Windows. */
bool read_line(FILE *f, char *buf, int size)
{
    int c = fgetc(f);
    if (c == EOF)
        return false;
    int n = 0;
    for (; c != EOF && c != '\n'; c = fgetc(f))
        if (n < size - 1)
            buf[n++] = static_cast<char>(c);
    if (n > 0 && buf[n - 1] == '\r' && c == '\n')
        n--;
    if (c == '\n' && n < size - 1)
        buf[n++] = '\n';
    buf[n] = '\0';
    return true;
}

bool is_section(const char *line, const char *section)
{
    size_t n = strlen(section);
    return line[0] == '[' && strncmp(line + 1, section, n) == 0 && line[1 + n] == ']';
}

} // namespace

extern "C" int get_ini_value(const char *path, const char *section, const char *key, char strip, char delim, char *out)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return -1;
    unsigned char mark[3] = {0, 0, 0};
    if (fread(mark, 1, 3, f) != 3 || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF)
        rewind(f); /* no UTF-8 byte-order mark to pass over */
    char line[512];
    bool found = false;
    while (!found && read_line(f, line, sizeof line))
        found = is_section(line, section);
    size_t klen = strlen(key);
    while (found && read_line(f, line, sizeof line)) {
        if (line[0] == '[')
            break;
        if (strncmp(line, key, klen) != 0)
            continue;
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] == '\n')
            line[--len] = '\0';
        /* the value follows the key and one separator; a bare key has none */
        const char *value = line + (klen + 1 <= len ? klen + 1 : len);
        if (strip != '\0' && delim != '\0') {
            const char *d = strchr(value, delim);
            if (d != nullptr)
                value = d + 1;
        }
        size_t vlen = strlen(value);
        memmove(out, value, vlen + 1);
        fclose(f);
        return static_cast<int>(vlen);
    }
    fclose(f);
    return 0;
}

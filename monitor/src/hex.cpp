/* The monitor's hex writes (hex.h). */
#include "hex.h"

#include <ctype.h>

int hex_bytes(const char *text, char *out, std::string *bad, int (*digit_pair)(const char *two))
{
    int n = 0;
    // Empty or all-blank text writes nothing and returns 0.
    for (const char *c = text; *c != '\0';) {
        if (*c == ' ') {
            c++;
            continue;
        }
        const char *group = c;
        while (*c != '\0' && *c != ' ')
            c++;
        const size_t length = static_cast<size_t>(c - group);
        // Odd length is checked before the digits. In "41 4" the first group writes one byte, then
        // "4" is refused: bad gets "4", -1 returns, and the byte already written stays in out.
        bool ok = length % 2 == 0;
        for (const char *d = group; d < c && ok; d++)
            ok = isxdigit(static_cast<unsigned char>(*d)) != 0;
        if (!ok) {
            *bad = std::string(group, length);
            return -1;
        }
        for (const char *d = group; d < c; d += 2)
            out[n++] = static_cast<char>(digit_pair(d));
    }
    return n;
}

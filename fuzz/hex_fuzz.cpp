/* The monitor's hex writes on any typed text: a refusal names a group of the
 * text, and an accepted text gives one byte for every two digits, written
 * inside a buffer of exactly that many bytes. */
#include "row_text.h"
#include "utilbox.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *t = text.c_str(); /* as typed: up to the first zero byte */
    size_t digits = 0;
    for (const char *c = t; *c != '\0'; c++)
        digits += *c != ' ';
    std::vector<char> out(digits / 2 + 1);
    std::string bad;
    const int n = row_hex_bytes(t, out.data(), &bad, hex_to_digit);
    if (n < 0 && (bad.empty() || strstr(t, bad.c_str()) == nullptr))
        abort(); /* a refusal names a group of the text */
    if (n >= 0 && static_cast<size_t>(n) * 2 != digits)
        abort(); /* every two digits one byte */
    return 0;
}

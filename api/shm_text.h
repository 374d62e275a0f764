/* Shared-memory elements as trafview and trafcat write and show them: a bit
 * is 0 or 1, a word a number from 0 to 65535 stored in two bytes, an int a
 * number from -2147483648 to 2147483647 stored in four, most significant
 * byte first; bytes are text. Header only: nothing to link. */
#ifndef SHM_TEXT_H
#define SHM_TEXT_H

#include "row_text.h"

#include <errno.h>
#include <stdlib.h>

#include <string>

/* The bytes of one number element (type 'b', 'w' or 'N') typed as text:
 * a bit's one byte (0 or 1), a word's two, an int's four. False, with the
 * reason, for text that is not a whole decimal number of that range. */
inline bool shm_element_bytes(char type, const std::string &text, std::string *bytes, std::string *why)
{
    const long long lo = type == 'N' ? -2147483648LL : 0, hi = type == 'b' ? 1 : type == 'w' ? 65535 : 2147483647LL;
    const char *what = type == 'b'   ? "a bit takes 0 or 1"
                       : type == 'w' ? "a word takes 0 to 65535"
                                     : "an int takes -2147483648 to 2147483647";
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    const std::string number = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    char *end = nullptr;
    errno = 0;
    const long long v = number.empty() ? 0 : strtoll(number.c_str(), &end, 10);
    const bool digits = !number.empty() && number.find_first_not_of("-0123456789") == std::string::npos &&
                        number.find('-', 1) == std::string::npos && number != "-";
    if (!digits || errno == ERANGE || end == nullptr || *end != '\0' || v < lo || v > hi) {
        *why = std::string(what) + ", not " + text;
        return false;
    }
    const int width = type == 'b' ? 1 : type == 'w' ? 2 : 4;
    bytes->clear();
    for (int i = width - 1; i >= 0; i--)
        *bytes += static_cast<char>(static_cast<unsigned long long>(v) >> (8 * i));
    return true;
}

/* The numbers of n elements of width 2 (words) or 4 (ints) stored most
 * significant byte first: "1 -2 512". */
inline std::string shm_numbers(const void *data, int n, int width)
{
    std::string out;
    const unsigned char *b = static_cast<const unsigned char *>(data);
    for (int i = 0; i < n; i++, b += width) {
        const long long v =
            width == 2 ? (b[0] << 8 | b[1])
                       : static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
        out += (i > 0 ? " " : "") + std::to_string(v);
    }
    return out;
}

/* What a write row says: "2 bytes at offset 300: 41 42" (at most the first
 * 64 bytes shown). */
inline std::string shm_written(long long offset, const std::string &bytes)
{
    const int shown = bytes.size() > 64 ? 64 : static_cast<int>(bytes.size());
    std::string hex = row_hex(bytes.data(), shown);
    if (!hex.empty())
        hex.pop_back(); /* the last byte's blank */
    return std::to_string(bytes.size()) + " byte" + (bytes.size() == 1 ? "" : "s") + " at offset " +
           std::to_string(offset) + ": " + hex + (shown < static_cast<int>(bytes.size()) ? " ..." : "");
}

#endif

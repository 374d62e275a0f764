/* Bytes as lower-case hex digits, two per byte, as the test peer
 * (tools/peer.cpp) prints and takes them. */
#ifndef TESTS_HEX_TEXT_H
#define TESTS_HEX_TEXT_H

#include <stdio.h>

#include <string>

inline std::string hex(const std::string &bytes)
{
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

#endif

/* How trafview shows what a channel reports, for every program that prints
 * the same rows (trafview's log, trafcat's output): a tag right-aligned in 20
 * characters, " : ", then the rest; data as text with every byte shown
 * (printable ASCII as it is, a backslash as "\\", any other byte as "\xNN",
 * so the text "\x0A" and a newline byte never look alike) or as hex ("%02X "
 * a byte). Header only: nothing to link. */
#ifndef ROW_TEXT_H
#define ROW_TEXT_H

#include "win32.h" /* the socket error codes */
#include "x_codes.h"

#include <ctype.h>
#include <stdio.h>

#include <string>

/* "41 42 00 " for "AB\0". */
inline std::string row_hex(const void *data, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length > 0 ? static_cast<size_t>(length) * 3 : 0);
    const unsigned char *b = static_cast<const unsigned char *>(data);
    for (int i = 0; i < length; i++) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
        out += ' ';
    }
    return out;
}

/* "AB\x00" for "AB\0", "a\\b" for "a\b". */
inline std::string row_ascii(const void *data, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length > 0 ? static_cast<size_t>(length) : 0);
    const unsigned char *b = static_cast<const unsigned char *>(data);
    for (int i = 0; i < length; i++) {
        if (b[i] == '\\') {
            out += "\\\\";
        } else if (b[i] >= 0x20 && b[i] < 0x7F) {
            out += static_cast<char>(b[i]);
        } else {
            out += "\\x";
            out += digits[b[i] >> 4];
            out += digits[b[i] & 15];
        }
    }
    return out;
}

inline std::string row_data(const void *data, int length, bool hex)
{
    return hex ? row_hex(data, length) : row_ascii(data, length);
}

/* Typed hex to bytes, as trafview's and trafcat's hex writes take it: blanks
 * separate groups, and every two digits of a group make one byte, converted
 * by digit_pair (so "414243" is three bytes); out must hold strlen(text) / 2
 * bytes. A character that is not a hex digit, or a group with a digit left
 * over, refuses the whole text: the bad group is returned in bad and -1. */
inline int row_hex_bytes(const char *text, char *out, std::string *bad, int (*digit_pair)(const char *two))
{
    int n = 0;
    for (const char *c = text; *c != '\0';) {
        if (*c == ' ') {
            c++;
            continue;
        }
        const char *group = c;
        while (*c != '\0' && *c != ' ')
            c++;
        const size_t length = static_cast<size_t>(c - group);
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

/* A channel's code as a row names it: "-9103 NO_BIND, cannot bind". */
inline std::string row_code(int code)
{
    const char *name = x_code_name(code), *text = x_code_text(code);
    return std::to_string(code) + (name != nullptr ? std::string(" ") + name + ", " + text : "");
}

/* Why a connection failed or ended, in words, from the socket error its
 * status event left on the thread; "" when the error tells nothing. */
inline const char *row_socket_reason(int error)
{
    switch (error) {
    case WSAECONNREFUSED:
        return "connection refused";
    case WSAECONNRESET:
        return "connection reset by the peer";
    case WSAENETUNREACH:
        return "network unreachable";
    case WSAEHOSTUNREACH:
        return "no route to host";
    case WSAETIMEDOUT:
        return "timed out";
    case WSAECONNABORTED:
        return "connection aborted";
    case WSAENETDOWN:
        return "network is down";
    default:
        return "";
    }
}

/* "connection refused (-9001 NOT_CONNECTED, ...)", or the code's row alone
 * when the error tells nothing. */
inline std::string row_code_because(int code, int error)
{
    const std::string reason = row_socket_reason(error);
    return reason.empty() ? row_code(code) : reason + " (" + row_code(code) + ")";
}

/* Why a UDP client sends from another local port than the remote's next
 * (XSP_OTHER_LOCAL_PORT, the event naming the port it has). */
inline std::string row_other_local_port(int local_port, int remote_port)
{
    const int wanted = (remote_port + 1) & 0xFFFF;
    return "sending from local port " + std::to_string(local_port) + ": port " + std::to_string(wanted) +
           (wanted < 1024 ? " needs root or cap_net_bind_service" : " is in use");
}

/* "              OnRecv : rest" */
inline std::string row_line(const char *tag, const std::string &rest)
{
    char head[32];
    snprintf(head, sizeof head, "%20s : ", tag);
    return head + rest;
}

#endif

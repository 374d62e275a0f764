/* The result and status codes the libraries report besides 0 (or a count,
 * handle or index) and -1, written once: X_CODES lists each code's macro,
 * value, short name and meaning. conduit's objects return them, facade
 * hands them to programs, and x_code_name and x_code_text turn a code into
 * words for a user. */
#ifndef X_CODES_H
#define X_CODES_H

#define X_CODES(C)                                                                                                     \
    /* any operation */                                                                                                \
    C(X_FAILED, -1, "FAILED", "refused by the channel")                                                                \
    /* containers */                                                                                                   \
    C(X_EMPTY, -4010, "EMPTY", "empty: no node, no block")                                                             \
    C(X_EMPTY_COUNT, -4009, "EMPTY_COUNT", "the count of an empty list")                                               \
    C(X_NO_NEXT, -4002, "NO_NEXT", "no neighbour in that direction")                                                   \
    C(X_NO_MATCH, -4003, "NO_MATCH", "no matching node")                                                               \
    C(X_NO_FREE, -4011, "NO_FREE", "no free node")                                                                     \
    /* socket channel: connection status */                                                                            \
    C(XSP_CONNECTED, 0, "CONNECTED", "connected")                                                                      \
    C(XSP_CLOSED_BY_RECEIVER, -9000, "CLOSED_BY_RECEIVER", "closed")                                                   \
    C(XS_NOT_CONNECTED, -9001, "NOT_CONNECTED", "not connected, or closed by the peer")                                \
    C(XS_RESET, -9002, "RESET", "reset by the peer")                                                                   \
    C(XSP_CONNECTING, -9003, "CONNECTING", "connecting")                                                               \
    C(XSP_CLOSING, -9005, "CLOSING", "closing")                                                                        \
    C(XSP_CLOSED, -9006, "CLOSED", "closed")                                                                           \
    C(XSP_OTHER_LOCAL_PORT, -9007, "OTHER_LOCAL_PORT",                                                                 \
      "sending from the local port named: the remote's next is taken")                                                 \
    /* socket channel: the start */                                                                                    \
    C(XSP_NO_SOCKET, -9100, "NO_SOCKET", "cannot create the socket")                                                   \
    C(XSP_NO_ADDRESSES, -9101, "NO_ADDRESSES", "cannot set up the addresses")                                          \
    C(XSP_NO_OPTIONS, -9102, "NO_OPTIONS", "cannot set the socket options")                                            \
    C(XSP_NO_BIND, -9103, "NO_BIND", "cannot bind")                                                                    \
    C(XSP_NO_JOIN, -9104, "NO_JOIN", "cannot join the group")                                                          \
    C(XSP_NO_LISTEN, -9105, "NO_LISTEN", "cannot listen")

#define X_CODE_ENUM(macro, value, name, text) macro = (value),
enum x_code { X_CODES(X_CODE_ENUM) };
#undef X_CODE_ENUM

/* A listed code with its short name ("NO_BIND") and meaning ("cannot bind"),
 * or null for a value not listed. */
struct x_code_info {
    int code;
    const char *name, *text;
};

inline const x_code_info *x_code_find(int code)
{
#define X_CODE_ROW(macro, value, name, text) {(value), (name), (text)},
    static const x_code_info all[] = {X_CODES(X_CODE_ROW)};
#undef X_CODE_ROW
    for (const x_code_info &c : all)
        if (c.code == code)
            return &c;
    return nullptr;
}

inline const char *x_code_name(int code) { return x_code_find(code) != nullptr ? x_code_find(code)->name : nullptr; }
inline const char *x_code_text(int code) { return x_code_find(code) != nullptr ? x_code_find(code)->text : nullptr; }

/* The socket channel's three kinds of callback and event. */
enum x_socket_event_kind { XS_ON_RECV = 0, XS_ON_RECV_FROM = 1, XS_ON_STATUS = 2 };

#endif

/* The socket panel: open and close through cSocket, the three callbacks
 * with the clients table, writes as text or hex pairs, the test pattern and
 * the message bar. */
#include "monitor.h"
#include "row_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

int32_t client_at(const SocketPanel *s, int i) { return __atomic_load_n(&s->clients[i], __ATOMIC_ACQUIRE); }
void set_client(SocketPanel *s, int i, int32_t key) { __atomic_store_n(&s->clients[i], key, __ATOMIC_RELEASE); }
void clear_clients(SocketPanel *s)
{
    for (int i = 0; i < MON_CLIENTS; i++)
        set_client(s, i, 0);
}

/* The role is the one the channel was opened with; the echo box's state is
 * read from its copy, so a receive costs the window nothing but its rows. */
int on_recv(int key, char *data, int length, void *user)
{
    SocketPanel *s = static_cast<SocketPanel *>(user);
    const std::string text = data_text(data, length);
    channel_row(ROW_SOCKET_LAMP, "OnRecv", text);
    if (!__atomic_load_n(&s->echo, __ATOMIC_ACQUIRE) || s->role[0] != 'S' || !s->channel)
        return 0;
    for (int i = 0; i < MON_CLIENTS; i++) {
        const int32_t client = client_at(s, i);
        if (client > 0) {
            const int sent = s->channel->Send(client, data, length);
            if (sent == length)
                log_row("OnEcho", text);
            else
                log_row("OnEcho", "only " + std::to_string(sent < 0 ? 0 : sent) + " of " + std::to_string(length) +
                                      " bytes echoed (the client took no more)");
        }
    }
    (void)key;
    return 0;
}

int on_recv_from(int, char *data, int length, char *ip, short port, void *user)
{
    SocketPanel *s = static_cast<SocketPanel *>(user);
    char head[64];
    snprintf(head, sizeof head, "%s %u ", ip, static_cast<unsigned short>(port)); /* ports are 0 to 65535 */
    channel_row(ROW_SOCKET_LAMP, "OnRecvFrom", head + data_text(data, length));
    std::lock_guard<std::mutex> hold(s->peer_lock);
    s->last_peer = ip;
    s->last_peer_port = static_cast<unsigned short>(port);
    return 0;
}

/* Why an open failed, from the channel's code and the socket error the
 * failed call left on this thread. */
std::string open_failure(const SocketPanel *s, int code, int error)
{
    std::string why;
    if (code == XSP_NO_BIND && error == WSAEADDRINUSE)
        why = std::string("port ") + s->port + " in use";
    else if (code == XSP_NO_BIND && error == WSAEADDRNOTAVAIL)
        why = std::string("address ") + s->address + " is not one of this machine's";
    else if ((code == XSP_NO_SOCKET || code == XSP_NO_BIND) && error == WSAEACCES && s->protocol[0] == 'R')
        why = std::string("no rights (raw sockets need root or cap_net_raw)");
    else if (code == XSP_NO_BIND && error == WSAEACCES)
        why = std::string("no rights (port ") + s->port + ": ports below 1024 need root or cap_net_bind_service)";
    else if (code == XSP_NO_ADDRESSES)
        why = std::string("port ") + s->port + " cannot be used here";
    return (why.empty() ? "" : why + " (") + row_code(code) + (why.empty() ? "" : ")");
}

int on_conn_status(int key, char *ip, int port, int status, void *user)
{
    const int error = WSAGetLastError(); /* why a connection failed or ended, before any other call */
    SocketPanel *s = static_cast<SocketPanel *>(user);
    const bool ended = status == XS_NOT_CONNECTED || status == XS_RESET;
    if (status == XSP_CONNECTED) {
        for (int i = 0; i < MON_CLIENTS; i++)
            if (client_at(s, i) == 0) {
                set_client(s, i, key);
                break;
            }
    } else if (ended) {
        for (int i = 0; i < MON_CLIENTS; i++)
            if (client_at(s, i) == key) {
                set_client(s, i, 0);
                break;
            }
    }
    char rest[64];
    snprintf(rest, sizeof rest, "%s %d %d", ip, port, status);
    log_row("OnConnStatus", rest);
    if (status == XSP_OTHER_LOCAL_PORT)
        log_row("Socket", row_other_local_port(port, atoi(s->port)));
    if (s->client_role && status == XSP_CONNECTED) {
        __atomic_store_n(&s->connected, 1, __ATOMIC_RELEASE);
        set_lamp(ROW_SOCKET_LAMP, LAMP_OPEN);
    } else if (s->client_role && ended) {
        __atomic_store_n(&s->connected, 0, __ATOMIC_RELEASE);
        set_lamp(ROW_SOCKET_LAMP, LAMP_REQUESTED); /* open, but not connected */
        char where[64];
        snprintf(where, sizeof where, "%s %d: ", ip, port);
        log_row("Socket", std::string("no connection to ") + where + row_code_because(status, error));
    }
    return 0;
}

bool tcp_server(const SocketPanel *s) { return s->protocol[0] == 'T' && s->role[0] == 'S'; }

/* A row when a send failed or went out short; whole sends are not logged.
 * True when all n bytes went. */
bool report_send(int rc, int n, const char *what)
{
    if (rc < 0)
        log_row("Socket", std::string(what) + " not sent: " + row_code(rc));
    else if (rc < n)
        log_row("Socket", std::string(what) + ": only " + std::to_string(rc) + " of " + std::to_string(n) +
                              " bytes sent (the peer took no more)");
    return rc == n;
}

/* The TCP server's clients get what is typed, each of them; a row says how
 * many. True when one got it. */
bool send_to_clients(SocketPanel *s, const char *bytes, int n)
{
    int sent = 0, failed = 0;
    for (int i = 0; i < MON_CLIENTS; i++) {
        const int32_t client = client_at(s, i);
        if (client > 0)
            (s->channel->Send(client, const_cast<char *>(bytes), n) == n ? sent : failed)++;
    }
    char row[96];
    if (sent + failed == 0)
        snprintf(row, sizeof row, "no client connected: nothing sent");
    else
        snprintf(row, sizeof row, "%d bytes sent to %d client%s%s", n, sent, sent == 1 ? "" : "s",
                 failed > 0 ? (", " + std::to_string(failed) + " failed").c_str() : "");
    log_row("Socket", row);
    return sent > 0;
}

/* The viewer program named by TRAFVIEW_VIEWER, with the camera host of
 * TRAFVIEW_CAMERA_HOST (default: the socket panel's address field). */
void start_viewer()
{
    const char *viewer = getenv("TRAFVIEW_VIEWER");
    if (viewer == nullptr || viewer[0] == '\0')
        return;
    char host[32];
    const char *camera = getenv("TRAFVIEW_CAMERA_HOST");
    if (camera != nullptr && camera[0] != '\0')
        snprintf(host, sizeof host, "%s", camera);
    else
        address_text(host, sizeof host);
    char params[128];
    snprintf(params, sizeof params, "ip:%s camera:1 x:0 y:0 cx:320 cy:240", host);
    SHELLEXECUTEINFOA info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = viewer;
    info.lpParameters = params;
    info.nShow = SW_SHOW;
    ShellExecuteExA(&info);
}

} // namespace

/* Address and port are checked before anything is opened; a failed open
 * says why in a row and leaves the panel closed. A TCP client's lamp shows
 * requested until its connection is up. */
void socket_open(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    address_text(s->address, sizeof s->address);
    control_text(ROW_PORT, s->port, sizeof s->port);
    char text[256];
    selection_text(ROW_CAST, text);
    snprintf(s->cast, sizeof s->cast, "%.31s", text);
    selection_text(ROW_ROLE, text);
    snprintf(s->role, sizeof s->role, "%.31s", text);
    selection_text(ROW_PROTOCOL, text);
    snprintf(s->protocol, sizeof s->protocol, "%.31s", text);
    int port = 0;
    const bool any_address = s->address[0] == '\0' && s->role[0] == 'S';
    if (!any_address && !is_ipv4(s->address)) {
        open_failed(ROW_SOCKET_OPEN, "Socket", std::string("invalid address ") + s->address);
        socket_close(m);
        return;
    }
    if (!number_in(s->port, 1, 65535, &port)) {
        open_failed(ROW_SOCKET_OPEN, "Socket", std::string("invalid port ") + s->port);
        socket_close(m);
        return;
    }
    clear_clients(s);
    {
        std::lock_guard<std::mutex> hold(s->peer_lock);
        s->last_peer.clear();
    }
    mirror_echo();
    if (s->decoder_lib == nullptr) {
        s->decoder_lib = LoadLibraryA("payloadlens.dll");
        s->decoder_entry = s->decoder_lib != nullptr ? GetProcAddress(s->decoder_lib, "get_contents") : nullptr;
    }
    if (s->channel)
        return;
    s->client_role = s->role[0] == 'C' && s->protocol[0] == 'T';
    s->channel.emplace();
    s->channel->Create();
    s->channel->SetCBRecv(on_recv, s);
    s->channel->SetCBRecvFrom(on_recv_from, s);
    s->channel->SetCBConnStatus(on_conn_status, s);
    const int rc =
        s->channel->Open(s->address, s->port, s->role, s->protocol, s->cast, is_checked(ROW_REPLY_READ) ? 1 : 0);
    if (rc < 0) {
        const int error = WSAGetLastError();
        open_failed(ROW_SOCKET_OPEN, "Socket", open_failure(s, rc, error));
        socket_close(m);
        return;
    }
    enable(ROW_SOCKET_WRITE, true);
    if (!s->client_role)
        set_lamp(ROW_SOCKET_LAMP, LAMP_OPEN);
}

void socket_close(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    enable(ROW_SOCKET_WRITE, false);
    stop_repeating(m);
    if (s->channel) {
        s->channel->Close();
        s->channel->Destroy();
        s->channel.reset();
    }
    s->client_role = false;
    __atomic_store_n(&s->connected, 0, __ATOMIC_RELEASE);
    clear_clients(s);
    set_lamp(ROW_SOCKET_LAMP, LAMP_CLOSED);
}

namespace {

/* The largest UDP payload over IPv4 (65,535 less the IP and UDP headers). */
const size_t kMaxDatagram = 65507;

/* A UDP server answers the peer heard last, and says where it went. */
bool reply_to_last_peer(SocketPanel *s, char *bytes, int n)
{
    std::string peer;
    unsigned short port = 0;
    {
        std::lock_guard<std::mutex> hold(s->peer_lock);
        peer = s->last_peer;
        port = s->last_peer_port;
    }
    if (peer.empty()) {
        log_row("Socket", "no peer heard yet: nothing sent (a UDP server answers the peer heard last)");
        return false;
    }
    const bool sent = report_send(s->channel->SendTo(0, bytes, n, &peer[0], static_cast<short>(port)), n, "write");
    if (sent)
        log_row("Socket", std::to_string(n) + " bytes sent to " + peer + " " + std::to_string(port));
    return sent;
}

} // namespace

/* Text or hex to the channel: a TCP server's clients each, a TCP client's
 * server, or a datagram to the address and port the fields hold now; while
 * they still name a UDP server itself, to the peer it heard last. Bad hex, a
 * bad address or port, a datagram over the limit and a failed send each give
 * a row. */
void socket_write(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    char protocol[256], role[256];
    selection_text(ROW_PROTOCOL, protocol);
    selection_text(ROW_ROLE, role);
    std::string data;
    if (s->channel && field_bytes(ROW_SOCKET_DATA, display_mode() == 'H', true, "Socket", &data) && !data.empty()) {
        char *bytes = &data[0];
        const int n = static_cast<int>(data.size());
        bool sent = false;
        if (protocol[0] == 'T' && tcp_server(s)) {
            sent = send_to_clients(s, bytes, n);
        } else if (protocol[0] == 'T') {
            sent = report_send(s->channel->Send(0, bytes, n), n, "write");
        } else if (!within_limit("Socket", data, kMaxDatagram, "a UDP datagram")) {
            sent = false;
        } else {
            char address[32], port_text[8];
            int port = 0;
            address_text(address, sizeof address);
            control_text(ROW_PORT, port_text, sizeof port_text);
            if (role[0] == 'S' && s->cast[0] == 'U' && strcmp(address, s->address) == 0 &&
                strcmp(port_text, s->port) == 0)
                sent = reply_to_last_peer(s, bytes, n); /* the fields name the server itself */
            else if (!is_ipv4(address))
                log_row("Socket", std::string("invalid address ") + address + ": nothing sent");
            else if (!number_in(port_text, 1, 65535, &port))
                log_row("Socket", std::string("invalid port ") + port_text + ": nothing sent");
            else
                sent = report_send(s->channel->SendTo(0, bytes, n, address, static_cast<short>(port)), n, "write");
        }
        if (sent)
            sent_row(ROW_SOCKET_LAMP, data);
    }
    if (s->channel && role[0] == 'C' && is_checked(ROW_REPLY_READ)) {
        char buffer[1024], address[32] = "";
        short port = 0;
        if (protocol[0] == 'T')
            s->channel->Recv(0, buffer, sizeof buffer);
        else
            s->channel->RecvFrom(0, buffer, sizeof buffer, address, &port);
    }
}

namespace {

/* Who the test pattern goes to: a TCP server's first client, a connected
 * TCP client's server (its own socket, key 0); -1 when there is none. */
int pattern_target(SocketPanel *s)
{
    if (!s->channel || s->protocol[0] != 'T')
        return -1;
    if (s->role[0] == 'S') {
        const int key = client_at(s, 0);
        return key > 0 ? key : -1;
    }
    return __atomic_load_n(&s->connected, __ATOMIC_ACQUIRE) ? 0 : -1;
}

} // namespace

/* 29-byte frames from offset 0 of a 4096-byte buffer (0x02, a counter from
 * 10, A to Z, 0x03), each whole frame logged, then the buffer's first 1024
 * bytes sent to the target. Without a target a row says so, nothing is
 * logged or sent, and a continuous run stops. */
void socket_test_pattern(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    const int key = pattern_target(s);
    if (key < 0) {
        log_row("Socket", "test pattern: no client to send to");
        stop_repeating(m);
        return;
    }
    static char pattern[4096];
    const int frame = 29;
    unsigned char counter = 10;
    for (int at = 0; at < static_cast<int>(sizeof pattern); at += frame, counter++) {
        char one[frame];
        one[0] = 0x02;
        one[1] = static_cast<char>(counter);
        memcpy(one + 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
        one[28] = 0x03;
        const int room = static_cast<int>(sizeof pattern) - at;
        memcpy(pattern + at, one, static_cast<size_t>(room < frame ? room : frame));
        if (room < frame)
            break;
        append_log(data_text(one, frame).c_str());
    }
    report_send(s->channel->Send(key, pattern, 1024), 1024, "test pattern");
    if (s->repeating) /* the next send of the continuous run, after what is waiting */
        PostMessageA(m->panel->hwnd, MON_TEST_PATTERN, 0, 0);
}

void mirror_echo() { __atomic_store_n(&g_monitor->socket.echo, is_checked(ROW_ECHO) ? 1 : 0, __ATOMIC_RELEASE); }

void stop_repeating(MonitorState *m)
{
    m->socket.repeating = false;
    m->controls[ROW_MSG].w->ops->set_text(m->controls[ROW_MSG].w, "MSG");
}

/* 'O' starts the viewer, 'C' closes the recorder window, anything else
 * starts the continuous test-pattern send (the button reads STOP while it
 * runs), or stops it when it runs. */
void message_bar(MonitorState *m)
{
    char text[256];
    control_text(ROW_MESSAGE, text, sizeof text);
    if (text[0] == 'O') {
        start_viewer();
    } else if (text[0] == 'C') {
        HWND recorder = FindWindowA(nullptr, "recbox");
        if (recorder != nullptr)
            PostMessageA(recorder, WM_CLOSE, 0, 0);
    } else if (m->socket.repeating) {
        stop_repeating(m);
    } else {
        m->socket.repeating = true;
        m->controls[ROW_MSG].w->ops->set_text(m->controls[ROW_MSG].w, "STOP");
        PostMessageA(m->panel->hwnd, MON_TEST_PATTERN, 0, 0);
    }
}

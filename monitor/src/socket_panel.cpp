/* The socket panel: open and close through cSocket, the three callbacks
 * with the clients table, writes as text or hex pairs, the test pattern and
 * the message bar. */
#include "monitor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

namespace {

int32_t client_at(const SocketPanel *s, int i) { return __atomic_load_n(&s->clients[i], __ATOMIC_ACQUIRE); }
void set_client(SocketPanel *s, int i, int32_t key) { __atomic_store_n(&s->clients[i], key, __ATOMIC_RELEASE); }
void clear_clients(SocketPanel *s)
{
    for (int i = 0; i < MON_CLIENTS; i++)
        set_client(s, i, 0);
}

int on_recv(int key, char *data, int length, void *user)
{
    SocketPanel *s = static_cast<SocketPanel *>(user);
    set_lamp(ROW_SOCKET_LAMP, LAMP_BUSY);
    const std::string text = data_text(data, length);
    log_row("OnRecv", text);
    set_lamp(ROW_SOCKET_LAMP, LAMP_OPEN);
    char role[256];
    selection_text(ROW_ROLE, role);
    if (!is_checked(ROW_ECHO) || role[0] != 'S' || s->channel == nullptr)
        return 0;
    for (int i = 0; i < MON_CLIENTS; i++) {
        const int32_t client = client_at(s, i);
        if (client > 0) {
            s->channel->Send(client, data, length);
            log_row("OnEcho", text);
        }
    }
    (void)key;
    return 0;
}

int on_recv_from(int, char *data, int length, char *ip, short port, void *)
{
    set_lamp(ROW_SOCKET_LAMP, LAMP_BUSY);
    char head[64];
    snprintf(head, sizeof head, "%s %d ", ip, port);
    log_row("OnRecvFrom", head + data_text(data, length));
    set_lamp(ROW_SOCKET_LAMP, LAMP_OPEN);
    return 0;
}

int on_conn_status(int key, char *ip, int port, int status, void *user)
{
    SocketPanel *s = static_cast<SocketPanel *>(user);
    if (status == 0) {
        for (int i = 0; i < MON_CLIENTS; i++)
            if (client_at(s, i) == 0) {
                set_client(s, i, key);
                break;
            }
    } else if (status == -9001 || status == -9002) {
        for (int i = 0; i < MON_CLIENTS; i++)
            if (client_at(s, i) == key) {
                set_client(s, i, 0);
                break;
            }
    }
    char rest[64];
    snprintf(rest, sizeof rest, "%s %d %d", ip, port, status);
    log_row("OnConnStatus", rest);
    return 0;
}

/* Hex pairs to bytes: a blank starts a new pair, and every two characters
 * in a row make one byte (so "414243" is three bytes); a lone character is
 * dropped. */
int hex_bytes(const char *text, char *out)
{
    int n = 0, p = 0;
    char pair[3] = "";
    for (const char *c = text; *c != '\0'; c++) {
        if (*c == ' ') {
            p = 0;
            continue;
        }
        pair[p++] = *c;
        if (p == 2) {
            out[n++] = static_cast<char>(g_monitor->host->hex_to_digit(pair));
            p = 0;
        }
    }
    return n;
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
        control_text(ROW_ADDRESS, host, sizeof host);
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

void socket_open(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    control_text(ROW_ADDRESS, s->address, sizeof s->address);
    control_text(ROW_PORT, s->port, sizeof s->port);
    char text[256];
    selection_text(ROW_CAST, text);
    snprintf(s->cast, sizeof s->cast, "%.31s", text);
    selection_text(ROW_ROLE, text);
    snprintf(s->role, sizeof s->role, "%.31s", text);
    selection_text(ROW_PROTOCOL, text);
    snprintf(s->protocol, sizeof s->protocol, "%.31s", text);
    enable(ROW_SOCKET_WRITE, true);
    clear_clients(s);
    s->decoder_lib = LoadLibraryA("payloadlens.dll");
    s->decoder_entry = s->decoder_lib != nullptr ? GetProcAddress(s->decoder_lib, "get_contents") : nullptr;
    if (s->channel == nullptr) {
        s->channel = new (s->channel_storage) cSocket;
        s->channel->Create();
        s->channel->SetCBRecv(on_recv, s);
        s->channel->SetCBRecvFrom(on_recv_from, s);
        s->channel->SetCBConnStatus(on_conn_status, s);
        s->channel->Open(s->address, s->port, s->role, s->protocol, s->cast, is_checked(ROW_REPLY_READ) ? 1 : 0);
    }
    set_lamp(ROW_SOCKET_LAMP, LAMP_OPEN);
}

void socket_close(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    enable(ROW_SOCKET_WRITE, false);
    s->repeating = false;
    if (s->channel != nullptr) {
        s->channel->Close();
        s->channel->Destroy();
        s->channel->~cSocket();
        s->channel = nullptr;
    }
    clear_clients(s);
    set_lamp(ROW_SOCKET_LAMP, LAMP_CLOSED);
}

void socket_write(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    char text[1024], bytes[1024];
    control_text(ROW_SOCKET_DATA, text, sizeof text);
    char protocol[256], role[256];
    selection_text(ROW_PROTOCOL, protocol);
    selection_text(ROW_ROLE, role);
    if (s->channel != nullptr && text[0] != '\0') {
        int n;
        if (m->display_mode == 'A') {
            n = static_cast<int>(strlen(text));
            memcpy(bytes, text, static_cast<size_t>(n));
        } else {
            n = hex_bytes(text, bytes);
        }
        if (protocol[0] == 'T') {
            s->channel->Send(0, bytes, n);
        } else {
            char address[32], port[8];
            control_text(ROW_ADDRESS, address, sizeof address);
            control_text(ROW_PORT, port, sizeof port);
            s->channel->SendTo(0, bytes, n, address, static_cast<short>(atoi(port)));
        }
    }
    if (s->channel != nullptr && role[0] == 'C' && is_checked(ROW_REPLY_READ)) {
        char buffer[1024], address[32] = "";
        short port = 0;
        if (protocol[0] == 'T')
            s->channel->Recv(0, buffer, sizeof buffer);
        else
            s->channel->RecvFrom(0, buffer, sizeof buffer, address, &port);
    }
}

/* 29-byte frames from offset 0 of a 4096-byte buffer (0x02, a counter from
 * 10, A to Z, 0x03), each whole frame logged, then the buffer's first 1024
 * bytes sent to the first client. */
void socket_test_pattern(MonitorState *m)
{
    SocketPanel *s = &m->socket;
    const int key = client_at(s, 0);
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
        append_log(m->display_mode == 'A' ? std::string(one, frame).c_str() : hex_text(one, frame).c_str());
    }
    if (s->channel != nullptr)
        s->channel->Send(key, pattern, 1024);
    if (s->repeating) /* the next send of the continuous run, after what is waiting */
        PostMessageA(m->panel->hwnd, MON_TEST_PATTERN, 0, 0);
}

/* 'O' starts the viewer, 'C' closes the recorder window, anything else
 * starts the continuous test-pattern send, or stops it when it runs. */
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
    } else {
        m->socket.repeating = !m->socket.repeating;
        if (m->socket.repeating)
            PostMessageA(m->panel->hwnd, MON_TEST_PATTERN, 0, 0);
    }
}

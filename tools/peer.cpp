/* A socket peer for the tests, on Windows Sockets (the platform layer on
 * Linux), so the same program serves the tests on both systems.
 *
 * peer tcp PORT STEP...     connect to 127.0.0.1:PORT and run the steps
 * peer udp PORT STEP...     bind 127.0.0.1 (an ephemeral port, printed) and
 *                           send the steps' datagrams to 127.0.0.1:PORT
 * peer listen STEP...       listen on an ephemeral port, print it, accept one
 *                           connection (10 s at most) and run the steps on it
 * peer recv-udp PORT [GROUP]
 *                           bind any address on PORT (joining GROUP if given),
 *                           print "ready", then print "IP:PORT text" of the
 *                           first datagram, a zero byte as \x00 (gives up
 *                           after 5 s)
 * peer many PORT N          open N connections, send one byte on each, print
 *                           "connected", wait for the other side to close them
 * peer send-udp ADDR PORT TEXT
 *                           send TEXT to ADDR:PORT five times, 0.2 s apart,
 *                           with broadcast allowed and a multicast TTL of 1
 * peer http-record [HEX]    an HTTP server for one connection: print its
 *                           port; accept; read one request (up to the blank
 *                           line and its Content-Length body) and print
 *                           "request HEX" of its exact bytes, or "none" when
 *                           nothing came within a second; send the answer HEX
 *                           (default: a short HTTP answer) in two pieces, a
 *                           tenth of a second apart; close
 * peer http-multipart FILE...
 *                           the same server answering the request with a
 *                           multipart/x-mixed-replace stream of the files as
 *                           image/jpeg parts in pieces of 97 bytes, then one
 *                           more part header (so that the last image is
 *                           complete for a reader that ends a part at the
 *                           next header); close
 *
 * Steps: text (sent as is), "bytes:N" (N bytes: 0, 1, ... 250, 0, ...),
 * "sleep:S", "recv:N" (read N bytes and print them), "port" (print the own
 * port), "close" (orderly close), "reset" (close with a reset). A step that
 * fails prints "peer: ..." and ends the steps. Prints "done" at the end;
 * exits 1 (with the reason on standard error) when it cannot start. */
#include "hex_text.h"
#include "win32.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

void say(const std::string &line)
{
    printf("%s\n", line.c_str());
    fflush(stdout);
}

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "peer: %s (socket error %d)\n", what, WSAGetLastError());
    exit(1);
}

sockaddr_in address(const char *ip, int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = inet_addr(ip);
    return a;
}

void set_timeout(SOCKET s, DWORD ms)
{
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
}

SOCKET connect_to(int port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = address("127.0.0.1", port);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        fail("cannot connect");
    set_timeout(s, 10000);
    return s;
}

int own_port(SOCKET s)
{
    sockaddr_in a = {};
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

bool send_all(SOCKET s, const char *data, size_t n)
{
    while (n > 0) {
        const int sent = send(s, data, static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

/* The steps on s; datagrams go to 127.0.0.1:udp_port when it is not 0. */
void run(SOCKET s, char **steps, int count, int udp_port)
{
    const sockaddr_in to = address("127.0.0.1", udp_port);
    for (int i = 0; i < count; i++) {
        const std::string step = steps[i];
        bool ok = true;
        if (step.rfind("sleep:", 0) == 0) {
            Sleep(static_cast<DWORD>(atof(step.c_str() + 6) * 1000));
        } else if (step == "port") {
            say(std::to_string(own_port(s)));
        } else if (step == "close" || step == "reset") {
            if (step == "reset") {
                const linger abrupt = {1, 0};
                setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abrupt), sizeof abrupt);
            }
            closesocket(s);
            return;
        } else if (step.rfind("recv:", 0) == 0) {
            const size_t want = static_cast<size_t>(atoi(step.c_str() + 5));
            std::string got;
            char buf[4096];
            while (got.size() < want) {
                const size_t ask = want - got.size() < sizeof buf ? want - got.size() : sizeof buf;
                const int n = recv(s, buf, static_cast<int>(ask), 0);
                if (n <= 0) {
                    ok = n == 0; /* an orderly end prints what came */
                    break;
                }
                got.append(buf, static_cast<size_t>(n));
            }
            if (ok)
                say(got);
        } else {
            std::string data = step;
            if (step.rfind("bytes:", 0) == 0) {
                data.assign(static_cast<size_t>(atoi(step.c_str() + 6)), '\0');
                for (size_t k = 0; k < data.size(); k++)
                    data[k] = static_cast<char>(k % 251);
            }
            ok = udp_port != 0 ? sendto(s, data.data(), static_cast<int>(data.size()), 0,
                                        reinterpret_cast<const sockaddr *>(&to), sizeof to) >= 0
                               : send_all(s, data.data(), data.size());
        }
        if (!ok) { /* the other side may close or reset mid-way */
            say("peer: socket error " + std::to_string(WSAGetLastError()));
            return;
        }
    }
}

SOCKET bound_udp(const char *ip, int port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    const sockaddr_in a = address(ip, port);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        fail("cannot bind");
    return s;
}

SOCKET listening()
{
    SOCKET server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = address("127.0.0.1", 0);
    if (server == INVALID_SOCKET || bind(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        listen(server, 1) != 0)
        fail("cannot listen");
    say(std::to_string(own_port(server)));
    return server;
}

SOCKET accept_one(SOCKET server)
{
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(server, &ready);
    timeval ten = {10, 0};
    if (select(0, &ready, nullptr, nullptr, &ten) != 1)
        fail("no connection within 10 s");
    SOCKET conn = accept(server, nullptr, nullptr);
    if (conn == INVALID_SOCKET)
        fail("cannot accept");
    return conn;
}

/* One request's bytes: the head up to its blank line and the body its
 * Content-Length gives, or what came before a second passed. */
std::string read_request(SOCKET c)
{
    set_timeout(c, 1000);
    std::string data;
    char buf[4096];
    size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        const int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return data;
        data.append(buf, static_cast<size_t>(n));
    }
    size_t length = 0;
    for (size_t at = 0; at < head_end;) {
        const size_t end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        for (char &ch : line)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (line.rfind("content-length:", 0) == 0)
            length = static_cast<size_t>(atol(line.c_str() + 15));
        at = end + 2;
    }
    while (data.size() - (head_end + 4) < length) {
        const int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

std::string bytes_of(const char *hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        bytes += static_cast<char>(strtol(std::string(hex + i, 2).c_str(), nullptr, 16));
    return bytes;
}

std::string file_bytes(const char *name)
{
    std::string bytes;
    FILE *f = fopen(name, "rb");
    if (f == nullptr)
        fail("cannot read a file");
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, n);
    fclose(f);
    return bytes;
}

void http_record(SOCKET c, const char *answer_hex)
{
    const std::string request = read_request(c);
    say(request.empty() ? "none" : "request " + hex(request));
    const std::string answer = answer_hex != nullptr ? bytes_of(answer_hex) : "HTTP/1.0 200 OK\r\n\r\nhello";
    const size_t half = answer.size() / 2;
    send_all(c, answer.data(), half);
    Sleep(100);
    send_all(c, answer.data() + half, answer.size() - half);
}

void http_multipart(SOCKET c, char **files, int count)
{
    read_request(c);
    std::string stream = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";
    for (int i = 0; i < count; i++) {
        const std::string image = file_bytes(files[i]);
        stream += "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(image.size()) +
                  "\r\n\r\n" + image + "\r\n";
    }
    stream += "--frame\r\nContent-Type: image/jpeg\r\n\r\n";
    for (size_t at = 0; at < stream.size(); at += 97) {
        send_all(c, stream.data() + at, stream.size() - at < 97 ? stream.size() - at : 97);
        Sleep(2);
    }
}

int usage()
{
    fprintf(stderr, "usage: peer tcp|udp PORT STEP... | listen STEP... | recv-udp PORT [GROUP] | many PORT N |"
                    " send-udp ADDR PORT TEXT | http-record [HEX] | http-multipart FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    WSADATA wsa;
    if (argc < 2 || WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return usage();
    const std::string kind = argv[1];
    if (kind == "tcp" && argc >= 3) {
        run(connect_to(atoi(argv[2])), argv + 3, argc - 3, 0);
    } else if (kind == "udp" && argc >= 3) {
        SOCKET s = bound_udp("127.0.0.1", 0);
        say(std::to_string(own_port(s)));
        run(s, argv + 3, argc - 3, atoi(argv[2]));
    } else if (kind == "listen") {
        run(accept_one(listening()), argv + 2, argc - 2, 0);
    } else if (kind == "http-record" || kind == "http-multipart") {
        SOCKET c = accept_one(listening());
        if (kind == "http-record")
            http_record(c, argc > 2 ? argv[2] : nullptr);
        else
            http_multipart(c, argv + 2, argc - 2);
        Sleep(200);
        closesocket(c);
    } else if (kind == "recv-udp" && argc >= 3) {
        SOCKET s = bound_udp("0.0.0.0", atoi(argv[2]));
        if (argc > 3) {
            ip_mreq group = {};
            group.imr_multiaddr.s_addr = inet_addr(argv[3]);
            group.imr_interface.s_addr = htonl(INADDR_ANY);
            if (setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char *>(&group), sizeof group) != 0)
                fail("cannot join the group");
        }
        set_timeout(s, 5000);
        say("ready");
        char buf[2048];
        sockaddr_in from = {};
        int len = sizeof from;
        const int n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0)
            fail("no datagram within 5 s");
        std::string text;
        for (int i = 0; i < n; i++)
            text += buf[i] == '\0' ? std::string("\\x00") : std::string(1, buf[i]);
        say(std::string(inet_ntoa(from.sin_addr)) + ":" + std::to_string(ntohs(from.sin_port)) + " " + text);
    } else if (kind == "many" && argc == 4) {
        std::vector<SOCKET> socks;
        for (int i = 0; i < atoi(argv[3]); i++)
            socks.push_back(connect_to(atoi(argv[2])));
        for (SOCKET s : socks)
            send_all(s, "m", 1);
        say("connected");
        for (SOCKET s : socks) {
            char c;
            recv(s, &c, 1, 0);
        }
    } else if (kind == "send-udp" && argc == 5) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        const BOOL on = TRUE;
        const int ttl = 1;
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on);
        setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char *>(&ttl), sizeof ttl);
        const sockaddr_in to = address(argv[2], atoi(argv[3]));
        for (int i = 0; i < 5; i++) {
            sendto(s, argv[4], static_cast<int>(strlen(argv[4])), 0, reinterpret_cast<const sockaddr *>(&to),
                   sizeof to);
            Sleep(200);
        }
    } else {
        return usage();
    }
    say("done");
    return 0;
}

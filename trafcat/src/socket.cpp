/* trafcat socket: one socket channel through cSocket. A TCP server sends to
 * every client connected, a UDP server to the peer heard last; --echo sends
 * what arrives back to where it came from. */
#include "stop.h"
#include "trafcat.h"

#include "facade.h"
#include "row_text.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

struct SocketRun {
    cSocket socket;
    Output *out = nullptr;
    bool echo = false;
    bool server = false;
    bool tcp = false;
    std::mutex lock; /* guards clients, peers and the last peer */
    std::set<int> clients;
    std::map<int, std::pair<std::string, int>> peers; /* a TCP socket's key: the address at its other end */
    std::string peer;
    short peer_port = 0;
    std::string where; /* HOST:PORT as the user gave it */
    int remote_port = 0;
    bool connected = false; /* a TCP client's connection came up (guarded by lock) */
};

int on_recv(int key, char *data, int length, void *user)
{
    SocketRun *r = static_cast<SocketRun *>(user);
    Event e{"socket", "OnRecv"};
    e.data = data;
    e.length = length;
    std::pair<std::string, int> peer;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        auto at = r->peers.find(key);
        if (at != r->peers.end())
            peer = at->second;
    }
    if (!peer.first.empty()) {
        e.peer = peer.first.c_str();
        e.port = peer.second;
    }
    r->out->event(e);
    if (r->echo) {
        const int sent = r->socket.Send(key, data, length);
        if (sent != length)
            run_fail("echo: only " + std::to_string(sent < 0 ? 0 : sent) + " of " + std::to_string(length) +
                         " bytes went back (the peer took no more)",
                     false);
    }
    return 0;
}

int on_recv_from(int, char *data, int length, char *ip, short port, void *user)
{
    SocketRun *r = static_cast<SocketRun *>(user);
    Event e{"socket", "OnRecvFrom"};
    e.data = data;
    e.length = length;
    e.peer = ip;
    e.port = static_cast<unsigned short>(port);
    e.row_names_peer = true;
    r->out->event(e);
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->peer = ip;
        r->peer_port = port;
    }
    if (r->echo && r->socket.SendTo(0, data, length, ip, port) != length)
        run_fail(std::string("echo to ") + ip + " not sent", false);
    return 0;
}

int on_status(int key, char *ip, int port, int status, void *user)
{
    const int error = WSAGetLastError(); /* why a connection failed or ended, before any other call */
    SocketRun *r = static_cast<SocketRun *>(user);
    bool was_connected = false;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        if (status == XSP_CONNECTED && r->server)
            r->clients.insert(key);
        else if (status == XS_NOT_CONNECTED || status == XS_RESET)
            r->clients.erase(key);
        if (status == XSP_CONNECTED)
            r->peers[key] = {ip, port};
        else if (status == XS_NOT_CONNECTED || status == XS_RESET)
            r->peers.erase(key);
        was_connected = r->connected;
        if (status == XSP_CONNECTED)
            r->connected = true;
    }
    r->out->event(Event::status_of("socket", ip, port, status));
    if (status == XSP_OTHER_LOCAL_PORT)
        fprintf(stderr, "trafcat: %s\n", row_other_local_port(port, r->remote_port).c_str());
    /* A TCP client's run ends with its connection: a peer that closes ends
     * it as done, a connection that never came up or was reset as failed. */
    if (r->tcp && !r->server && (status == XS_NOT_CONNECTED || status == XS_RESET)) {
        if (!was_connected)
            run_fail("cannot connect to " + r->where + ": " + row_code_because(status, error), true);
        else if (status == XS_RESET)
            run_fail("connection to " + r->where + " lost: " + row_code_because(status, error), true);
        else
            run_stop();
    }
    return 0;
}

/* Says how a send went wrong: refused, or only part of it taken. */
void check_sent(int rc, int n, const std::string &to)
{
    if (rc < 0)
        run_fail("not sent" + to + ": " + row_code(rc), false);
    else if (rc < n)
        run_fail("only " + std::to_string(rc) + " of " + std::to_string(n) + " bytes sent" + to +
                     " (the peer took no more)",
                 false);
}

void send_bytes(SocketRun *r, const std::string &bytes, const std::string &host, int port)
{
    char *data = const_cast<char *>(bytes.data());
    const int n = static_cast<int>(bytes.size());
    if (r->tcp && r->server) {
        std::set<int> clients;
        {
            std::lock_guard<std::mutex> hold(r->lock);
            clients = r->clients;
        }
        if (clients.empty())
            run_fail("no client connected: nothing sent", false);
        for (int client : clients)
            check_sent(r->socket.Send(client, data, n), n, " to a client");
        return;
    }
    if (r->tcp) {
        check_sent(r->socket.Send(0, data, n), n, "");
        return;
    }
    if (bytes.size() > 65507) {
        run_fail(std::to_string(n) + " bytes not sent: a UDP datagram takes at most 65507 bytes", false);
        return;
    }
    if (r->server) {
        std::string peer;
        short peer_port = 0;
        {
            std::lock_guard<std::mutex> hold(r->lock);
            peer = r->peer;
            peer_port = r->peer_port;
        }
        if (peer.empty()) {
            run_fail("no peer heard yet: nothing sent", false);
            return;
        }
        check_sent(r->socket.SendTo(0, data, n, &peer[0], peer_port), n, " to " + peer);
        return;
    }
    std::string to = host;
    check_sent(r->socket.SendTo(0, data, n, &to[0], static_cast<short>(port)), n, "");
}

} // namespace

int run_socket(const Common &c, const std::string &role, const std::string &proto, const std::string &host, int port,
               const std::string &cast)
{
    /* Both live until the process ends: the channel's threads reach them until
     * Destroy, and the input's thread may still be reading. */
    static Output out(stdout, c.format, c.count);
    static SocketRun r;
    r.out = &out;
    r.echo = c.echo;
    r.server = role == "server";
    r.tcp = proto == "tcp";
    r.where = host + ":" + std::to_string(port);
    r.remote_port = port;
    if (r.socket.Create() != 0) {
        fprintf(stderr, "trafcat: the socket component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    r.socket.SetCBRecv(on_recv, &r);
    r.socket.SetCBRecvFrom(on_recv_from, &r);
    r.socket.SetCBConnStatus(on_status, &r);
    std::string ip = host, port_text = std::to_string(port);
    std::string role_text = r.server ? "SERVER" : "CLIENT", proto_text = proto == "tcp"   ? "TCP"
                                                                         : proto == "udp" ? "UDP"
                                                                                          : "RAW";
    std::string cast_text = cast == "multicast" ? "MULTICAST" : cast == "broadcast" ? "BROADCAST" : "UNICAST";
    const int rc = r.socket.Open(&ip[0], &port_text[0], &role_text[0], &proto_text[0], &cast_text[0], 0);
    if (rc < 0) {
        fprintf(stderr, "trafcat: cannot open the socket %s:%d: %s\n", host.c_str(), port, row_code(rc).c_str());
        r.socket.Close(); /* what the failed start made; a channel that never opened reports nothing */
        r.socket.Destroy();
        return 1;
    }
    fprintf(stderr, "trafcat: socket %s %s %s open\n", role.c_str(), proto.c_str(), r.where.c_str());
    Common run = c;
    run.lingers = !r.server;
    start_input(run, [host, port](const std::string &bytes) { send_bytes(&r, bytes, host, port); });
    wait_for_end(run, &out);
    r.socket.Close();
    r.socket.Destroy();
    out.drain();
    return 0;
}

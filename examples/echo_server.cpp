/* echo_server PORT: a TCP echo server on cSocket. Every client that connects
 * to 127.0.0.1:PORT gets back what it sends; Enter (or the end of the input)
 * stops the server. */
#include "facade.h"

#include <stdio.h>
#include <stdlib.h>

static cSocket server;

/* Runs on the socket's receiver thread, for every chunk a client sends. */
static int on_recv(int client, char *data, int length, void *)
{
    server.Send(client, data, length);
    return 0;
}

/* Connections coming (XSP_CONNECTED) and going (XS_NOT_CONNECTED: closed,
 * XS_RESET: reset), and the server's own closing (XSP_CLOSING, XSP_CLOSED). */
static int on_status(int client, char *ip, int port, int status, void *)
{
    const char *name = x_code_name(status);
    printf("socket %d %s:%d status %d %s\n", client, ip, port, status, name != nullptr ? name : "");
    fflush(stdout);
    return 0;
}

int main(int argc, char **argv)
{
    const long port = argc == 2 ? strtol(argv[1], nullptr, 10) : 0;
    if (port < 1 || port > 65535) {
        fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    if (server.Create() != 0) {
        fprintf(stderr, "echo_server: the socket component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    server.SetCBRecv(on_recv, nullptr); /* callbacks before Open */
    server.SetCBConnStatus(on_status, nullptr);
    char ip[] = "127.0.0.1", role[] = "SERVER", proto[] = "TCP", cast[] = "UNICAST";
    const int rc = server.Open(ip, argv[1], role, proto, cast, 0);
    if (rc < 0) {
        fprintf(stderr, "echo_server: cannot listen on port %s (%d)\n", argv[1], rc);
        server.Close();
        server.Destroy();
        return 1;
    }
    printf("listening on 127.0.0.1:%s\n", argv[1]);
    fflush(stdout);
    getchar();
    server.Close();
    server.Destroy();
    return 0;
}

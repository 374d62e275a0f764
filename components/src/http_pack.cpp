/* CxHTTPPack: one conduit HTTP client behind IxHTTPPack. The answer's bytes
 * and the connection changes go to the registered functions or, when none
 * is, to the event object, on the socket channel's receiver thread. */
#include "component.h"
#include "xhttp.h"

// Wraps a conduit HTTP client held in core_ and passes connect, disconnect, request and URL
// parsing to it. Init must come first: it stores the event object, clears both function/user
// pairs, then binds and initialises the client. Only when both of those succeed does it install
// on_recv and on_status as the client's callback slots 0 and 2, with this instance as the user
// pointer. Because Init clears the pairs, functions registered before Init are lost. Each
// trampoline hands its event to x_deliver together with the registered function, its user pointer
// and the matching CxHTTPEvent method.
class CxHTTPPack final : public x_component<CxHTTPPack, IxHTTPPack> {
public:
    static REFIID iid() { return IID_IxHTTPPack; }

    int STDMETHODCALLTYPE Init(CxHTTPEvent *event) override
    {
        event_ = event;
        recv_ = nullptr;
        status_ = nullptr;
        recv_user_ = status_user_ = nullptr;
        // Init returns 0 even when binding or the client's init fails, and in that case the
        // trampolines are never installed.
        if (core_.bind() && core_.object->ops->init(core_.object) == 0) {
            core_.call(&xhttp_ops::set_callback, 0, on_recv, static_cast<void *>(this));
            core_.call(&xhttp_ops::set_callback, 2, on_status, static_cast<void *>(this));
        }
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xhttp_ops::final); }
    int STDMETHODCALLTYPE Connect(char *host, char *port, unsigned char mode) override
    {
        const int r =
            core_.call(&xhttp_ops::connect, static_cast<const char *>(host), static_cast<const char *>(port), mode);
        // Any negative result from connect is turned into -1, while zero and positive results pass
        // through unchanged.
        return r < 0 ? -1 : r;
    }
    int STDMETHODCALLTYPE Disconnect() override { return core_.call(&xhttp_ops::disconnect); }
    int STDMETHODCALLTYPE Req(char *method, char *path, char *third) override
    {
        return core_.call(&xhttp_ops::request, static_cast<const char *>(method), static_cast<const char *>(path),
                          static_cast<const char *>(third));
    }
    int STDMETHODCALLTYPE GetURL(char *url, char *host, char *path) override
    {
        return core_.call(&xhttp_ops::parse_url, static_cast<const char *>(url), host, path);
    }
    int STDMETHODCALLTYPE SetRecvCallback(DataFn fn, void *user) override
    {
        recv_ = fn;
        recv_user_ = user;
        return 0;
    }
    int STDMETHODCALLTYPE SetConnStatusCallback(HttpStatusFn fn, void *user) override
    {
        status_ = fn;
        status_user_ = user;
        return 0;
    }

private:
    static int on_recv(xsocket_event *e, void *user)
    {
        CxHTTPPack *c = static_cast<CxHTTPPack *>(user);
        char *data = static_cast<char *>(e->data);
        x_deliver(c->recv_, c->recv_user_, c->event_, &CxHTTPEvent::OnRecv, data, e->length);
        return 0;
    }
    static int on_status(xsocket_event *e, void *user)
    {
        CxHTTPPack *c = static_cast<CxHTTPPack *>(user);
        // inet_ntoa returns text that its next call on this thread overwrites, so a receiver that
        // keeps the address must copy it; ntohs turns the port into host order.
        char *ip = inet_ntoa(e->peer.sin_addr);
        const int port = ntohs(e->peer.sin_port);
        x_deliver(c->status_, c->status_user_, c->event_, &CxHTTPEvent::OnConnStatus, ip, port, e->length);
        return 0;
    }

    CxHTTPEvent *event_ = nullptr;
    DataFn recv_ = nullptr;
    HttpStatusFn status_ = nullptr;
    void *recv_user_ = nullptr;
    void *status_user_ = nullptr;
    x_core<xhttp> core_;
};

X_FACTORY(CreateHTTPPackInstance, CxHTTPPack)

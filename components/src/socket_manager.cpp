/* CxSocketManager: one conduit socket manager behind IxSocketManager. Events
 * go to the function registered for their kind or, when none is, to the
 * event object; addresses become dotted-quad text and ports host order. */
#include "component.h"
#include "xsocketmanager.h"

// Wraps a conduit socket manager held in core_. Init stores the event object, binds and creates
// the manager, and clears all three function/user pairs, so functions must be registered after
// Init. Open configures and opens the manager, installs on_recv, on_recv_from and on_status for
// their event kinds, and starts it in the given mode; Close stops it before closing. Every data
// call reads core_.object itself and returns -1 when there is no manager. Each trampoline passes
// its event to x_deliver with the registered function, its user pointer and the matching
// CxSocketEvent method.
class CxSocketManager final : public x_component<CxSocketManager, IxSocketManager> {
public:
    static REFIID iid() { return IID_IxSocketManager; }

    int STDMETHODCALLTYPE Init(CxSocketEvent *event) override
    {
        event_ = event;
        if (core_.bind())
            core_.object->ops->create(core_.object);
        recv_ = nullptr, recv_from_ = nullptr, status_ = nullptr;
        recv_user_ = nullptr, recv_from_user_ = nullptr, status_user_ = nullptr;
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xsocketmanager_ops::release); }
    /* -1 as soon as a step fails; else start's result. Events can only come
     * from start on, so the trampolines are in place before the first. */
    int STDMETHODCALLTYPE Open(char *ip, char *port, char *system_type, char *proto_type, char *cast_type,
                               unsigned char mode) override
    {
        xsocketmanager *m = core_.object;
        // The steps run in order and the || chain stops at the first negative result, so none of
        // the later steps run after one fails.
        if (m == nullptr || m->ops->configure(m, ip, port, system_type, proto_type, cast_type) < 0 ||
            m->ops->open(m) < 0 || m->ops->set_callback(m, on_recv, XS_ON_RECV, this) < 0 ||
            m->ops->set_callback(m, on_recv_from, XS_ON_RECV_FROM, this) < 0 ||
            m->ops->set_callback(m, on_status, XS_ON_STATUS, this) < 0)
            return -1;
        return m->ops->start(m, mode);
    }
    int STDMETHODCALLTYPE Close() override
    {
        if (xsocketmanager *m = core_.object) {
            // The results of stop and close are dropped, so Close returns 0 whether or not there
            // is a manager.
            m->ops->stop(m);
            m->ops->close(m);
        }
        return 0;
    }
    int STDMETHODCALLTYPE Send(int socket, char *data, int length) override
    {
        xsocketmanager *m = core_.object;
        return m != nullptr ? m->ops->send(m, socket, data, length) : -1;
    }
    int STDMETHODCALLTYPE SendTo(int socket, char *data, int length, char *ip, short port) override
    {
        xsocketmanager *m = core_.object;
        // The signed short port is reinterpreted as uint16_t with its bit pattern kept, so a
        // caller passing -1 sends to port 65535.
        return m != nullptr ? m->ops->send_to(m, socket, data, length, ip, static_cast<uint16_t>(port)) : -1;
    }
    int STDMETHODCALLTYPE Recv(int socket, char *buffer, int length) override
    {
        xsocketmanager *m = core_.object;
        return m != nullptr ? m->ops->recv(m, socket, buffer, length) : -1;
    }
    int STDMETHODCALLTYPE RecvFrom(int socket, char *buffer, int length, char *ip, short *port) override
    {
        xsocketmanager *m = core_.object;
        // The manager writes the port as uint16_t into the caller's short, so a caller that reads
        // it as short sees ports above 32767 as negative; for example, 65535 reads as -1.
        return m != nullptr ? m->ops->recv_from(m, socket, buffer, length, ip, reinterpret_cast<uint16_t *>(port)) : -1;
    }
    int STDMETHODCALLTYPE SetRecvCallback(SocketRecvFn fn, void *user) override
    {
        recv_ = fn;
        recv_user_ = user;
        return 0;
    }
    int STDMETHODCALLTYPE SetRecvFromCallback(SocketRecvFromFn fn, void *user) override
    {
        recv_from_ = fn;
        recv_from_user_ = user;
        return 0;
    }
    int STDMETHODCALLTYPE SetConnStatusCallback(SocketStatusFn fn, void *user) override
    {
        status_ = fn;
        status_user_ = user;
        return 0;
    }

private:
    static int on_recv(xsocket_event *e, void *user)
    {
        CxSocketManager *c = static_cast<CxSocketManager *>(user);
        char *data = static_cast<char *>(e->data);
        x_deliver(c->recv_, c->recv_user_, c->event_, &CxSocketEvent::OnRecv, e->sock, data, e->length);
        return 0;
    }
    static int on_recv_from(xsocket_event *e, void *user)
    {
        CxSocketManager *c = static_cast<CxSocketManager *>(user);
        char *data = static_cast<char *>(e->data);
        // The address text comes from inet_ntoa and is overwritten by its next call on this
        // thread, so a receiver that keeps it must copy it.
        char *ip = inet_ntoa(e->peer.sin_addr);
        // The host-order port is narrowed to short to match OnRecvFrom, so port 50000 arrives as
        // -15536.
        const short port = static_cast<short>(ntohs(e->peer.sin_port));
        x_deliver(c->recv_from_, c->recv_from_user_, c->event_, &CxSocketEvent::OnRecvFrom, e->sock, data, e->length,
                  ip, port);
        return 0;
    }
    static int on_status(xsocket_event *e, void *user)
    {
        CxSocketManager *c = static_cast<CxSocketManager *>(user);
        char *ip = inet_ntoa(e->peer.sin_addr);
        const int port = ntohs(e->peer.sin_port);
        // Unlike on_recv_from, this trampoline keeps the port as an int, so it is never negative;
        // the event's length field is passed as the last argument.
        x_deliver(c->status_, c->status_user_, c->event_, &CxSocketEvent::OnConnStatus, e->sock, ip, port, e->length);
        return 0;
    }

    // Each function below is handed to x_deliver together with the user pointer in its matching
    // *_user_ field.
    CxSocketEvent *event_ = nullptr;
    SocketRecvFn recv_ = nullptr;
    SocketRecvFromFn recv_from_ = nullptr;
    SocketStatusFn status_ = nullptr;
    void *recv_user_ = nullptr;
    void *recv_from_user_ = nullptr;
    void *status_user_ = nullptr;
    x_core<xsocketmanager> core_;
};

X_FACTORY(CreateSocketManagerInstance, CxSocketManager)

/* CxSerialManager: one conduit serial manager behind IxSerialManager. What
 * the reader receives goes to the registered function or, when none is, to
 * the event object's OnRead, on the reader thread. */
#include "component.h"
#include "xserial.h"

class CxSerialManager final : public x_component<CxSerialManager, IxSerialManager> {
public:
    static REFIID iid() { return IID_IxSerialManager; }

    int STDMETHODCALLTYPE Init(CxSerialEvent *event) override
    {
        event_ = event;
        if (core_.bind())
            core_.object->ops->create(core_.object);
        fn_ = nullptr;
        user_ = nullptr;
        return 0;
    }
    /* The manager's destroy stops a reader still running and releases what
     * an open left, so a Final without Close leaves nothing behind. */
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xserialmanager_ops::destroy); }
    /* -1 when the settings or the callback are refused (no reader then);
     * else start's result. */
    int STDMETHODCALLTYPE Open(char *port, int baud, int data_bits, int stop_bits, int parity, int reserved) override
    {
        if (core_.call(&xserialmanager_ops::open, port, baud, data_bits, stop_bits, parity, reserved) < 0 ||
            core_.call(&xserialmanager_ops::set_callback, on_read, static_cast<void *>(this)) < 0)
            return -1;
        return core_.call(&xserialmanager_ops::start);
    }
    int STDMETHODCALLTYPE Close() override
    {
        if (core_.call(&xserialmanager_ops::stop) < 0)
            return -1;
        return core_.call(&xserialmanager_ops::release);
    }
    int STDMETHODCALLTYPE Write(char *data, int length) override
    {
        return core_.call(&xserialmanager_ops::write, static_cast<const void *>(data), length);
    }
    int STDMETHODCALLTYPE Read(char *buffer, int length) override
    {
        return core_.call(&xserialmanager_ops::read, static_cast<void *>(buffer), length);
    }
    int STDMETHODCALLTYPE SetCallback(DataFn fn, void *user) override
    {
        fn_ = fn;
        user_ = user;
        return 0;
    }

private:
    static int on_read(x_recv_record *record, void *user)
    {
        CxSerialManager *self = static_cast<CxSerialManager *>(user);
        char *data = static_cast<char *>(record->data);
        x_deliver(self->fn_, self->user_, self->event_, &CxSerialEvent::OnRead, data, record->length);
        return 0;
    }

    CxSerialEvent *event_ = nullptr;
    DataFn fn_ = nullptr;
    void *user_ = nullptr;
    x_core<xserialmanager> core_;
};

X_FACTORY(CreateSerialManagerInstance, CxSerialManager)

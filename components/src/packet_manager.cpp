/* CxPacketManager: one sniffkit capture pack behind IxPacketManager.
 * Captured frames go to the registered function or, when none is, to the
 * event object's OnReadFrom, on the capture thread. */
#include "component.h"
#include "sniffkit.h"
#include "xpcap.h"

#include <string.h>

#define X_SNIFFKIT_OBJECT(type) X_CORE_EXPORTS_IN("sniffkit.dll", type)
SNIFFKIT_EXPORTS(X_SNIFFKIT_OBJECT)

class CxPacketManager final : public x_component<CxPacketManager, IxPacketManager> {
public:
    static REFIID iid() { return IID_IxPacketManager; }

    int STDMETHODCALLTYPE Init(CxPacketEvent *event) override
    {
        event_ = event;
        if (core_.bind())
            core_.object->ops->init(core_.object);
        fn_ = nullptr;
        user_ = nullptr;
        flags_ = XPCAP_STOPPABLE | XPCAP_CAPTURE;
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xpcappack_ops::destroy); }
    /* The pack's results are not reported: an adapter that is not there
     * gives a silent channel. A send option, once given, stays. */
    int STDMETHODCALLTYPE Open(char *adapter, unsigned char send) override
    {
        if (send != 0)
            flags_ |= XPCAP_STOPPABLE | XPCAP_SEND;
        core_.call(&xpcappack_ops::set_recv_callback, on_frame, 0, static_cast<void *>(this));
        if (core_.call(&xpcappack_ops::open, static_cast<const char *>(adapter)) < 0)
            return -1; /* no adapter with that MAC opened: nothing started */
        return core_.call(&xpcappack_ops::start, flags_);
    }
    int STDMETHODCALLTYPE Close() override
    {
        core_.call(&xpcappack_ops::stop);
        core_.call(&xpcappack_ops::close);
        return 0;
    }
    int STDMETHODCALLTYPE WriteTo(char *data, int length) override
    {
        const void *frame = data;
        if (flags_ & XPCAP_SEND)
            return core_.call(&xpcappack_ops::set_send_frame, frame, length);
        return core_.call(&xpcappack_ops::write_to, frame, length);
    }
    /* The pack writes up to 1500 bytes; a smaller buffer gets the frame cut
     * to its length instead of overrun. */
    int STDMETHODCALLTYPE ReadFrom(char *buffer, int length) override
    {
        if (length >= XPCAP_FRAME_MAX)
            return core_.call(&xpcappack_ops::read_from, static_cast<void *>(buffer));
        if (buffer == nullptr || length < 0)
            return -1;
        char frame[XPCAP_FRAME_MAX];
        const int n = core_.call(&xpcappack_ops::read_from, static_cast<void *>(frame));
        if (n <= 0)
            return n;
        const int cut = n < length ? n : length;
        memcpy(buffer, frame, static_cast<size_t>(cut));
        return cut;
    }
    int STDMETHODCALLTYPE GetMACList(char **list) override { return core_.call(&xpcappack_ops::get_mac_list, list); }
    int STDMETHODCALLTYPE SetCallback(DataFn fn, void *user) override
    {
        fn_ = fn;
        user_ = user;
        return 0;
    }
    int STDMETHODCALLTYPE SetFilter(char *expression, char *error) override
    {
        return core_.call(&xpcappack_ops::set_filter, static_cast<const char *>(expression), error);
    }
    int STDMETHODCALLTYPE SetDump(char *file, char *error) override
    {
        return core_.call(&xpcappack_ops::set_dump, static_cast<const char *>(file), error);
    }
    int STDMETHODCALLTYPE GetDumpError(char *error) override { return core_.call(&xpcappack_ops::dump_error, error); }

private:
    static int on_frame(x_recv_record *record, void *user)
    {
        CxPacketManager *self = static_cast<CxPacketManager *>(user);
        char *data = static_cast<char *>(record->data);
        x_deliver(self->fn_, self->user_, self->event_, &CxPacketEvent::OnReadFrom, data, record->length);
        return 0;
    }

    CxPacketEvent *event_ = nullptr;
    DataFn fn_ = nullptr;
    void *user_ = nullptr;
    unsigned char flags_ = 0;
    x_core<xpcappack> core_;
};

X_FACTORY(CreatePacketManagerInstance, CxPacketManager)

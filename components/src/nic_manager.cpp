/* CxNICManager: one conduit interface manager behind IxNICManager: the
 * snapshot taken at Init, the count and the primary adapter's addresses. */
#include "component.h"
#include "xnic.h"

// Forwards IxNICManager calls to a conduit interface manager held in core_. Init binds it and
// calls create, which loads the adapter snapshot once, so the count and addresses come from that
// snapshot rather than the live system. Open, Close and GetStatus do nothing and return 0.
class CxNICManager final : public x_component<CxNICManager, IxNICManager> {
public:
    static REFIID iid() { return IID_IxNICManager; }

    int STDMETHODCALLTYPE Init() override
    {
        if (core_.bind())
            core_.object->ops->create(core_.object);
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xnicmanager_ops::destroy); }
    int STDMETHODCALLTYPE Open() override { return 0; }
    int STDMETHODCALLTYPE Close() override { return 0; }
    int STDMETHODCALLTYPE GetIFCount() override { return core_.call(&xnicmanager_ops::get_count); }
    int STDMETHODCALLTYPE GetIP(char *out) override { return core_.call(&xnicmanager_ops::get_ip, out); }
    int STDMETHODCALLTYPE GetMAC(char *out) override { return core_.call(&xnicmanager_ops::get_mac, out); }
    int STDMETHODCALLTYPE GetBroadcastIP(char *out) override
    {
        return core_.call(&xnicmanager_ops::get_broadcast, out);
    }
    // The argument is ignored and nothing is written to it.
    int STDMETHODCALLTYPE GetStatus(char *) override { return 0; }

private:
    x_core<xnicmanager> core_;
};

X_FACTORY(CreateNICManagerInstance, CxNICManager)

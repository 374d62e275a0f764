/* CxSHMManager: one conduit shared-memory pack behind IxSHMManager; every
 * method calls the pack's slot of the same meaning (-1 without a pack). A
 * pack still open at Final is closed first, so no view or handle is left. */
#include "component.h"
#include "xshm.h"

class CxSHMManager final : public x_component<CxSHMManager, IxSHMManager> {
public:
    static REFIID iid() { return IID_IxSHMManager; }

    int STDMETHODCALLTYPE Init() override
    {
        core_.bind(); /* the pack needs no set-up call */
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xshmpack_ops::close); }
    int STDMETHODCALLTYPE Open(int key, int count, unsigned char type) override
    {
        return core_.call(&xshmpack_ops::open, key, count, type);
    }
    int STDMETHODCALLTYPE Close() override { return core_.call(&xshmpack_ops::close); }
    int STDMETHODCALLTYPE Read(char *buffer, int count, int index, unsigned char type) override
    {
        return core_.call(&xshmpack_ops::read, buffer, count, index, type);
    }
    int STDMETHODCALLTYPE Write(char *data, int count, int index, unsigned char type) override
    {
        return core_.call(&xshmpack_ops::write, data, count, index, type);
    }
    int STDMETHODCALLTYPE GetSize() override { return core_.call(&xshmpack_ops::get_size); }
    int STDMETHODCALLTYPE SetSize(int size) override { return core_.call(&xshmpack_ops::set_size, size); }

private:
    x_core<xshmpack> core_;
};

X_FACTORY(CreateSHMManagerInstance, CxSHMManager)

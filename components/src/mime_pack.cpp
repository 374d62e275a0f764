/* CxMIMEPack: one conduit MIME reader behind IxMIMEPack. */
#include "component.h"
#include "xmime.h"

class CxMIMEPack final : public x_component<CxMIMEPack, IxMIMEPack> {
public:
    static REFIID iid() { return IID_IxMIMEPack; }

    int STDMETHODCALLTYPE Init() override
    {
        if (core_.bind() && core_.object->ops->init(core_.object) != 0)
            core_.release(); /* no buffers: nothing to read with */
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xmime_ops::final); }
    /* body: XMIME_GATHER bytes */
    int STDMETHODCALLTYPE GetContents(char *data, int length, char *body, char *type) override
    {
        return core_.call(&xmime_ops::get_contents, static_cast<const char *>(data), length, body, type);
    }

private:
    x_core<xmime> core_;
};

X_FACTORY(CreateMIMEPackInstance, CxMIMEPack)

/* CxXMLPack: one conduit XML reader behind IxXMLPack. Its five events go to
 * the function registered for their index or, when none is, to the event
 * object's method of that index, inside GetItems on the caller's thread. */
#include "component.h"
#include "xxml.h"

#include <string.h>

// Wraps a conduit XML reader held in core_. Init clears the five function/user slots, then binds
// and initialises the reader and installs on<0> to on<4> as its callbacks 0 to 4, with this
// instance as the user pointer. GetItems runs parse, and the reader calls those trampolines during
// it. Each trampoline calls the function registered for its index or, failing that, the CxXMLEvent
// method at that index, and drops the event when neither exists. GetData, and GetAttr with a null
// element, read the reader's current item text.
class CxXMLPack final : public x_component<CxXMLPack, IxXMLPack> {
public:
    static REFIID iid() { return IID_IxXMLPack; }

    int STDMETHODCALLTYPE Init(CxXMLEvent *event) override
    {
        event_ = event;
        for (int i = 0; i < XXML_CALLBACKS; i++) {
            fns_[i] = nullptr;
            users_[i] = nullptr;
        }
        if (core_.bind()) {
            core_.object->ops->init(core_.object);
            // Making the index a template argument gives each event its own static function, so
            // one shared trampoline never has to work out which slot fired.
            const xxml_callback trampolines[XXML_CALLBACKS] = {on<0>, on<1>, on<2>, on<3>, on<4>};
            for (int i = 0; i < XXML_CALLBACKS; i++)
                core_.call(&xxml_ops::set_callback, i, trampolines[i], static_cast<void *>(this));
        }
        return 0;
    }
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xxml_ops::final); }
    int STDMETHODCALLTYPE GetItems(char *text) override
    {
        return core_.call(&xxml_ops::parse, static_cast<const char *>(text));
    }
    /* A null element reads the tag the reader is on. */
    int STDMETHODCALLTYPE GetAttr(char *element, char *name, char *value) override
    {
        // core_.object->item is read only after ready() succeeds.
        if (!core_.ready())
            return -1;
        const char *text = element != nullptr ? element : core_.object->item;
        return core_.call(&xxml_ops::get_attr, text, static_cast<const char *>(name), value);
    }
    int STDMETHODCALLTYPE GetData(char *out) override
    {
        if (!core_.ready() || out == nullptr)
            return -1;
        // At most XXML_ITEM - 1 characters are copied and a terminator is always added, so out
        // needs XXML_ITEM bytes; the return value is the length without the terminator.
        const size_t n = strnlen(core_.object->item, XXML_ITEM - 1);
        memcpy(out, core_.object->item, n);
        out[n] = '\0';
        return static_cast<int>(n);
    }
    int STDMETHODCALLTYPE SetCallback(int index, XmlEventFn fn, void *user) override
    {
        // Only indices 0 to XXML_CALLBACKS - 1 are accepted; any other index changes nothing and
        // returns -1.
        if (index < 0 || index >= XXML_CALLBACKS)
            return -1;
        fns_[index] = fn;
        users_[index] = user;
        return 0;
    }
    int STDMETHODCALLTYPE GetTagID(char *text, char *name) override
    {
        return core_.call(&xxml_ops::get_tag_id, static_cast<const char *>(text), name);
    }
    int STDMETHODCALLTYPE GetTags(char *text, char *name, int *count) override
    {
        return core_.call(&xxml_ops::get_tag, static_cast<const char *>(text), name, count);
    }

private:
    template <int I> static void *on(char *value, void *user)
    {
        CxXMLPack *c = static_cast<CxXMLPack *>(user);
        if (c->fns_[I] != nullptr) {
            c->fns_[I](value, c->users_[I]);
        } else if (c->event_ != nullptr) {
            // The event method gets users_[I], which SetCallback may have set even while
            // registering a null function; the methods are listed in slot order, from start of
            // document to data.
            int (CxXMLEvent::*const methods[XXML_CALLBACKS])(char *, void *) = {
                &CxXMLEvent::OnStartDocs, &CxXMLEvent::OnEndDocs, &CxXMLEvent::OnStartTags, &CxXMLEvent::OnEndTags,
                &CxXMLEvent::OnData};
            (c->event_->*methods[I])(value, c->users_[I]);
        }
        // The reader always gets null back; the results of the function and of the event method
        // are dropped.
        return nullptr;
    }

    XmlEventFn fns_[XXML_CALLBACKS] = {};
    void *users_[XXML_CALLBACKS] = {};
    CxXMLEvent *event_ = nullptr;
    x_core<xxml> core_;
};

X_FACTORY(CreateXMLPackInstance, CxXMLPack)

/* CxListPack: one conduit doubly linked list pack behind IxListPack; every
 * method passes its arguments on and returns the pack's result (-1 when the
 * pack could not be made). */
#include "component.h"
#include "xdlist.h"

// Forwards each IxListPack call unchanged to a conduit doubly linked list object held in core_, so
// every result comes from that object, including the X_EMPTY and X_NO_NEXT codes the tests expect.
// Init binds the object and runs its init, ignores init's result and returns 0. Blocks go in as a
// pointer and a length, and the Get methods hand a block pointer and its length back through out
// parameters. As the tests show with GetTop followed by GetNext, the navigation calls move through
// the list from one call to the next.
class CxListPack final : public x_component<CxListPack, IxListPack> {
public:
    static REFIID iid() { return IID_IxListPack; }

    int STDMETHODCALLTYPE Init() override
    {
        // A failed bind leaves no object behind, and Init still returns 0.
        if (core_.bind())
            core_.object->ops->init(core_.object);
        return 0;
    }
    /* The pack's final frees the list object, not the nodes still in it. */
    int STDMETHODCALLTYPE Final() override { return core_.finish(&xdlistpack_ops::final); }
    int STDMETHODCALLTYPE Append(void *block, int length) override
    {
        return core_.call(&xdlistpack_ops::append, block, length);
    }
    int STDMETHODCALLTYPE AddToNext(void *block, int length) override
    {
        return core_.call(&xdlistpack_ops::add_to_next, block, length);
    }
    int STDMETHODCALLTYPE Remove(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::remove, block, length);
    }
    int STDMETHODCALLTYPE Search(void *key, int length) override
    {
        return core_.call(&xdlistpack_ops::search, key, length);
    }
    int STDMETHODCALLTYPE GetTop(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::get_top, block, length);
    }
    int STDMETHODCALLTYPE GetLast(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::get_last, block, length);
    }
    int STDMETHODCALLTYPE GetPrev(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::get_prev, block, length);
    }
    int STDMETHODCALLTYPE GetNext(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::get_next, block, length);
    }
    int STDMETHODCALLTYPE GetCurr(void **block, int *length) override
    {
        return core_.call(&xdlistpack_ops::get_curr, block, length);
    }
    int STDMETHODCALLTYPE Drop(void *key, int length) override
    {
        return core_.call(&xdlistpack_ops::drop, key, length);
    }
    int STDMETHODCALLTYPE Clear() override { return core_.call(&xdlistpack_ops::clear); }

private:
    x_core<xdlistpack> core_;
};

X_FACTORY(CreateListPackInstance, CxListPack)

/* The pattern every component follows, written once: the reference count and
 * QueryInterface (x_component), the core object with the load of its library
 * and its two entry points (x_core), and the factory (X_FACTORY). A
 * component adds its interface's methods and its trampolines. */
#ifndef RELAYKIT_COMPONENT_H
#define RELAYKIT_COMPONENT_H

#include "conduit.h"
#include "relaykit.h"
#include "xbind.h"

#include <new>

/* Each core object type's library file and new_/delete_ export names: the
 * one place that says where a component's core object comes from. */
template <typename T> struct x_core_exports;
#define X_CORE_EXPORTS_IN(library_file, type)                                                                          \
    template <> struct x_core_exports<type> {                                                                          \
        static constexpr const char *library = library_file;                                                           \
        static constexpr const char *make = "new_" #type;                                                              \
        static constexpr const char *free = "delete_" #type;                                                           \
    };
#define X_CONDUIT_OBJECT(type) X_CORE_EXPORTS_IN("./conduit.dll", type)
CONDUIT_EXPORTS(X_CONDUIT_OBJECT)

/* A component's core object: the library it comes from (one load per Init),
 * its new_ and delete_ entry points and the object. */
template <typename T> struct x_core {
    T *object = nullptr;
    HMODULE library = nullptr;
    int (*make)(T **out) = nullptr;
    int (*free)(T **p) = nullptr;

    /* Loads the object's library, resolves both entry points and creates the
     * object. False, with nothing held, when the library or an entry point is
     * missing or the object could not be made: no method then calls through
     * them. */
    bool bind()
    {
        const x_slot slots[] = {x_slot_of(&make, x_core_exports<T>::make), x_slot_of(&free, x_core_exports<T>::free)};
        if (x_bind_library(&library, x_core_exports<T>::library, slots, X_COUNT(slots), X_BIND_ALL) != 0)
            return false;
        make(&object);
        if (object != nullptr && object->ops != nullptr)
            return true;
        release();
        return false;
    }
    /* Frees the object (its owner finalised it before) and the library. */
    void release()
    {
        if (object != nullptr)
            free(&object);
        const x_slot slots[] = {x_slot_of(&make, ""), x_slot_of(&free, "")};
        x_unbind_library(&library, slots, X_COUNT(slots));
    }
    bool ready() const { return object != nullptr; }
    /* Final's work: the object's finalising slot, then release; 0. */
    template <typename Slot> int finish(Slot slot)
    {
        if (object != nullptr)
            (object->ops->*slot)(object);
        release();
        return 0;
    }
    /* The object's slot with the arguments as they came; -1 without one. */
    template <typename Slot, typename... Args> int call(Slot slot, Args... args)
    {
        return object != nullptr ? (object->ops->*slot)(object, args...) : -1;
    }
};

/* The reference count (0 when the factory returns, changed atomically) and
 * QueryInterface, which answers IUnknown's identifier and the component's
 * own (Self::iid), compared over all 16 bytes. Release destroys the
 * component at 0 without calling Final. Copies are refused: a copy would
 * share the core object without a reference of its own. */
template <typename Self, typename Interface> class x_component : public Interface {
public:
    x_component() = default;
    x_component(const x_component &) = delete;
    x_component &operator=(const x_component &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (out == nullptr)
            return E_NOINTERFACE;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, Self::iid())) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface *>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG>(__atomic_add_fetch(&refs_, 1, __ATOMIC_ACQ_REL));
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = __atomic_sub_fetch(&refs_, 1, __ATOMIC_ACQ_REL);
        if (n == 0)
            delete static_cast<Self *>(this);
        return static_cast<ULONG>(n);
    }

private:
    LONG refs_ = 0;
};

/* How every trampoline hands an event on: to the program's registered
 * function with its user pointer, else to the event object's method, else
 * nowhere. */
template <typename Fn, typename Event, typename Method, typename... Args>
void x_deliver(Fn fn, void *user, Event *event, Method method, Args... args)
{
    if (fn != nullptr)
        fn(args..., user);
    else if (event != nullptr)
        (event->*method)(args...);
}

/* The factory export of a component: a new component as IUnknown, with no
 * reference yet, or null when memory cannot be had. */
#define X_FACTORY(factory, component)                                                                                  \
    extern "C" IUnknown *factory(void) { return new (std::nothrow) component; }

#endif

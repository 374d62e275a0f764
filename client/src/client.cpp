/* Loading and unloading a component, and the event classes' defaults. */
#include "binder.h"
#include "xbind.h"

// Binds the named factory from relaykit.dll, makes a component and asks it for iid. It returns 0
// with iface set, or -1 after unload has undone the attempt. On -1, status holds the failing
// result, or E_NOINTERFACE when no component was made.
template <typename Interface> int x_client<Interface>::load(const char *factory, REFIID iid)
{
    if (iface != nullptr)
        return -1; /* loaded already: UnLoad first */
    x_factory_fn make = nullptr;
    const x_slot slot = x_slot_of(&make, factory);
    x_bind_library(&relaykit, "relaykit.dll", &slot, 1, X_BIND_EACH);
    component = make != nullptr ? make() : nullptr;
    void *got = nullptr;
    status = component != nullptr ? component->QueryInterface(iid, &got) : E_NOINTERFACE;
    if (status < 0 || got == nullptr) {
        /* A component without a reference is destroyed by taking one and
         * giving it back; one that answered gives back the one it added. */
        if (component != nullptr && status < 0)
            component->AddRef();
        if (component != nullptr)
            component->Release();
        // iface is still null here, so unload only clears component and frees the library.
        unload();
        return -1;
    }
    // The reference QueryInterface added is the only one unload gives back; component gets no
    // Release of its own.
    iface = static_cast<Interface *>(got);
    return 0;
}

template <typename Interface> void x_client<Interface>::unload()
{
    if (iface != nullptr)
        iface->Release();
    iface = nullptr;
    // Only cleared: the reference unload gives back is the one held through iface.
    component = nullptr;
    if (relaykit != nullptr)
        FreeLibrary(relaykit);
    relaykit = nullptr;
}

// load and unload are defined only in this file, so each interface a client uses needs a line here
// for its code to exist.
template struct x_client<IxSocketManager>;
template struct x_client<IxSerialManager>;
template struct x_client<IxPacketManager>;
template struct x_client<IxHTTPPack>;
template struct x_client<IxXMLPack>;
template struct x_client<IxSHMManager>;
template struct x_client<IxListPack>;
template struct x_client<IxMIMEPack>;
template struct x_client<IxNICManager>;

// Default handlers ignore their arguments and return 0.
int CxSocketEvent::OnRecv(int, char *, int) { return 0; }
int CxSocketEvent::OnRecvFrom(int, char *, int, char *, short) { return 0; }
int CxSocketEvent::OnConnStatus(int, char *, short, int) { return 0; }
int CxSerialEvent::OnRead(char *, int) { return 0; }
int CxPacketEvent::OnReadFrom(char *, int) { return 0; }
int CxHTTPEvent::OnRecv(char *, int) { return 0; }
int CxHTTPEvent::OnConnStatus(char *, short, int) { return 0; }
int CxXMLEvent::OnStartDocs(char *, void *) { return 0; }
int CxXMLEvent::OnEndDocs(char *, void *) { return 0; }
int CxXMLEvent::OnStartTags(char *, void *) { return 0; }
int CxXMLEvent::OnEndTags(char *, void *) { return 0; }
int CxXMLEvent::OnData(char *, void *) { return 0; }

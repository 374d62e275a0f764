/* The nine client classes: Load and UnLoad in their fixed steps, and
 * forwarders that pass their arguments on unchanged. */
#include "binder.h"
#include "relaykit.h" /* the factories' _fn types */

/* Load: relaykit, the factory, the interface, then Init with init_args
 * (the event classes pass themselves). UnLoad: Final, Release, relaykit. */
#define X_CLIENT_LIFE(cls, factory, iid, init_args)                                                                    \
    cls::cls() = default;                                                                                              \
    cls::~cls() = default;                                                                                             \
    int cls::Load()                                                                                                    \
    {                                                                                                                  \
        if (c_.load(X_FACTORY_NAME(factory), iid) != 0)                                                                \
            return -1;                                                                                                 \
        c_.iface->Init init_args;                                                                                      \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int cls::UnLoad()                                                                                                  \
    {                                                                                                                  \
        if (c_.iface != nullptr)                                                                                       \
            c_.iface->Final();                                                                                         \
        c_.unload();                                                                                                   \
        return 0;                                                                                                      \
    }

/* ---- CxSocket ---- */
X_CLIENT_LIFE(CxSocket, CreateSocketManagerInstance, IID_IxSocketManager, (this))
int CxSocket::OnRecv(int, char *, int) { return 0; }
// The event defaults ignore their arguments and return 0; a derived class overrides the ones it
// needs, since Load passes this object to Init as the event object.
int CxSocket::OnRecvFrom(int, char *, int, char *, short) { return 0; }
int CxSocket::OnConnStatus(int, char *, short, int) { return 0; }
int CxSocket::Open(char *ip, char *port, char *system_type, char *proto_type, char *cast_type, unsigned char mode)
{
    // c_.call returns the component's result, or -1 while no interface is held, that is before a
    // Load succeeds or after UnLoad.
    return c_.call(&IxSocketManager::Open, ip, port, system_type, proto_type, cast_type, mode);
}
int CxSocket::Close() { return c_.call(&IxSocketManager::Close); }
// The socket number, buffer and length pass on in the order the interface method takes them.
int CxSocket::Send(int s, char *data, int length) { return c_.call(&IxSocketManager::Send, s, data, length); }
int CxSocket::SendTo(int s, char *data, int length, char *ip, short port)
{
    return c_.call(&IxSocketManager::SendTo, s, data, length, ip, port);
}
int CxSocket::Recv(int s, char *buffer, int length) { return c_.call(&IxSocketManager::Recv, s, buffer, length); }
// ip and port go on as the caller's pointers, so any write the component makes through them
// reaches the caller's storage.
int CxSocket::RecvFrom(int s, char *buffer, int length, char *ip, short *port)
{
    return c_.call(&IxSocketManager::RecvFrom, s, buffer, length, ip, port);
}
// The callback and its user pointer are handed on together; this forwarder never calls fn itself.
int CxSocket::SetRecvCallback(SocketRecvFn fn, void *user)
{
    return c_.call(&IxSocketManager::SetRecvCallback, fn, user);
}
int CxSocket::SetRecvFromCallback(SocketRecvFromFn fn, void *user)
{
    return c_.call(&IxSocketManager::SetRecvFromCallback, fn, user);
}
int CxSocket::SetConnStatusCallback(SocketStatusFn fn, void *user)
{
    return c_.call(&IxSocketManager::SetConnStatusCallback, fn, user);
}

/* ---- CxSerial ---- */
X_CLIENT_LIFE(CxSerial, CreateSerialManagerInstance, IID_IxSerialManager, (this))
int CxSerial::OnRead(char *, int) { return 0; }
// All six settings, reserved included, pass on unchanged, with no checks made here on baud, data
// bits, stop bits or parity.
int CxSerial::Open(char *port, int baud, int data_bits, int stop_bits, int parity, int reserved)
{
    return c_.call(&IxSerialManager::Open, port, baud, data_bits, stop_bits, parity, reserved);
}
int CxSerial::Close() { return c_.call(&IxSerialManager::Close); }
int CxSerial::Write(char *data, int length) { return c_.call(&IxSerialManager::Write, data, length); }
int CxSerial::Read(char *buffer, int length) { return c_.call(&IxSerialManager::Read, buffer, length); }
int CxSerial::SetCallback(DataFn fn, void *user) { return c_.call(&IxSerialManager::SetCallback, fn, user); }

/* ---- CxPacket ---- */
X_CLIENT_LIFE(CxPacket, CreatePacketManagerInstance, IID_IxPacketManager, (this))
int CxPacket::OnReadFrom(char *, int) { return 0; }
// mode stays an unsigned char all the way to the interface, so no widening or checking happens
// here.
int CxPacket::Open(char *adapter, unsigned char mode) { return c_.call(&IxPacketManager::Open, adapter, mode); }
int CxPacket::Close() { return c_.call(&IxPacketManager::Close); }
int CxPacket::WriteTo(char *data, int length) { return c_.call(&IxPacketManager::WriteTo, data, length); }
int CxPacket::ReadFrom(char *buffer, int length) { return c_.call(&IxPacketManager::ReadFrom, buffer, length); }
// The list passes on as given, so its layout and the size of each buffer are the component's
// rules.
int CxPacket::GetMACList(char **list) { return c_.call(&IxPacketManager::GetMACList, list); }
int CxPacket::SetCallback(DataFn fn, void *user) { return c_.call(&IxPacketManager::SetCallback, fn, user); }
// error must have room for the 256 bytes the component may write.
int CxPacket::SetFilter(char *expression, char *error)
{
    return c_.call(&IxPacketManager::SetFilter, expression, error);
}
int CxPacket::SetDump(char *file, char *error) { return c_.call(&IxPacketManager::SetDump, file, error); }
// error must have room for the 256 bytes the component may write.
int CxPacket::GetDumpError(char *error) { return c_.call(&IxPacketManager::GetDumpError, error); }

/* ---- CxHTTP ---- */
X_CLIENT_LIFE(CxHTTP, CreateHTTPPackInstance, IID_IxHTTPPack, (this))
int CxHTTP::OnRecv(char *, int) { return 0; }
// CxHTTP keeps its event overrides protected, unlike the other event classes, so they can be
// reached only through the class and its derived classes.
int CxHTTP::OnConnStatus(char *, short, int) { return 0; }
int CxHTTP::Connect(char *host, char *port, unsigned char mode)
{
    return c_.call(&IxHTTPPack::Connect, host, port, mode);
}
int CxHTTP::Disconnect() { return c_.call(&IxHTTPPack::Disconnect); }
// method, path and body pass on as the caller's pointers, in that order.
int CxHTTP::Req(char *method, char *path, char *body) { return c_.call(&IxHTTPPack::Req, method, path, body); }
// url, host and path pass on in that order, so the component decides which of them it reads and
// which it writes.
int CxHTTP::GetURL(char *url, char *host, char *path) { return c_.call(&IxHTTPPack::GetURL, url, host, path); }
int CxHTTP::SetRecvCallback(DataFn fn, void *user) { return c_.call(&IxHTTPPack::SetRecvCallback, fn, user); }
int CxHTTP::SetConnStatusCallback(HttpStatusFn fn, void *user)
{
    return c_.call(&IxHTTPPack::SetConnStatusCallback, fn, user);
}

/* ---- CxXML ---- */
X_CLIENT_LIFE(CxXML, CreateXMLPackInstance, IID_IxXMLPack, (this))
int CxXML::OnStartDocs(char *, void *) { return 0; }
int CxXML::OnEndDocs(char *, void *) { return 0; }
int CxXML::OnStartTags(char *, void *) { return 0; }
int CxXML::OnEndTags(char *, void *) { return 0; }
int CxXML::OnData(char *, void *) { return 0; }
// text passes on as the caller's pointer.
int CxXML::GetItems(char *text) { return c_.call(&IxXMLPack::GetItems, text); }
int CxXML::GetAttr(char *element, char *name, char *value)
{
    return c_.call(&IxXMLPack::GetAttr, element, name, value);
}
int CxXML::GetData(char *out) { return c_.call(&IxXMLPack::GetData, out); }
// The five XML setters share one interface method and differ only in the event index: 0 start of
// document, 1 end of document, 2 start tag, 3 end tag, 4 data. SetCBEndTags, for example, passes
// 3, so changing a number rebinds that event.
int CxXML::SetCBStartDocs(XmlEventFn fn, void *user) { return c_.call(&IxXMLPack::SetCallback, 0, fn, user); }
int CxXML::SetCBEndDocs(XmlEventFn fn, void *user) { return c_.call(&IxXMLPack::SetCallback, 1, fn, user); }
int CxXML::SetCBStartTags(XmlEventFn fn, void *user) { return c_.call(&IxXMLPack::SetCallback, 2, fn, user); }
int CxXML::SetCBEndTags(XmlEventFn fn, void *user) { return c_.call(&IxXMLPack::SetCallback, 3, fn, user); }
int CxXML::SetCBData(XmlEventFn fn, void *user) { return c_.call(&IxXMLPack::SetCallback, 4, fn, user); }

/* ---- CxSHM ---- */
X_CLIENT_LIFE(CxSHM, CreateSHMManagerInstance, IID_IxSHMManager, ())
int CxSHM::Open(int key, int count, unsigned char type) { return c_.call(&IxSHMManager::Open, key, count, type); }
int CxSHM::Close() { return c_.call(&IxSHMManager::Close); }
// buffer, count, index and type keep this order on the way to the interface; Write below passes
// the same order.
int CxSHM::Read(char *buffer, int count, int index, unsigned char type)
{
    return c_.call(&IxSHMManager::Read, buffer, count, index, type);
}
int CxSHM::Write(char *data, int count, int index, unsigned char type)
{
    return c_.call(&IxSHMManager::Write, data, count, index, type);
}
// The size comes back as the method's own result, so without an interface the caller gets -1
// instead of a size.
int CxSHM::GetSize() { return c_.call(&IxSHMManager::GetSize); }
int CxSHM::SetSize(int size) { return c_.call(&IxSHMManager::SetSize, size); }

/* ---- CxList ---- */
X_CLIENT_LIFE(CxList, CreateListPackInstance, IID_IxListPack, ())
int CxList::Append(void *block, int length) { return c_.call(&IxListPack::Append, block, length); }
int CxList::AddToNext(void *block, int length) { return c_.call(&IxListPack::AddToNext, block, length); }
// Remove, like the getters below, takes the caller's out-pointers for the block and its length and
// hands them on unchanged.
int CxList::Remove(void **block, int *length) { return c_.call(&IxListPack::Remove, block, length); }
int CxList::Search(void *key, int length) { return c_.call(&IxListPack::Search, key, length); }
// The getters differ only in the interface method called; which entry each one returns is up to
// the component.
int CxList::GetTop(void **block, int *length) { return c_.call(&IxListPack::GetTop, block, length); }
int CxList::GetLast(void **block, int *length) { return c_.call(&IxListPack::GetLast, block, length); }
int CxList::GetPrev(void **block, int *length) { return c_.call(&IxListPack::GetPrev, block, length); }
int CxList::GetNext(void **block, int *length) { return c_.call(&IxListPack::GetNext, block, length); }
int CxList::GetCurr(void **block, int *length) { return c_.call(&IxListPack::GetCurr, block, length); }
int CxList::Drop(void *key, int length) { return c_.call(&IxListPack::Drop, key, length); }
// Clear takes no arguments and returns the component's result, or -1 without an interface.
int CxList::Clear() { return c_.call(&IxListPack::Clear); }

/* ---- CxMIME ---- */
X_CLIENT_LIFE(CxMIME, CreateMIMEPackInstance, IID_IxMIMEPack, ())
int CxMIME::GetContents(char *data, int length, char *body, char *type)
{
    // data and its length come first, then the body and type pointers.
    return c_.call(&IxMIMEPack::GetContents, data, length, body, type);
}

/* ---- CxNIC ---- */
X_CLIENT_LIFE(CxNIC, CreateNICManagerInstance, IID_IxNICManager, ())
int CxNIC::Open()
{
    // The component's result is dropped, so Open gives 0 even when no interface is held, unlike
    // every other forwarder, which gives -1 then.
    c_.call(&IxNICManager::Open);
    return 0;
}
int CxNIC::Close()
{
    // As with Open, the component's result is dropped and Close always returns 0.
    c_.call(&IxNICManager::Close);
    return 0;
}
// The count is the method's own result, so -1 means no interface is held.
int CxNIC::GetIFCount() { return c_.call(&IxNICManager::GetIFCount); }
// out passes on as the caller's pointer, as it does for GetMAC and GetBroadcastIP below.
int CxNIC::GetIP(char *out) { return c_.call(&IxNICManager::GetIP, out); }
int CxNIC::GetMAC(char *out) { return c_.call(&IxNICManager::GetMAC, out); }
int CxNIC::GetBroadcastIP(char *out) { return c_.call(&IxNICManager::GetBroadcastIP, out); }

/* The component interfaces, their identifiers and the event classes: what
 * relaykit and binder share. Declared once here; each binary holds its own
 * copy of the identifiers. The method order of every interface and event
 * class is the contract between the two libraries (they call each other by
 * position), so nothing here may be reordered.
 *
 * The event classes are binder's: it defines and exports their methods;
 * relaykit only calls them through the event object's table. */
#ifndef RELAYKIT_INTERFACES_H
#define RELAYKIT_INTERFACES_H

#include "win32.h"

#ifdef _WIN32
#define X_CLASS_API
#else
#define X_CLASS_API __attribute__((visibility("default")))
#endif

static const GUID IID_IxHTTPPack = {0xF89DA012, 0x1C4E, 0x43EA, {0xA3, 0x2C, 0x99, 0xE4, 0xE1, 0x1B, 0xCB, 0xBE}};
static const GUID IID_IxListPack = {0xA6FB5A9E, 0x56F0, 0x4B25, {0xAC, 0x3B, 0xE0, 0xF2, 0xFF, 0x52, 0x6E, 0x05}};
static const GUID IID_IxMIMEPack = {0xCE27AA66, 0x6662, 0x45AD, {0xB1, 0x53, 0x7A, 0x3F, 0x70, 0x81, 0x9C, 0x5B}};
static const GUID IID_IxNICManager = {0x33E64D6D, 0x01F0, 0x48EF, {0xB4, 0x35, 0x3C, 0x45, 0x26, 0xA1, 0x35, 0xCB}};
static const GUID IID_IxPacketManager = {0x30BFE779, 0x961C, 0x4AA3, {0x93, 0x46, 0x0E, 0x16, 0x0D, 0x9C, 0x5B, 0x16}};
static const GUID IID_IxSerialManager = {0xE76A37D7, 0xA2B3, 0x44CB, {0xBA, 0x50, 0x52, 0xB3, 0xFE, 0xD2, 0x1F, 0x30}};
static const GUID IID_IxSHMManager = {0xAD0A295E, 0xB661, 0x4F3E, {0xBE, 0x1D, 0xA7, 0xC4, 0xD9, 0xC4, 0xA0, 0x70}};
static const GUID IID_IxSocketManager = {0x14F2868C, 0xE7A6, 0x447F, {0x87, 0x44, 0x06, 0x65, 0x58, 0x21, 0x11, 0x5E}};
static const GUID IID_IxXMLPack = {0x37E0517E, 0xDA61, 0x41C5, {0xA5, 0xDA, 0xDC, 0x1B, 0x30, 0x8F, 0x9C, 0xFD}};

/* ---- callback functions registered with the components ---- */
typedef int (*SocketRecvFn)(int socket, char *data, int length, void *user);
typedef int (*SocketRecvFromFn)(int socket, char *data, int length, char *ip, short port, void *user);
typedef int (*SocketStatusFn)(int socket, char *ip, int port, int status, void *user);
typedef int (*DataFn)(char *data, int length, void *user); /* serial, packet, HTTP receive */
typedef int (*HttpStatusFn)(char *ip, int port, int status, void *user);
typedef void *(*XmlEventFn)(char *value, void *user);

/* ---- event classes (binder's; every default method does nothing and returns 0) ---- */
class X_CLASS_API CxSocketEvent {
public:
    virtual int OnRecv(int socket, char *data, int length);
    virtual int OnRecvFrom(int socket, char *data, int length, char *ip, short port);
    virtual int OnConnStatus(int socket, char *ip, short port, int status);
};

class X_CLASS_API CxSerialEvent {
public:
    virtual int OnRead(char *data, int length);
};

class X_CLASS_API CxPacketEvent {
public:
    virtual int OnReadFrom(char *data, int length);
};

class X_CLASS_API CxHTTPEvent {
public:
    virtual int OnRecv(char *data, int length);
    virtual int OnConnStatus(char *ip, short port, int status);
};

class X_CLASS_API CxXMLEvent {
public:
    virtual int OnStartDocs(char *value, void *user);
    virtual int OnEndDocs(char *value, void *user);
    virtual int OnStartTags(char *value, void *user);
    virtual int OnEndTags(char *value, void *user);
    virtual int OnData(char *value, void *user);
};

/* ---- interfaces: the three of IUnknown, Init, Final, then their own ---- */
#define X_METHOD(result) virtual result STDMETHODCALLTYPE

struct X_CLASS_API IxSocketManager : IUnknown {
    X_METHOD(int) Init(CxSocketEvent *event) = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int)
    Open(char *ip, char *port, char *system_type, char *proto_type, char *cast_type, unsigned char mode) = 0;
    X_METHOD(int) Close() = 0;
    X_METHOD(int) Send(int socket, char *data, int length) = 0;
    X_METHOD(int) SendTo(int socket, char *data, int length, char *ip, short port) = 0;
    X_METHOD(int) Recv(int socket, char *buffer, int length) = 0;
    X_METHOD(int) RecvFrom(int socket, char *buffer, int length, char *ip, short *port) = 0;
    X_METHOD(int) SetRecvCallback(SocketRecvFn fn, void *user) = 0;
    X_METHOD(int) SetRecvFromCallback(SocketRecvFromFn fn, void *user) = 0;
    X_METHOD(int) SetConnStatusCallback(SocketStatusFn fn, void *user) = 0;
};

struct X_CLASS_API IxSerialManager : IUnknown {
    X_METHOD(int) Init(CxSerialEvent *event) = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Open(char *port, int baud, int data_bits, int stop_bits, int parity, int reserved) = 0;
    X_METHOD(int) Close() = 0;
    X_METHOD(int) Write(char *data, int length) = 0;
    X_METHOD(int) Read(char *buffer, int length) = 0;
    X_METHOD(int) SetCallback(DataFn fn, void *user) = 0;
};

struct X_CLASS_API IxSHMManager : IUnknown {
    X_METHOD(int) Init() = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Open(int key, int count, unsigned char type) = 0;
    X_METHOD(int) Close() = 0;
    X_METHOD(int) Read(char *buffer, int count, int index, unsigned char type) = 0;
    X_METHOD(int) Write(char *data, int count, int index, unsigned char type) = 0;
    X_METHOD(int) GetSize() = 0;
    X_METHOD(int) SetSize(int size) = 0;
};

struct X_CLASS_API IxPacketManager : IUnknown {
    X_METHOD(int) Init(CxPacketEvent *event) = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Open(char *adapter, unsigned char mode) = 0;
    X_METHOD(int) Close() = 0;
    X_METHOD(int) WriteTo(char *data, int length) = 0;
    X_METHOD(int) ReadFrom(char *buffer, int length) = 0;
    X_METHOD(int) GetMACList(char **list) = 0;
    X_METHOD(int) SetCallback(DataFn fn, void *user) = 0;
    /* Added after the first eight, which keep their places. A capture filter
     * in libpcap's language for the next Open (null or "" for none), and a
     * pcap file for every frame captured and sent (null closes it): 0, or -1
     * with libpcap's message in error (256 bytes). */
    X_METHOD(int) SetFilter(char *expression, char *error) = 0;
    X_METHOD(int) SetDump(char *file, char *error) = 0;
    /* 0 while the pcap file takes every frame (or none is set); -1 with the
     * reason in error (256 bytes) once a write to it failed. */
    X_METHOD(int) GetDumpError(char *error) = 0;
};

struct X_CLASS_API IxHTTPPack : IUnknown {
    X_METHOD(int) Init(CxHTTPEvent *event) = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Connect(char *host, char *port, unsigned char mode) = 0;
    X_METHOD(int) Disconnect() = 0;
    X_METHOD(int) Req(char *method, char *path, char *body) = 0;
    X_METHOD(int) GetURL(char *url, char *host, char *path) = 0;
    X_METHOD(int) SetRecvCallback(DataFn fn, void *user) = 0;
    X_METHOD(int) SetConnStatusCallback(HttpStatusFn fn, void *user) = 0;
};

struct X_CLASS_API IxMIMEPack : IUnknown {
    X_METHOD(int) Init() = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) GetContents(char *data, int length, char *body, char *type) = 0;
};

struct X_CLASS_API IxXMLPack : IUnknown {
    X_METHOD(int) Init(CxXMLEvent *event) = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) GetItems(char *text) = 0;
    X_METHOD(int) GetAttr(char *element, char *name, char *value) = 0;
    X_METHOD(int) GetData(char *out) = 0;
    X_METHOD(int) SetCallback(int index, XmlEventFn fn, void *user) = 0;
    X_METHOD(int) GetTagID(char *text, char *name) = 0;
    X_METHOD(int) GetTags(char *text, char *name, int *count) = 0;
};

struct X_CLASS_API IxListPack : IUnknown {
    X_METHOD(int) Init() = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Append(void *block, int length) = 0;
    X_METHOD(int) AddToNext(void *block, int length) = 0;
    X_METHOD(int) Remove(void **block, int *length) = 0;
    X_METHOD(int) Search(void *key, int length) = 0;
    X_METHOD(int) GetTop(void **block, int *length) = 0;
    X_METHOD(int) GetLast(void **block, int *length) = 0;
    X_METHOD(int) GetPrev(void **block, int *length) = 0;
    X_METHOD(int) GetNext(void **block, int *length) = 0;
    X_METHOD(int) GetCurr(void **block, int *length) = 0;
    X_METHOD(int) Drop(void *key, int length) = 0;
    X_METHOD(int) Clear() = 0;
};

struct X_CLASS_API IxNICManager : IUnknown {
    X_METHOD(int) Init() = 0;
    X_METHOD(int) Final() = 0;
    X_METHOD(int) Open() = 0;
    X_METHOD(int) Close() = 0;
    X_METHOD(int) GetIFCount() = 0;
    X_METHOD(int) GetIP(char *out) = 0;
    X_METHOD(int) GetMAC(char *out) = 0;
    X_METHOD(int) GetBroadcastIP(char *out) = 0;
    X_METHOD(int) GetStatus(char *out) = 0;
};

#endif

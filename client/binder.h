/* binder: one client class per relaykit component. A client loads
 * "relaykit.dll" for itself, creates its component through the factory,
 * takes its interface by identifier and initialises it (the five event
 * classes pass themselves as the event object); its protected methods
 * forward one to one. facade derives the classes that programs use.
 *
 * Load and UnLoad may be called in any order and any number of times: a
 * failed Load keeps nothing, UnLoad of a client that holds nothing does
 * nothing, and a forwarder of a client that holds nothing returns -1.
 * Clients cannot be copied: a copy would share the component without a
 * reference of its own. Each CLASS line is an exported class. */
#ifndef BINDER_H
#define BINDER_H

#include "export_list.h"
#include "interfaces.h"

#include <type_traits>

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
#define BINDER_EXPORTS(CLASS)                                                                                  \
    CLASS(CxSocketEvent)                                                                                       \
    CLASS(CxSerialEvent)                                                                                       \
    CLASS(CxPacketEvent)                                                                                       \
    CLASS(CxHTTPEvent)                                                                                         \
    CLASS(CxXMLEvent)                                                                                          \
    CLASS(CxSocket)                                                                                            \
    CLASS(CxSerial)                                                                                            \
    CLASS(CxPacket)                                                                                            \
    CLASS(CxHTTP)                                                                                              \
    CLASS(CxXML)                                                                                               \
    CLASS(CxSHM)                                                                                               \
    CLASS(CxList)                                                                                              \
    CLASS(CxMIME)                                                                                              \
    CLASS(CxNIC)
// clang-format on

/* The four fields of every client, in order: relaykit's handle, the status
 * QueryInterface gave, the component as the factory made it, its interface. */
template <typename Interface> struct x_client {
    HMODULE relaykit = nullptr;
    int status = 0;
    IUnknown *component = nullptr;
    Interface *iface = nullptr;

    /* Loads relaykit, makes the component with the factory of that export
     * name (X_FACTORY_NAME) and takes its interface; -1, with everything
     * given back, when any step fails. */
    int load(const char *factory, REFIID iid);
    /* Releases the component (Final comes first) and relaykit. */
    void unload();
    /* The interface's method with the arguments as they came; -1 without one. */
    template <typename Method, typename... Args> int call(Method method, Args... args)
    {
        return iface != nullptr ? (iface->*method)(args...) : -1;
    }
};

/* A factory's export name from its token in relaykit's export list: a name
 * that is not a factory there, or not of the factory type, does not compile. */
typedef IUnknown *(*x_factory_fn)(void);
template <typename Fn> constexpr const char *x_factory_name(const char *name)
{
    static_assert(std::is_same<Fn, x_factory_fn>::value, "a factory of relaykit's export list");
    return name;
}
#define X_FACTORY_NAME(token) x_factory_name<token##_fn>(#token)

#define X_NO_COPY(cls)                                                                                                 \
    cls(const cls &) = delete;                                                                                         \
    cls &operator=(const cls &) = delete;

class CxSocket : public CxSocketEvent {
public:
    CxSocket();
    ~CxSocket();
    X_NO_COPY(CxSocket)
    int OnRecv(int socket, char *data, int length) override;
    int OnRecvFrom(int socket, char *data, int length, char *ip, short port) override;
    int OnConnStatus(int socket, char *ip, short port, int status) override;

protected:
    int Load();
    int UnLoad();
    int Open(char *ip, char *port, char *system_type, char *proto_type, char *cast_type, unsigned char mode);
    int Close();
    int Send(int socket, char *data, int length);
    int SendTo(int socket, char *data, int length, char *ip, short port);
    int Recv(int socket, char *buffer, int length);
    int RecvFrom(int socket, char *buffer, int length, char *ip, short *port);
    int SetRecvCallback(SocketRecvFn fn, void *user);
    int SetRecvFromCallback(SocketRecvFromFn fn, void *user);
    int SetConnStatusCallback(SocketStatusFn fn, void *user);

private:
    x_client<IxSocketManager> c_;
};

class CxSerial : public CxSerialEvent {
public:
    CxSerial();
    ~CxSerial();
    X_NO_COPY(CxSerial)
    int OnRead(char *data, int length) override;

protected:
    int Load();
    int UnLoad();
    int Open(char *port, int baud, int data_bits, int stop_bits, int parity, int reserved);
    int Close();
    int Write(char *data, int length);
    int Read(char *buffer, int length);
    int SetCallback(DataFn fn, void *user);

private:
    x_client<IxSerialManager> c_;
};

class CxPacket : public CxPacketEvent {
public:
    CxPacket();
    ~CxPacket();
    X_NO_COPY(CxPacket)
    int OnReadFrom(char *data, int length) override;

protected:
    int Load();
    int UnLoad();
    int Open(char *adapter, unsigned char mode);
    int Close();
    int WriteTo(char *data, int length);
    int ReadFrom(char *buffer, int length);
    int GetMACList(char **list);
    int SetCallback(DataFn fn, void *user);
    int SetFilter(char *expression, char *error); /* error: 256 bytes */
    int SetDump(char *file, char *error);
    int GetDumpError(char *error); /* error: 256 bytes */

private:
    x_client<IxPacketManager> c_;
};

class CxHTTP : public CxHTTPEvent {
public:
    CxHTTP();
    ~CxHTTP();
    X_NO_COPY(CxHTTP)

protected:
    int OnRecv(char *data, int length) override;
    int OnConnStatus(char *ip, short port, int status) override;
    int Load();
    int UnLoad();
    int Connect(char *host, char *port, unsigned char mode);
    int Disconnect();
    int Req(char *method, char *path, char *body);
    int GetURL(char *url, char *host, char *path);
    int SetRecvCallback(DataFn fn, void *user);
    int SetConnStatusCallback(HttpStatusFn fn, void *user);

private:
    x_client<IxHTTPPack> c_;
};

class CxXML : public CxXMLEvent {
public:
    CxXML();
    ~CxXML();
    X_NO_COPY(CxXML)
    int OnStartDocs(char *value, void *user) override;
    int OnEndDocs(char *value, void *user) override;
    int OnStartTags(char *value, void *user) override;
    int OnEndTags(char *value, void *user) override;
    int OnData(char *value, void *user) override;

protected:
    int Load();
    int UnLoad();
    int GetItems(char *text);
    int GetAttr(char *element, char *name, char *value);
    int GetData(char *out);
    int SetCBStartDocs(XmlEventFn fn, void *user); /* event index 0 */
    int SetCBEndDocs(XmlEventFn fn, void *user);   /* 1 */
    int SetCBStartTags(XmlEventFn fn, void *user); /* 2 */
    int SetCBEndTags(XmlEventFn fn, void *user);   /* 3 */
    int SetCBData(XmlEventFn fn, void *user);      /* 4 */

private:
    x_client<IxXMLPack> c_;
};

class CxSHM {
public:
    CxSHM();
    ~CxSHM();
    X_NO_COPY(CxSHM)

protected:
    int Load();
    int UnLoad();
    int Open(int key, int count, unsigned char type);
    int Close();
    int Read(char *buffer, int count, int index, unsigned char type);
    int Write(char *data, int count, int index, unsigned char type);
    int GetSize();
    int SetSize(int size);

private:
    x_client<IxSHMManager> c_;
};

class CxList {
public:
    CxList();
    ~CxList();
    X_NO_COPY(CxList)

protected:
    int Load();
    int UnLoad();
    int Append(void *block, int length);
    int AddToNext(void *block, int length);
    int Remove(void **block, int *length);
    int Search(void *key, int length);
    int GetTop(void **block, int *length);
    int GetLast(void **block, int *length);
    int GetPrev(void **block, int *length);
    int GetNext(void **block, int *length);
    int GetCurr(void **block, int *length);
    int Drop(void *key, int length);
    int Clear();

private:
    x_client<IxListPack> c_;
};

class CxMIME {
public:
    CxMIME();
    ~CxMIME();
    X_NO_COPY(CxMIME)

protected:
    int Load();
    int UnLoad();
    int GetContents(char *data, int length, char *body, char *type);

private:
    x_client<IxMIMEPack> c_;
};

class CxNIC {
public:
    CxNIC();
    ~CxNIC();
    X_NO_COPY(CxNIC)

protected:
    int Load();
    int UnLoad();
    int Open();  /* always 0 */
    int Close(); /* always 0 */
    int GetIFCount();
    int GetIP(char *out);
    int GetMAC(char *out);
    int GetBroadcastIP(char *out);

private:
    x_client<IxNICManager> c_;
};

#endif

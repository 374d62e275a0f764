/* facade: the classes programs link. Each derives from its binder client
 * and makes its vocabulary public: Create and Destroy load and unload the
 * component, the channel methods forward, and SetCB.../SetCallback register
 * the program's functions, which are then called directly with the
 * program's user pointer (a registered function takes precedence over the
 * event methods, which a program may override in a class of its own).
 *
 * Calling order for a channel: construct, Create, register the callbacks,
 * Open, data methods, Close, Destroy, destruct. Objects cannot be copied.
 * Each CLASS line is an exported class. */
#ifndef FACADE_H
#define FACADE_H

#include "binder.h"
#include "x_codes.h" /* the codes the channels report, with their names and meanings */

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
#define FACADE_EXPORTS(CLASS)                                                                                  \
    CLASS(cSocket)                                                                                             \
    CLASS(cSerial)                                                                                             \
    CLASS(cPacket)                                                                                             \
    CLASS(cSHM)                                                                                                \
    CLASS(cHttp)                                                                                               \
    CLASS(cXml)                                                                                                \
    CLASS(cList)                                                                                               \
    CLASS(cMime)                                                                                               \
    CLASS(cNIC)
// clang-format on

/* Methods that keep the name and arguments of the binder method they forward
 * to are that method, made public by a using-declaration. */

class cSocket : public CxSocket {
public:
    int Create();
    int Destroy();
    using CxSocket::Close;
    using CxSocket::Open;
    using CxSocket::Recv;
    using CxSocket::RecvFrom;
    using CxSocket::Send;
    using CxSocket::SendTo;
    void SetCBRecv(SocketRecvFn fn, void *user);
    void SetCBRecvFrom(SocketRecvFromFn fn, void *user);
    void SetCBConnStatus(SocketStatusFn fn, void *user);
};

class cSerial : public CxSerial {
public:
    int Create();
    int Destroy();
    using CxSerial::Close;
    using CxSerial::Open;
    using CxSerial::Read;
    using CxSerial::SetCallback;
    using CxSerial::Write;
};

class cPacket : public CxPacket {
public:
    int Create();
    int Destroy();
    using CxPacket::Close;
    using CxPacket::Open;
    using CxPacket::SetCallback;
    /* A capture filter in libpcap's language for the next Open, and a pcap
     * file for every frame captured and sent: 0, or -1 with libpcap's message
     * in error (256 bytes). Null or "" takes the filter away; null closes the file. */
    using CxPacket::SetDump;
    using CxPacket::SetFilter;
    /* 0 while the pcap file takes every frame; -1 with the reason in error
     * (256 bytes) once a write to it failed (the file keeps its whole frames). */
    using CxPacket::GetDumpError;
    int Write(char *data, int length);  /* WriteTo */
    int Read(char *buffer, int length); /* ReadFrom */
    /* list: text buffers of at least 18 bytes each, ended by a null entry;
     * one MAC text per capture adapter, as many as there are buffers */
    int GetMacList(char **list); /* GetMACList */
};

class cSHM : public CxSHM {
public:
    int Create();
    int Destroy();
    using CxSHM::Close;
    using CxSHM::GetSize;
    using CxSHM::Open;
    using CxSHM::Read;
    using CxSHM::SetSize;
    using CxSHM::Write;
};

class cHttp : public CxHTTP {
public:
    int Create();
    int Destroy();
    /* Splits url, keeps its host, path and port, and connects there; -1
     * for a url longer than the 260-character texts. */
    int Open(char *url, unsigned char mode);
    int Close(); /* Disconnect */
    using CxHTTP::Req;
    /* GET of url's path ("/" and the path part) on the open connection. */
    int Req(char *url);
    using CxHTTP::GetURL;
    using CxHTTP::SetConnStatusCallback;
    using CxHTTP::SetRecvCallback;

protected:
    int OnRecv(char *data, int length) override;
    int OnConnStatus(char *ip, short port, int status) override;

private:
    char host_[260] = "";
    char path_[260] = "";
    short port_ = 0;
};

class cXml : public CxXML {
public:
    int Create();
    int Destroy();
    using CxXML::GetData;
    using CxXML::GetItems;
    /* An attribute of the element the reader is on. */
    int GetAttr(char *name, char *value);
    using CxXML::SetCBData;
    using CxXML::SetCBEndDocs;
    using CxXML::SetCBEndTags;
    using CxXML::SetCBStartDocs;
    using CxXML::SetCBStartTags;
};

class cList : public CxList {
public:
    int Create();
    int Destroy();
    using CxList::AddToNext;
    using CxList::Append;
    using CxList::Clear;
    using CxList::Drop;
    using CxList::GetCurr;
    using CxList::GetLast;
    using CxList::GetNext;
    using CxList::GetPrev;
    using CxList::GetTop;
    using CxList::Remove;
    using CxList::Search;
};

class cMime : public CxMIME {
public:
    int Create();
    int Destroy();
    /* The size of the body buffer: the reader gathers a part there and never
     * writes past it (a larger part is dropped). */
    enum { BODY_SIZE = 2 * 921600 };
    /* Feeds one chunk of a multipart stream into body (BODY_SIZE bytes, the
     * same buffer for the whole stream); the length of a JPEG part completed
     * at body's start, else -1. A part is complete when the next part's
     * header has arrived. */
    int GetContents(char *data, int length, char *body);
};

class cNIC : public CxNIC {
public:
    int Create();
    int Destroy();
};

#endif

/* The application classes: Create and Destroy, and the methods that rename
 * or reshape what they forward. */
#include "internal.h"

X_CREATE_DESTROY(cSocket)
void cSocket::SetCBRecv(SocketRecvFn fn, void *user) { SetRecvCallback(fn, user); }
void cSocket::SetCBRecvFrom(SocketRecvFromFn fn, void *user) { SetRecvFromCallback(fn, user); }
void cSocket::SetCBConnStatus(SocketStatusFn fn, void *user) { SetConnStatusCallback(fn, user); }

X_CREATE_DESTROY(cSerial)

X_CREATE_DESTROY(cPacket)
int cPacket::Write(char *data, int length) { return WriteTo(data, length); }
int cPacket::Read(char *buffer, int length) { return ReadFrom(buffer, length); }
int cPacket::GetMacList(char **list) { return GetMACList(list); }

X_CREATE_DESTROY(cSHM)

X_CREATE_DESTROY(cXml)
int cXml::GetAttr(char *name, char *value) { return CxXML::GetAttr(nullptr, name, value); }

X_CREATE_DESTROY(cList)
X_CREATE_DESTROY(cNIC)

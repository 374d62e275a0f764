/* COM base types: interface identifiers, IUnknown and the status codes the
 * components use. No COM run time: identifiers are compared by value. */
#ifndef PLATFORM_WIN32_COM_H
#define PLATFORM_WIN32_COM_H

#include "types.h"

#include <string.h>

/* The calling convention of interface methods (__stdcall on 32-bit Windows). */
#define STDMETHODCALLTYPE

typedef int32_t HRESULT;
#define S_OK ((HRESULT)0)
#define E_NOINTERFACE ((HRESULT)0x80004002L)

/* 32-bit, 16-bit and 16-bit fields in the machine's (little-endian) order,
 * then 8 bytes: 16 bytes, as the identifiers are stored on Windows. */
typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
#ifdef __cplusplus
static_assert(sizeof(GUID) == 16, "the identifier layout");
#endif

#ifdef __cplusplus
typedef const GUID &REFIID;

inline bool IsEqualGUID(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

/* Each binary holds its own copy (internal linkage), as on Windows. */
static const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/* No virtual destructor: an object is destroyed by its own Release. */
struct __attribute__((visibility("default"))) IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
#endif

#endif

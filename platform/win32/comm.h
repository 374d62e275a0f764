/* Serial ports: COM devices opened with CreateFileA, their settings (DCB),
 * time-outs, queues and plain reads and writes. */
#ifndef PLATFORM_WIN32_COMM_H
#define PLATFORM_WIN32_COMM_H

#include "types.h"

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define OPEN_EXISTING 3
#define MAXDWORD 0xFFFFFFFFUL

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define EV_RXCHAR 0x0001
#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

typedef struct OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

/* Bits of the DCB's flag word (Windows' bit fields, in their order) that
 * reach the device: hardware and software flow control. */
#define DCB_FBINARY 0x0001
#define DCB_FOUTXCTSFLOW 0x0004
#define DCB_FOUTX 0x0100
#define DCB_FINX 0x0200

/* 28 bytes, as on Windows. BaudRate, ByteSize, Parity, StopBits and the
 * flow-control bits above reach the device; the rest is kept as given. */
typedef struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fFlags; /* fBinary, fParity, flow control ... (DCB_F* bits) */
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

typedef struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a serial device: "COMn" (also "\\\\.\\COMn") is the device named by
 * the environment variable TRAFVIEW_COMn, else /dev/ttyS(n-1); a name that
 * starts with "/" is used as it is. Only OPEN_EXISTING; other files are not
 * served. INVALID_HANDLE_VALUE with the last error on failure. The line is
 * put in raw mode, as a COM port passes bytes as they are, whatever state the
 * device was left in (no echo, no line editing, no translation, no special
 * characters, no flow control); closing the handle puts back what was found. */
PLATFORM_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                                DWORD flags, HANDLE template_file);
PLATFORM_API BOOL GetCommState(HANDLE port, LPDCB dcb);
PLATFORM_API BOOL SetCommState(HANDLE port, LPDCB dcb);
PLATFORM_API BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
PLATFORM_API BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
PLATFORM_API BOOL SetupComm(HANDLE port, DWORD in_queue, DWORD out_queue);
PLATFORM_API BOOL SetCommMask(HANDLE port, DWORD mask);
PLATFORM_API BOOL PurgeComm(HANDLE port, DWORD flags);
/* Reads as the time-outs say: ReadIntervalTimeout MAXDWORD with zero totals
 * returns at once with what has arrived; zero everywhere waits for the first
 * byte; totals wait at most multiplier x count + constant ms. */
PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
/* Writes all count bytes (or fails). */
PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(DCB) == 28, "the DCB's Windows size");
#endif

#endif

/* Windows: the system's own headers, in the order they need, and the few
 * things of our layer that the libraries use on both platforms. */
#ifndef PLATFORM_WINDOWS_NATIVE_H
#define PLATFORM_WINDOWS_NATIVE_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 /* Windows 7: the calls used are all there */
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>
#include <iphlpapi.h>
#include <windowsx.h>
#include <process.h>
#include <stdint.h>

/* The window's picture as a PNG file (grab.cpp, with GDI+), as the Linux
 * layer offers it. */
#ifdef __cplusplus
extern "C" {
#endif
BOOL PlatformGrabWindow(HWND hwnd, LPCSTR png_path);
#ifdef __cplusplus
}
#endif

#endif

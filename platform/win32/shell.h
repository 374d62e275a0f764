/* Starting a program: ShellExecuteExA with the "open" verb. */
#ifndef PLATFORM_WIN32_SHELL_H
#define PLATFORM_WIN32_SHELL_H

#include "types.h"

#define SEE_MASK_NOCLOSEPROCESS 0x00000040

typedef struct SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void *lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFOA;

#ifdef __cplusplus
extern "C" {
#endif

/* Starts lpFile (searched on PATH when it has no "/") with lpParameters
 * split at blanks, in lpDirectory when given. Only the verb "open" (or
 * none) is known. The process is reaped when it ends; hProcess stays null
 * (nothing waits on it here). FALSE with the last error set when the
 * program cannot be started. */
PLATFORM_API BOOL ShellExecuteExA(SHELLEXECUTEINFOA *info);

#ifdef __cplusplus
}
#endif

#endif

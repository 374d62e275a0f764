/* True in a Windows test run by Wine, where a few things differ from Windows
 * itself (each use says which). */
#ifndef TESTS_UNDER_WINE_H
#define TESTS_UNDER_WINE_H

#include "win32.h"

inline bool under_wine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#endif

/* The one header every library includes: on Windows the system's own
 * headers, elsewhere the Win32-shaped platform layer. */
#ifndef PLATFORM_WIN32_H
#define PLATFORM_WIN32_H

#ifdef _WIN32
#include "windows/native.h"
#else
#include "win32/types.h"
#include "win32/kernel.h"
#include "win32/timefn.h"
#include "win32/sysinfo.h"
#include "win32/sock.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/commctrl.h"
#include "win32/menu.h"
#include "win32/com.h"
#include "win32/shell.h"
#include "win32/mapping.h"
#include "win32/comm.h"
#include "win32/iphlp.h"
#endif

#endif

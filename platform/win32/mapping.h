/* Named file mappings backed by the paging file, shared between processes. */
#ifndef PLATFORM_WIN32_MAPPING_H
#define PLATFORM_WIN32_MAPPING_H

#include "types.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

#ifdef __cplusplus
extern "C" {
#endif

/* A named block of size_low bytes (file must be INVALID_HANDLE_VALUE: the
 * paging file). When the name exists already the existing block is opened
 * and the last error is ERROR_ALREADY_EXISTS, else 0. A block lives while
 * any handle or view of it is open in any process (also after an opener
 * was killed) and is removed when the last one goes. */
PLATFORM_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD size_high,
                                       DWORD size_low, LPCSTR name);
/* The existing block of that name, or null (ERROR_FILE_NOT_FOUND). */
PLATFORM_API HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
/* Maps bytes of the block from the offset (0 bytes: all of it); null on
 * failure. The view keeps the block alive until UnmapViewOfFile. */
PLATFORM_API void *MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes);
PLATFORM_API BOOL UnmapViewOfFile(const void *base);

#ifdef __cplusplus
}
#endif

#endif

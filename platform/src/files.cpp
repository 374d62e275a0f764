/* Folders and whole files by name: CreateDirectoryA, MoveFileExA and
 * DeleteFileA over the POSIX calls, with the last errors Windows gives. */
#include "internal.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BOOL failed()
{
    switch (errno) {
    case EEXIST:
        SetLastError(ERROR_ALREADY_EXISTS);
        break;
    case ENOENT:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    default:
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return FALSE;
}

} // namespace

extern "C" BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    return path != nullptr && mkdir(path, 0777) == 0 ? TRUE : failed();
}

/* Without MOVEFILE_REPLACE_EXISTING an existing target is kept. */
extern "C" BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (from == nullptr || to == nullptr)
        return failed();
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && access(to, F_OK) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return rename(from, to) == 0 ? TRUE : failed();
}

extern "C" BOOL DeleteFileA(LPCSTR path)
{
    if (path != nullptr && unlink(path) == 0)
        return TRUE;
    if (errno == ENOENT) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return failed();
}

/* GlobalAlloc's blocks: a header with the size and the lock count, then the
 * bytes. Moveable blocks never move here; the handle is the header. */
#include "internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct Block {
    SIZE_T size;
    int locks;
    alignas(16) unsigned char bytes[1];
};

Block *block_of(HGLOBAL h) { return static_cast<Block *>(h); }

} // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    Block *b = static_cast<Block *>(malloc(offsetof(Block, bytes) + (bytes > 0 ? bytes : 1)));
    if (b == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->size = bytes;
    b->locks = 0;
    if (flags & GMEM_ZEROINIT)
        memset(b->bytes, 0, bytes);
    return b;
}

extern "C" LPVOID GlobalLock(HGLOBAL h)
{
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    block_of(h)->locks++;
    return block_of(h)->bytes;
}

/* FALSE with NO_ERROR once the block is no longer locked, as on Windows. */
extern "C" BOOL GlobalUnlock(HGLOBAL h)
{
    if (h == nullptr || block_of(h)->locks == 0) {
        SetLastError(h == nullptr ? ERROR_INVALID_HANDLE : ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block_of(h)->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

extern "C" SIZE_T GlobalSize(HGLOBAL h) { return h != nullptr ? block_of(h)->size : 0; }

extern "C" HGLOBAL GlobalFree(HGLOBAL h)
{
    free(h);
    return nullptr;
}

/* The shared-memory channel: xshm, one named block mapped into this process
 * (bytes in and out with a bounds check), and xshmpack, its typed front end
 * (bits, bytes, 16-bit words and 32-bit integers, most significant byte
 * first). Blocks are named by their decimal key and shared by every process
 * that opens the key; there is no lock, inside or between processes. */
#ifndef XSHM_H
#define XSHM_H

#include "conduit.h"
#include "win32.h"

struct xshm_ops {
    int (*init)(xshm *self);
    int (*final)(xshm *self);
    int (*create)(xshm *self, int key, int size);
    int (*close)(xshm *self);
    int (*map)(xshm *self, int clear);
    int (*unmap)(xshm *self);
    int (*read)(xshm *self, void *destination, int length, int offset);
    int (*write)(xshm *self, const void *source, int length, int offset);
};
static_assert(sizeof(xshm_ops) == 8 * sizeof(void *), "xshm has 8 slots");

struct xshm {
    int size;       /* of the block, in bytes */
    HANDLE mapping; /* null when closed */
    char *base;     /* the mapped view, null when not mapped */
    xshm_ops *ops;
};

struct xshmpack_ops {
    int (*open)(xshmpack *self, int key, int count, unsigned char type);
    int (*close)(xshmpack *self);
    int (*read)(xshmpack *self, char *buffer, int count, int index, unsigned char type);
    int (*write)(xshmpack *self, char *buffer, int count, int index, unsigned char type);
    int (*get_size)(xshmpack *self);
    int (*set_size)(xshmpack *self, int size);
    int (*read_bit)(xshmpack *self, char *buffer, int bytes, int bit);
    int (*read_bytes)(xshmpack *self, char *buffer, int bytes, int position);
    int (*read_words)(xshmpack *self, char *buffer, int bytes, int index);
    int (*read_int)(xshmpack *self, char *buffer, int bytes, int index);
    int (*write_bit)(xshmpack *self, char *text, int bytes, int bit);
    int (*write_bytes)(xshmpack *self, char *buffer, int bytes, int position);
    int (*write_word)(xshmpack *self, char *text, int bytes, int index);
    int (*write_int)(xshmpack *self, char *text, int bytes, int index);
};
static_assert(sizeof(xshmpack_ops) == 14 * sizeof(void *), "xshmpack has 14 slots");

struct xshmpack {
    int size; /* of the block, in bytes: from open's count and type, or set_size */
    xshm *shm;
    xshmpack_ops *ops;
};

#endif

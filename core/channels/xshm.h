/* The shared-memory channel: xshm, one named block mapped into this process
 * (bytes in and out with a bounds check), and xshmpack, its typed front end
 * (bits, bytes, 16-bit words and 32-bit integers, most significant byte
 * first). Blocks are named by their decimal key and shared by every process
 * that opens the key; there is no lock, inside or between processes. */
#ifndef XSHM_H
#define XSHM_H

#include "conduit.h"
#include "win32.h"

/* Every slot refuses (-1) a negative count, index or offset, a null buffer
 * or text, and an access whose end lies beyond the block, and then touches
 * nothing. */
struct xshm_ops {
    int (*init)(xshm *self);  /* 0; -1 for null */
    int (*final)(xshm *self); /* as init */
    /* creates or opens the block named by the decimal key and maps it (a new
     * block is zeros): 0; -1 when it can be neither, or cannot be mapped at
     * that size (an existing smaller block) */
    int (*create)(xshm *self, int key, int size);
    int (*close)(xshm *self);          /* unmaps and closes: with no other opener the block goes; 0 */
    int (*map)(xshm *self, int clear); /* 0; -1 when the view cannot be mapped */
    int (*unmap)(xshm *self);          /* non-zero when a view was unmapped */
    int (*read)(xshm *self, void *destination, int length, int offset);   /* 0 or -1 */
    int (*write)(xshm *self, const void *source, int length, int offset); /* 0 or -1 */
};
static_assert(sizeof(xshm_ops) == 8 * sizeof(void *), "xshm has 8 slots");

struct xshm {
    int size;       /* of the block, in bytes */
    HANDLE mapping; /* null when closed */
    char *base;     /* the mapped view, null when not mapped */
    xshm_ops *ops;
};

struct xshmpack_ops {
    /* sizes the block from count and type ("b" bits, "B" bytes, "W"/"w"
     * words, "I"/"i"/"N"/"n" integers, else set_size's bytes) and creates
     * it: create's result; -1 when opened already or no int holds the size */
    int (*open)(xshmpack *self, int key, int count, unsigned char type);
    int (*close)(xshmpack *self); /* 0 */
    /* count elements of type at element index: 0 or -1 (a bit read: the bit) */
    int (*read)(xshmpack *self, char *buffer, int count, int index, unsigned char type);
    int (*write)(xshmpack *self, char *buffer, int count, int index, unsigned char type);
    int (*get_size)(xshmpack *self);
    int (*set_size)(xshmpack *self, int size); /* the size */
    /* the bit (0 or 1), reading at least the byte that holds it; -1 */
    int (*read_bit)(xshmpack *self, char *buffer, int bytes, int bit);
    int (*read_bytes)(xshmpack *self, char *buffer, int bytes, int position);
    int (*read_words)(xshmpack *self, char *buffer, int bytes, int index);
    int (*read_int)(xshmpack *self, char *buffer, int bytes, int index); /* 0 or -1, like the other reads */
    /* the one-element writes take their element from the text and write one
     * element whatever the byte count says: a bit set by a non-zero number,
     * a word from the first two characters (one: 0 and its code), an int
     * from a decimal number, most significant byte first */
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
    /* Beyond the record above, which keeps its layout: */
    long long bits; /* bit accesses stay below this: a bit block's count, else size x 8 */
};

#endif

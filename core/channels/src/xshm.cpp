/* xshm and xshmpack: the block's mapping and the typed reads and writes
 * (what each slot returns and refuses is noted in xshm.h). Byte offsets are
 * computed in 64 bits, so no element index wraps onto another element. */
#include "xobject.h"
#include "xshm.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* ---- xshm ---- */

int s_init(xshm *s) { return s != nullptr ? 0 : -1; }

int s_close(xshm *s)
{
    if (s->base != nullptr)
        s->ops->unmap(s);
    if (s->mapping != nullptr)
        CloseHandle(s->mapping);
    s->mapping = nullptr;
    return 0;
}

int s_create(xshm *s, int key, int size)
{
    if (s->mapping != nullptr || size <= 0)
        return -1;
    char name[16];
    snprintf(name, sizeof name, "%d", key);
    s->size = size;
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name);
    if (h == nullptr)
        return -1;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed) { /* a handle opened by name, as the existing block's users have */
        CloseHandle(h);
        h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
        if (h == nullptr)
            return -1;
    }
    s->mapping = h;
    /* A fresh block is zero already (and reserved whole by the system): its
     * view is not cleared, so no page of it is touched here. */
    if (s->ops->map(s, 0) != 0) {
        s_close(s);
        return -1;
    }
    return 0;
}

int s_map(xshm *s, int clear)
{
    s->base = static_cast<char *>(MapViewOfFile(s->mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(s->size)));
    if (s->base == nullptr)
        return -1;
    if (clear == 1)
        memset(s->base, 0, static_cast<size_t>(s->size));
    return 0;
}

int s_unmap(xshm *s)
{
    BOOL ok = s->base != nullptr && UnmapViewOfFile(s->base);
    s->base = nullptr;
    return ok;
}

bool inside(const xshm *s, const void *buffer, int length, int offset)
{
    return s->base != nullptr && buffer != nullptr && length >= 0 && offset >= 0 &&
           static_cast<long long>(offset) + length <= static_cast<long long>(s->size);
}

int s_read(xshm *s, void *destination, int length, int offset)
{
    if (!inside(s, destination, length, offset))
        return -1;
    memcpy(destination, s->base + offset, static_cast<size_t>(length));
    return 0;
}

int s_write(xshm *s, const void *source, int length, int offset)
{
    if (!inside(s, source, length, offset))
        return -1;
    memcpy(s->base + offset, source, static_cast<size_t>(length));
    return 0;
}

void fill_xshm(xshm_ops *o)
{
    o->init = s_init;
    o->final = s_init;
    o->create = s_create;
    o->close = s_close;
    o->map = s_map;
    o->unmap = s_unmap;
    o->read = s_read;
    o->write = s_write;
}

/* ---- xshmpack ---- */

bool is_word(unsigned char t) { return t == 'W' || t == 'w'; }
bool is_int(unsigned char t) { return t == 'I' || t == 'i' || t == 'N' || t == 'n'; }
int bit_bytes(int bits) { return bits / 8 + (bits % 8 > 0 ? 1 : 0); }
/* The bytes count elements of a listed type take (more than an int can
 * hold for a count too large); 0 for an unlisted type. */
long long type_bytes(unsigned char t, int count)
{
    if (t == 'b')
        return bit_bytes(count);
    if (t == 'B')
        return count;
    if (is_word(t))
        return 2LL * count;
    if (is_int(t))
        return 4LL * count;
    return 0;
}

int p_open(xshmpack *p, int key, int count, unsigned char type)
{
    if (p->shm != nullptr || count < 0 || type_bytes(type, count) > INT_MAX)
        return -1; /* opened already (close first), or a block no int can measure */
    if (type == 'b' || type == 'B' || is_word(type) || is_int(type)) /* else the size set stays */
        p->size = static_cast<int>(type_bytes(type, count));
    p->bits = type == 'b' ? count : 8LL * p->size;
    if (new_xshm(&p->shm) != 0) {
        delete_xshm(&p->shm);
        return -1;
    }
    p->shm->ops->init(p->shm);
    int rc = p->shm->ops->create(p->shm, key, p->size);
    if (rc != 0) {
        p->shm->ops->final(p->shm);
        delete_xshm(&p->shm);
    }
    return rc;
}

int p_close(xshmpack *p)
{
    if (p->shm != nullptr) {
        p->shm->ops->close(p->shm);
        p->shm->ops->final(p->shm);
        delete_xshm(&p->shm);
    }
    return 0;
}

/* Byte offsets are element index x element size in 64 bits: an offset no
 * int holds lies beyond every block and is refused. */
int shm_read(xshmpack *p, void *buffer, int bytes, long long offset)
{
    if (p->shm == nullptr || offset < 0 || offset > INT_MAX)
        return -1;
    return p->shm->ops->read(p->shm, buffer, bytes, static_cast<int>(offset));
}

int shm_write(xshmpack *p, const void *buffer, int bytes, long long offset)
{
    if (p->shm == nullptr || offset < 0 || offset > INT_MAX)
        return -1;
    return p->shm->ops->write(p->shm, buffer, bytes, static_cast<int>(offset));
}

/* At least the byte that holds the bit is read, so the bit returned is
 * always one read now. Bits at or past the bit count are refused (-1), even
 * where the last byte has room for them. */
int p_read_bit(xshmpack *p, char *buffer, int bytes, int bit)
{
    if (bit < 0 || bit >= p->bits || shm_read(p, buffer, bytes > 0 ? bytes : 1, bit / 8) != 0)
        return -1;
    return (static_cast<unsigned char>(buffer[0]) >> (bit % 8)) & 1;
}

int p_read_bytes(xshmpack *p, char *buffer, int bytes, int position) { return shm_read(p, buffer, bytes, position); }

int p_read_words(xshmpack *p, char *buffer, int bytes, int index) { return shm_read(p, buffer, bytes, 2LL * index); }

int p_read_int(xshmpack *p, char *buffer, int bytes, int index) { return shm_read(p, buffer, bytes, 4LL * index); }

int p_write_bit(xshmpack *p, char *text, int, int bit)
{
    unsigned char byte;
    if (bit < 0 || bit >= p->bits || text == nullptr || shm_read(p, &byte, 1, bit / 8) != 0)
        return -1;
    const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    byte = atoi(text) != 0 ? byte | mask : byte & ~mask;
    return shm_write(p, &byte, 1, bit / 8);
}

int p_write_bytes(xshmpack *p, char *buffer, int bytes, int position) { return shm_write(p, buffer, bytes, position); }

int p_write_word(xshmpack *p, char *text, int, int index)
{
    if (text == nullptr)
        return -1;
    char word[2];
    if (text[0] != '\0' && text[1] != '\0') {
        word[0] = text[0];
        word[1] = text[1];
    } else {
        word[0] = 0;
        word[1] = text[0];
    }
    return shm_write(p, word, 2, 2LL * index);
}

int p_write_int(xshmpack *p, char *text, int, int index)
{
    if (text == nullptr)
        return -1;
    const uint32_t v = static_cast<uint32_t>(strtol(text, nullptr, 10));
    const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return shm_write(p, bytes, 4, 4LL * index);
}

/* A typed read or write: the slot of the type with the byte count it is
 * given; an unlisted type reads or writes raw bytes. */
int typed(xshmpack *p, char *buffer, int count, int index, unsigned char type, bool writing)
{
    if (count < 0 || index < 0 || type_bytes(type, count) > INT_MAX)
        return -1;
    xshmpack_ops *o = p->ops;
    const int bytes = static_cast<int>(type_bytes(type, count));
    if (type == 'b')
        return (writing ? o->write_bit : o->read_bit)(p, buffer, bytes, index);
    if (type == 'B')
        return (writing ? o->write_bytes : o->read_bytes)(p, buffer, bytes, index);
    if (is_word(type))
        return (writing ? o->write_word : o->read_words)(p, buffer, bytes, index);
    if (is_int(type))
        return (writing ? o->write_int : o->read_int)(p, buffer, bytes, index);
    return writing ? shm_write(p, buffer, count, index) : shm_read(p, buffer, count, index);
}

int p_read(xshmpack *p, char *buffer, int count, int index, unsigned char type)
{
    return typed(p, buffer, count, index, type, false);
}

int p_write(xshmpack *p, char *buffer, int count, int index, unsigned char type)
{
    return typed(p, buffer, count, index, type, true);
}

int p_get_size(xshmpack *p) { return p->size; }

int p_set_size(xshmpack *p, int size)
{
    p->size = size;
    p->bits = 8LL * size;
    return size;
}

void fill_xshmpack(xshmpack_ops *o)
{
    o->open = p_open;
    o->close = p_close;
    o->read = p_read;
    o->write = p_write;
    o->get_size = p_get_size;
    o->set_size = p_set_size;
    o->read_bit = p_read_bit;
    o->read_bytes = p_read_bytes;
    o->read_words = p_read_words;
    o->read_int = p_read_int;
    o->write_bit = p_write_bit;
    o->write_bytes = p_write_bytes;
    o->write_word = p_write_word;
    o->write_int = p_write_int;
}

} // namespace

extern "C" int new_xshm(xshm **out) { return x_new(out, &xshm::ops, fill_xshm); }
extern "C" int delete_xshm(xshm **p) { return x_delete(p, &xshm::ops); }
extern "C" int new_xshmpack(xshmpack **out) { return x_new(out, &xshmpack::ops, fill_xshmpack); }
extern "C" int delete_xshmpack(xshmpack **p) { return x_delete(p, &xshmpack::ops); }

/* xpcap: one capture adapter and the frame-header helpers (what each slot
 * returns and refuses is noted in xpcap.h). */
#include "device.h"
#include "xobject.h"
#include "xpcap.h"

#include <stdio.h>
#include <string.h>

namespace {

// Gives 0 for any non-null object and -1 for null; the table also reuses it as the check slot.
int c_init(xpcap *x) { return x != nullptr ? 0 : -1; }
int c_final(xpcap *) { return 0; }

// Clears both the handle and the adapter name, so get_mac and send after a close see no adapter;
// c_open calls it before every open, even when nothing is open yet.
int c_close(xpcap *x)
{
    dev_close(x->handle);
    x->handle = nullptr;
    x->adapter[0] = '\0';
    return 0;
}

int c_open(xpcap *x, const char *adapter)
{
    // The name must be shorter than the adapter buffer so that strcpy has room for the terminator;
    // a refused name leaves the current adapter open.
    if (adapter == nullptr || strlen(adapter) >= sizeof x->adapter)
        return -1;
    c_close(x);
    // On failure the handle stays null and the adapter name empty; dev_open is given x->error for
    // its reason.
    x->handle = dev_open(adapter, x->error);
    if (x->handle == nullptr)
        return -1;
    // The name is stored only once the open has succeeded.
    strcpy(x->adapter, adapter);
    return 0;
}

int c_free_devices(xpcap *x)
{
    dev_free(x->devices);
    x->devices = nullptr;
    return 0;
}

// Unlike c_free_devices, this gives -1 when no list is held.
int c_release_devices(xpcap *x)
{
    if (x->devices == nullptr)
        return -1;
    return c_free_devices(x);
}

int c_find_devices(xpcap *x)
{
    // Any earlier list is freed before the new search replaces it.
    c_free_devices(x);
    return dev_find(&x->devices, x->error);
}

int c_get_mac(xpcap *x, char *text) { return dev_mac(x->handle, x->adapter, text); }

int c_get_header(xpcap *x, void *destination)
{
    // The destination must hold the whole header array.
    memcpy(destination, x->header, sizeof x->header);
    return 0;
}

int c_spare() { return 0; }

// The low byte goes to offset 12 and the high byte to 13, so 0xB588 is stored as 88 B5.
int c_set_ether_type(unsigned char *header, uint16_t value)
{
    header[12] = static_cast<unsigned char>(value & 0xFF);
    header[13] = static_cast<unsigned char>(value >> 8);
    return 0;
}

int c_copy_mac(const unsigned char *source, unsigned char *destination)
{
    memcpy(destination, source, 6);
    return 0;
}

// The source MAC is bytes 6 to 11, after the 6-byte destination.
int c_get_source_mac(const unsigned char *header, unsigned char *destination)
{
    memcpy(destination, header + 6, 6);
    return 0;
}

int c_send(xpcap *x, const void *data, int length) { return dev_send(x->handle, data, length); }

int c_next(xpcap *x) { return dev_next(x->handle, XPCAP_READ_TIMEOUT, &x->last_header, &x->last_data); }

/* Twelve texts used in turn: a text stays valid until eleven more calls. */
char *c_ip_text(int flag, uint32_t address)
{
    static char texts[12][16];
    static unsigned turn;
    if (flag == 0)
        return nullptr;
    char *text = texts[__atomic_fetch_add(&turn, 1, __ATOMIC_RELAXED) % 12];
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&address);
    snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

void fill_xpcap(xpcap_ops *o)
{
    o->init = c_init;
    o->final = c_final;
    o->check = c_init;
    o->close = c_close;
    o->open = c_open;
    o->free_devices = c_free_devices;
    o->release_devices = c_release_devices;
    o->find_devices = c_find_devices;
    o->get_mac = c_get_mac;
    o->get_header = c_get_header;
    o->spare_a = c_spare;
    o->spare_b = c_spare;
    o->set_ether_type = c_set_ether_type;
    o->copy_mac = c_copy_mac;
    o->get_source_mac = c_get_source_mac;
    o->spare_c = c_spare;
    o->send = c_send;
    o->next = c_next;
    o->ip_text = c_ip_text;
}

} // namespace

// Any failure from x_new is reported as XPCAP_NO_MEMORY.
extern "C" int new_xpcap(xpcap **out) { return x_new(out, &xpcap::ops, fill_xpcap) == 0 ? 0 : XPCAP_NO_MEMORY; }
extern "C" int delete_xpcap(xpcap **p) { return x_delete(p, &xpcap::ops); }

/* Network interfaces: xnic, one adapter's copied record; xnicpack, a
 * snapshot of all IPv4 adapters as the platform lists them; xnicmanager, the
 * front its component calls (count, and the primary adapter's IP, MAC and
 * broadcast address; the primary adapter has the smallest index). */
#ifndef XNIC_H
#define XNIC_H

#include "conduit.h"
#include "win32.h"

#include <stdint.h>

struct xnic_ops {
    int (*init)(xnic *self);
    int (*get_mac)(xnic *self, char *out);
    int (*get_mask)(xnic *self, char *out);
    int (*check_ip)(xnic *self, const char *ip);
    int (*load)(xnic *self, const IP_ADAPTER_INFO *record);
    int (*store)(xnic *self, IP_ADAPTER_INFO *out);
    int (*get_ip)(xnic *self, char *out);
    int (*get_gateway)(xnic *self, char *out);
    int (*broadcast_field)(xnic *self, char *out);
    int (*get_type_name)(xnic *self, char *out);
    int (*get_name)(xnic *self, char *out);
    int (*get_description)(xnic *self, char *out);
    int (*get_lease_obtained)(xnic *self, char *out);
    int (*get_lease_expires)(xnic *self, char *out);
    int (*is_dhcp_enabled)(xnic *self);
    int (*get_dhcp_server)(xnic *self, char *out);
    int (*has_wins)(xnic *self);
    int (*get_index)(xnic *self);
};
static_assert(sizeof(xnic_ops) == 18 * sizeof(void *), "xnic has 18 slots");

struct xnic {
    xnic_ops *ops;
    IP_ADAPTER_INFO *source; /* the object's own copy of the record it was loaded from */
    char name[256];
    char description[256];
    unsigned char mac[16];
    char ip[16];
    char mask[16];
    char gateway[16];
    char broadcast[32]; /* never filled: the pack computes broadcast addresses */
    char dhcp_server[16];
    int index;
    int type;
    unsigned char dhcp_enabled;
    unsigned char wins;
    int64_t lease_obtained;
    int64_t lease_expires;
    IP_ADAPTER_INFO record; /* what source points to */
};

/* The slots that take a position in the snapshot return -1, and write
 * nothing, for one outside it. */
struct xnicpack_ops {
    int (*init)(xnicpack *self);
    int (*reset)(xnicpack *self);
    int (*load)(xnicpack *self);
    int (*add_adapter)(xnicpack *self, int position);
    int (*free)(xnicpack *self);
    int (*print)(xnicpack *self);
    int (*get_index)(xnicpack *self, int position);
    int (*get_count)(xnicpack *self);
    int (*is_primary)(xnicpack *self, int index);
    int (*get_mac)(xnicpack *self, int position, char *out);
    int (*get_ip)(xnicpack *self, int position, char *out);
    int (*get_broadcast)(xnicpack *self, int position, char *out);
    int (*spare_a)(void);
    int (*spare_b)(void);
};
static_assert(sizeof(xnicpack_ops) == 14 * sizeof(void *), "xnicpack has 14 slots");

struct xnicpack {
    xnicpack_ops *ops;
    xnic **nics;
    int count;
    IP_ADAPTER_INFO *list;   /* the platform's list, held until free */
    IP_ADAPTER_INFO *cursor; /* moves along the list while the array is built */
};

struct xnicmanager_ops {
    int (*create)(xnicmanager *self);
    int (*destroy)(xnicmanager *self);
    int (*get_count)(xnicmanager *self);
    int (*get_ip)(xnicmanager *self, char *out);
    int (*get_mac)(xnicmanager *self, char *out);
    int (*get_broadcast)(xnicmanager *self, char *out);
};
static_assert(sizeof(xnicmanager_ops) == 6 * sizeof(void *), "xnicmanager has 6 slots");

struct xnicmanager {
    xnicpack *pack;
    xnicmanager_ops *ops;
};

#endif

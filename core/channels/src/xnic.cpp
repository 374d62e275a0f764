/* xnic, xnicpack and xnicmanager: one interface record, the snapshot of
 * the kernel's list and the manager the component calls (what each slot
 * returns and refuses is noted in xnic.h). Texts are cut to their fields. */
#include "xnic.h"
#include "xobject.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

/* The platform's adapter list in a buffer of its own (free it), or null. */
IP_ADAPTER_INFO *fetch_adapters()
{
    ULONG size = 0;
    // The first call, with a null buffer, only asks for the needed size; any other answer than
    // ERROR_BUFFER_OVERFLOW, such as the one given when there are no adapters, yields null.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return nullptr;
    IP_ADAPTER_INFO *list = static_cast<IP_ADAPTER_INFO *>(malloc(size));
    if (list == nullptr)
        return nullptr;
    // If the adapter list changes between the two calls so that the buffer is too small, this call
    // fails and null is returned without a retry.
    if (GetAdaptersInfo(list, &size) != ERROR_SUCCESS) {
        free(list);
        return nullptr;
    }
    return list;
}

/* text cut to the field's size - 1 characters */
void copy_text(char *out, size_t size, const char *text)
{
    // size must be at least 1; with size 16 and a text of 20 characters, 15 characters and a
    // terminator are written.
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

/* ---- xnic ---- */

int n_init(xnic *n) { return n != nullptr ? 0 : -1; }

int n_get_mac(xnic *n, char *out)
{
    if (n == nullptr)
        return -1;
    // The six bytes print as upper-case hex pairs such as 00:1A:2B:3C:4D:5E, which is 17
    // characters plus a terminator, so out needs 18 bytes.
    if (out != nullptr)
        sprintf(out, "%02X:%02X:%02X:%02X:%02X:%02X", n->mac[0], n->mac[1], n->mac[2], n->mac[3], n->mac[4], n->mac[5]);
    return 0;
}

int n_get_mask(xnic *n, char *out)
{
    strcpy(out, n->mask);
    return 0;
}

int n_load(xnic *n, const IP_ADAPTER_INFO *r)
{
    // When r already points at the object's own record, the self-copy is skipped.
    if (r != &n->record)
        n->record = *r;
    // Next is cleared so the stored copy never links into the platform list, which its owner
    // frees.
    n->record.Next = nullptr;
    n->source = &n->record;
    copy_text(n->name, sizeof n->name, r->AdapterName);
    copy_text(n->description, sizeof n->description, r->Description);
    n->index = static_cast<int>(r->Index);
    n->type = static_cast<int>(r->Type);
    n->dhcp_enabled = r->DhcpEnabled != 0;
    n->wins = r->HaveWins != 0;
    n->lease_obtained = r->LeaseObtained;
    n->lease_expires = r->LeaseExpires;
    copy_text(n->dhcp_server, sizeof n->dhcp_server, r->DhcpServer.IpAddress.String);
    copy_text(n->ip, sizeof n->ip, r->IpAddressList.IpAddress.String);
    copy_text(n->mask, sizeof n->mask, r->IpAddressList.IpMask.String);
    copy_text(n->gateway, sizeof n->gateway, r->GatewayList.IpAddress.String);
    memset(n->mac, 0, sizeof n->mac);
    // At most sizeof r->Address bytes are copied whatever AddressLength says, and any mac bytes
    // past AddressLength stay zero from the memset.
    memcpy(n->mac, r->Address, r->AddressLength < sizeof r->Address ? r->AddressLength : sizeof r->Address);
    return 0;
}

int n_store(xnic *n, IP_ADAPTER_INFO *out)
{
    // The object's fields are first written back into its own record and then that record is
    // copied to out, so the two agree afterwards.
    IP_ADAPTER_INFO *r = &n->record;
    copy_text(r->AdapterName, sizeof r->AdapterName, n->name);
    copy_text(r->Description, sizeof r->Description, n->description);
    r->Index = static_cast<DWORD>(n->index);
    r->Type = static_cast<UINT>(n->type);
    r->DhcpEnabled = n->dhcp_enabled;
    r->HaveWins = n->wins;
    r->LeaseObtained = static_cast<time_t>(n->lease_obtained);
    r->LeaseExpires = static_cast<time_t>(n->lease_expires);
    copy_text(r->DhcpServer.IpAddress.String, sizeof r->DhcpServer.IpAddress.String, n->dhcp_server);
    copy_text(r->IpAddressList.IpAddress.String, sizeof r->IpAddressList.IpAddress.String, n->ip);
    copy_text(r->IpAddressList.IpMask.String, sizeof r->IpAddressList.IpMask.String, n->mask);
    copy_text(r->GatewayList.IpAddress.String, sizeof r->GatewayList.IpAddress.String, n->gateway);
    memcpy(r->Address, n->mac, sizeof r->Address);
    *out = *r;
    return 0;
}

/* 0 when the adapter with this object's MAC holds exactly ip now, else -1.
 * Asked of the platform afresh; with ip "0.0.0.0" the object takes the
 * adapter's current fields. */
int n_check_ip(xnic *n, const char *ip)
{
    IP_ADAPTER_INFO *list = fetch_adapters();
    // free on a null list does nothing, so this single branch covers both a failed fetch and a
    // null ip.
    if (list == nullptr || ip == nullptr) {
        free(list);
        return -1;
    }
    int result = -1;
    for (IP_ADAPTER_INFO *a = list; a != nullptr; a = a->Next) {
        // Adapters are matched by the first six bytes of their hardware address, not by their name
        // or index.
        if (memcmp(a->Address, n->mac, 6) != 0)
            continue;
        const char *now = a->IpAddressList.IpAddress.String;
        // An adapter that has no address yet gives -1, whatever ip is asked for.
        if (strcmp(now, "0.0.0.0") == 0) {
            result = -1;
        } else if (strcmp(ip, "0.0.0.0") == 0) {
            // The loop goes on after this reload, so a later entry with the same MAC loads over
            // it; the result stays -1 either way.
            result = -1;
            n->ops->load(n, a);
        } else if (strcmp(now, ip) == 0) {
            // A matching address stops the scan at once with 0.
            result = 0;
            break;
        }
    }
    free(list);
    return result;
}

int n_get_ip(xnic *n, char *out)
{
    // No size is passed, so out must hold the whole stored text; copy_text has already cut that
    // text to its field's size.
    strcpy(out, n->ip);
    return 0;
}

int n_get_gateway(xnic *n, char *out)
{
    strcpy(out, n->gateway);
    return 0;
}

int n_broadcast_field(xnic *n, char *out)
{
    if (out != nullptr)
        strcpy(out, n->broadcast);
    return 0;
}

int n_get_type_name(xnic *n, char *out)
{
    const char *name;
    // Types outside the seven listed values give "Invalid Adapter Type", which is 20 characters,
    // so out needs 21 bytes.
    switch (n->type) {
    case MIB_IF_TYPE_OTHER:
        name = "OTHER";
        break;
    case MIB_IF_TYPE_ETHERNET:
        name = "ETHERNET";
        break;
    case MIB_IF_TYPE_TOKENRING:
        name = "Token Ring";
        break;
    case MIB_IF_TYPE_FDDI:
        name = "FDDI";
        break;
    case MIB_IF_TYPE_PPP:
        name = "PPP";
        break;
    case MIB_IF_TYPE_LOOPBACK:
        name = "Loopback";
        break;
    case MIB_IF_TYPE_SLIP:
        name = "SLIP";
        break;
    default:
        name = "Invalid Adapter Type";
        break;
    }
    strcpy(out, name);
    return 0;
}

int n_get_name(xnic *n, char *out)
{
    strcpy(out, n->name);
    return 0;
}

int n_get_description(xnic *n, char *out)
{
    strcpy(out, n->description);
    return 0;
}

void local_time_text(int64_t when, char *out)
{
    // when is taken as seconds for time_t; a time that localtime_r cannot convert prints from a
    // zeroed struct as 1900/01/00-00:00:00, which is 19 characters plus a terminator.
    const time_t t = static_cast<time_t>(when);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        memset(&local, 0, sizeof local);
    sprintf(out, "%4d/%02d/%02d-%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min, local.tm_sec);
}

int n_get_lease_obtained(xnic *n, char *out)
{
    if (out != nullptr)
        local_time_text(n->lease_obtained, out);
    return 0;
}

int n_get_lease_expires(xnic *n, char *out)
{
    if (out != nullptr)
        local_time_text(n->lease_expires, out);
    return 0;
}

// The stored bool converts to 1 or 0.
int n_is_dhcp_enabled(xnic *n) { return n->dhcp_enabled; }

int n_get_dhcp_server(xnic *n, char *out)
{
    strcpy(out, n->dhcp_server);
    return 0;
}

int n_has_wins(xnic *n) { return n->wins; }
int n_get_index(xnic *n) { return n->index; }

void fill_xnic(xnic_ops *o)
{
    o->init = n_init;
    o->get_mac = n_get_mac;
    o->get_mask = n_get_mask;
    o->check_ip = n_check_ip;
    o->load = n_load;
    o->store = n_store;
    o->get_ip = n_get_ip;
    o->get_gateway = n_get_gateway;
    o->broadcast_field = n_broadcast_field;
    o->get_type_name = n_get_type_name;
    o->get_name = n_get_name;
    o->get_description = n_get_description;
    o->get_lease_obtained = n_get_lease_obtained;
    o->get_lease_expires = n_get_lease_expires;
    o->is_dhcp_enabled = n_is_dhcp_enabled;
    o->get_dhcp_server = n_get_dhcp_server;
    o->has_wins = n_has_wins;
    o->get_index = n_get_index;
}

/* ---- xnicpack ---- */

xnic *at(xnicpack *p, int position)
{
    // position counts from 0 in snapshot order and is not the adapter's Index; a position out of
    // range, or a pack without an array, gives null.
    return position >= 0 && position < p->count && p->nics != nullptr ? p->nics[position] : nullptr;
}

int p_init(xnicpack *p)
{
    if (p == nullptr)
        return -1;
    p->count = 0;
    p->cursor = nullptr;
    p->list = nullptr;
    return 0;
}

int p_free(xnicpack *p)
{
    // Each adapter object is deleted before the array and the platform list are freed, and count
    // is cleared last so this loop still sees the old count.
    for (int i = 0; p->nics != nullptr && i < p->count; i++)
        delete_xnic(&p->nics[i]);
    free(p->nics);
    p->nics = nullptr;
    free(p->list);
    p->list = nullptr;
    p->count = 0;
    return 0;
}

// An existing snapshot is freed first, which leaves nics null before p_init clears the other
// fields.
int p_reset(xnicpack *p)
{
    if (p->list != nullptr || p->nics != nullptr)
        p_free(p);
    return p_init(p);
}

int p_add_adapter(xnicpack *p, int position)
{
    // cursor is set only while p_load runs, to the platform record for this position; at any other
    // time it is null and the call gives -1.
    if (p->cursor == nullptr || new_xnic(&p->nics[position]) != 0)
        return -1;
    xnic *n = p->nics[position];
    n->ops->init(n);
    // The object copies the record into its own fields, so it stays valid after list is freed.
    return n->ops->load(n, p->cursor);
}

int p_load(xnicpack *p)
{
    // The earlier snapshot is always dropped first, so a reload never mixes old and new adapters.
    p_reset(p);
    p->list = fetch_adapters();
    if (p->list == nullptr)
        return -1;
    int n = 0;
    for (IP_ADAPTER_INFO *a = p->list; a != nullptr; a = a->Next)
        n++;
    // calloc zeroes the array, so entries that are not built yet stay null if a later add_adapter
    // fails.
    p->nics = static_cast<xnic **>(calloc(static_cast<size_t>(n), sizeof(xnic *)));
    if (p->nics == nullptr) {
        p_free(p);
        return -1;
    }
    p->count = n;
    p->cursor = p->list;
    // cursor advances together with i, so add_adapter(p, i) always sees the i-th record; because n
    // was counted from the same list, cursor cannot run out inside the loop.
    for (int i = 0; i < n; i++, p->cursor = p->cursor->Next)
        if (p->ops->add_adapter(p, i) != 0) {
            p_free(p);
            return -1;
        }
    p->cursor = nullptr;
    return 0;
}

int p_get_index(xnicpack *p, int position)
{
    xnic *n = at(p, position);
    return n != nullptr ? n->ops->get_index(n) : -1;
}

int p_get_count(xnicpack *p) { return p->count; }

bool has_text(const char *address) { return address[0] != '\0' && strcmp(address, "0.0.0.0") != 0; }

/* The adapter a user means by "the" interface: the one the default route
 * leaves by; else the first (by index) that is no loopback and has an IPv4
 * address; else the one of smallest index. -1 without adapters. */
int primary_index(const xnicpack *p)
{
    // For example, with a loopback adapter at index 1, index 7 with only an ip and index 12 with
    // an ip and a gateway, the result is 12 (route), ahead of 7 (plain) and 1 (any).
    int route = -1, plain = -1, any = -1;
    for (int i = 0; i < p->count; i++) {
        const xnic *n = p->nics[i];
        // lower keeps the smaller index and treats a negative best as unset.
        const auto lower = [](int best, int index) { return best < 0 || index < best ? index : best; };
        any = lower(any, n->index);
        if (n->type != MIB_IF_TYPE_LOOPBACK && has_text(n->ip))
            plain = lower(plain, n->index);
        if (n->type != MIB_IF_TYPE_LOOPBACK && has_text(n->gateway))
            route = lower(route, n->index);
    }
    return route >= 0 ? route : plain >= 0 ? plain : any;
}

// When index is the primary one, the index itself is returned, otherwise -1, so an index of 0
// returns 0; primary_index is worked out afresh on every call.
int p_is_primary(xnicpack *p, int index) { return p->count > 0 && index == primary_index(p) ? index : -1; }

int p_get_mac(xnicpack *p, int position, char *out)
{
    xnic *n = at(p, position);
    if (n == nullptr)
        return -1;
    n->ops->get_mac(n, out);
    return 0;
}

int p_get_ip(xnicpack *p, int position, char *out)
{
    xnic *n = at(p, position);
    return n != nullptr ? n->ops->get_ip(n, out) : -1;
}

/* The four decimal parts of a dotted text, each cut to its low 8 bits. */
void dotted_parts(const char *text, unsigned parts[4])
{
    char *next = const_cast<char *>(text);
    for (int k = 0; k < 4; k++) {
        // strtoul moves next past each number and the mask keeps the low 8 bits, so 300 becomes
        // 44; a missing part reads as 0, so "10.1" gives 10, 1, 0, 0.
        parts[k] = static_cast<unsigned>(strtoul(next, &next, 10)) & 0xFF;
        if (*next == '.')
            next++;
    }
}

/* Each byte is (ip AND mask) OR NOT mask. */
int p_get_broadcast(xnicpack *p, int position, char *out)
{
    xnic *n = at(p, position);
    if (n == nullptr)
        return -1;
    unsigned ip[4], mask[4];
    dotted_parts(n->ip, ip);
    dotted_parts(n->mask, mask);
    sprintf(out, "%u.%u.%u.%u", (ip[0] & mask[0]) | (~mask[0] & 0xFF), (ip[1] & mask[1]) | (~mask[1] & 0xFF),
            (ip[2] & mask[2]) | (~mask[2] & 0xFF), (ip[3] & mask[3]) | (~mask[3] & 0xFF));
    return 0;
}

int p_spare() { return 0; }

const char *const kSeparator = "---------+----------------------------------------------------------------------";

int p_print(xnicpack *p)
{
    fputs(kSeparator, stderr);
    for (int i = 0; i < p->count; i++) {
        xnic *n = p->nics[i];
        char text[300];
        fprintf(stderr, "%10s | %s\n", "DESC", n->description);
        fprintf(stderr, "%10s | %s\n", "NAME", n->name);
        fprintf(stderr, "%10s | %d\n", "INDEX", n->index);
        fprintf(stderr, "%10s | %s\n", "IP", n->ip);
        fprintf(stderr, "%10s | %s\n", "NM", n->mask);
        n->ops->get_mac(n, text);
        fprintf(stderr, "%10s | %s\n", "MAC", text);
        fprintf(stderr, "%10s | %s\n", "GW", n->gateway);
        n->ops->get_type_name(n, text);
        fprintf(stderr, "%10s | %s\n", "TYPE", text);
        p->ops->get_broadcast(p, i, text);
        fprintf(stderr, "%10s | %s\n", "BCAST", text);
        if (p->ops->is_primary(p, n->index) != -1)
            fprintf(stderr, "%10s | %d is a primary index \n", "PRIMARY", n->index);
        else
            fprintf(stderr, "%10s | %s\n", "PRIMARY", " ");
        fprintf(stderr, "%8s | %s\n", "STATUS", n->ops->check_ip(n, n->ip) >= 0 ? "CONNECTED" : "DISCONNECTED");
        fputs(kSeparator, stderr);
    }
    return 0;
}

void fill_xnicpack(xnicpack_ops *o)
{
    o->init = p_init;
    o->reset = p_reset;
    o->load = p_load;
    o->add_adapter = p_add_adapter;
    o->free = p_free;
    o->print = p_print;
    o->get_index = p_get_index;
    o->get_count = p_get_count;
    o->is_primary = p_is_primary;
    o->get_mac = p_get_mac;
    o->get_ip = p_get_ip;
    o->get_broadcast = p_get_broadcast;
    o->spare_a = p_spare;
    o->spare_b = p_spare;
}

/* ---- xnicmanager ---- */

int m_create(xnicmanager *m)
{
    // A second create is refused while a pack exists; load's result is ignored, and because every
    // failed load leaves count at 0, a failed snapshot reads as having no adapters.
    if (m->pack != nullptr || new_xnicpack(&m->pack) != 0)
        return -1;
    m->pack->ops->init(m->pack);
    m->pack->ops->load(m->pack);
    return 0;
}

int m_destroy(xnicmanager *m)
{
    // reset frees the snapshot, so delete_xnicpack then finds nothing left to free.
    if (m->pack != nullptr)
        m->pack->ops->reset(m->pack);
    return delete_xnicpack(&m->pack);
}

// Without a pack the count is 0, the same as an empty snapshot.
int m_get_count(xnicmanager *m) { return m->pack != nullptr ? m->pack->ops->get_count(m->pack) : 0; }

/* The primary adapter's slot into out: its index, 0 (nothing written)
 * without adapters, -1 when none qualifies. */
int primary(xnicmanager *m, int (*xnicpack_ops::*slot)(xnicpack *, int, char *), char *out)
{
    xnicpack *p = m->pack;
    const int n = p != nullptr ? p->ops->get_count(p) : 0;
    if (n <= 0)
        return 0;
    // Positions are walked in order and the first whose index is the primary one is used.
    for (int i = 0; i < n; i++) {
        const int index = p->ops->get_index(p, i);
        if (p->ops->is_primary(p, index) != -1) {
            (p->ops->*slot)(p, i, out);
            // The slot's own result is dropped and the adapter's index is returned instead.
            return index;
        }
    }
    return -1;
}

int m_get_ip(xnicmanager *m, char *out) { return primary(m, &xnicpack_ops::get_ip, out); }
int m_get_mac(xnicmanager *m, char *out) { return primary(m, &xnicpack_ops::get_mac, out); }
int m_get_broadcast(xnicmanager *m, char *out) { return primary(m, &xnicpack_ops::get_broadcast, out); }

void fill_xnicmanager(xnicmanager_ops *o)
{
    o->create = m_create;
    o->destroy = m_destroy;
    o->get_count = m_get_count;
    o->get_ip = m_get_ip;
    o->get_mac = m_get_mac;
    o->get_broadcast = m_get_broadcast;
}

} // namespace

extern "C" int new_xnic(xnic **out) { return x_new(out, &xnic::ops, fill_xnic); }
extern "C" int delete_xnic(xnic **p) { return x_delete(p, &xnic::ops); }
extern "C" int new_xnicpack(xnicpack **out) { return x_new(out, &xnicpack::ops, fill_xnicpack); }
/* A pack still holding a snapshot frees it first. */
extern "C" int delete_xnicpack(xnicpack **p)
{
    // The snapshot is freed before x_delete, so the adapter objects and the platform list go with
    // the pack.
    if (*p != nullptr && (*p)->ops != nullptr)
        p_free(*p);
    return x_delete(p, &xnicpack::ops);
}
extern "C" int new_xnicmanager(xnicmanager **out) { return x_new(out, &xnicmanager::ops, fill_xnicmanager); }
extern "C" int delete_xnicmanager(xnicmanager **p)
{
    // m_destroy runs only while a pack exists, and it resets and deletes that pack before the
    // manager itself is deleted.
    if (*p != nullptr && (*p)->ops != nullptr && (*p)->pack != nullptr)
        m_destroy(*p);
    return x_delete(p, &xnicmanager::ops);
}

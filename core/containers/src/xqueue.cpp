/* xqueue and xqueuepack. */
#include "xqueue.h"
#include "xobject.h"

#include <string.h>

namespace {

// The ring is empty when both positions sit on the same node; a new ring starts that way.
bool empty(const xqueue *q) { return q->read == q->write; }
// Full means one more write would land on the read node, so one slot always stays unused. With 3
// slots and both positions on node 0, two puts move write to node 2, whose next is node 0, and a
// third put is refused.
bool full(const xqueue *q) { return q->write->next == q->read; }

// Walks backward from the anchor, which is the last node, through the previous links, and stops
// after count nodes. Because of that it can also free a chain that was never closed into a ring.
// It leaves size and count as they were.
int q_final(xqueue *self)
{
    xqueue_node *n = self->anchor;
    for (int i = 0; n != nullptr && i < self->count; i++) {
        xqueue_node *prev = n->previous;
        free(n->buffer);
        free(n);
        n = prev;
    }
    self->read = self->write = self->anchor = nullptr;
    return 0;
}

/* Builds the ring node by node; a failed allocation frees what was built. */
int q_init(xqueue *self, int slot_size, int slot_count)
{
    if (slot_size <= 0 || slot_count <= 0)
        return -1;
    xqueue_node *first = nullptr, *last = nullptr;
    for (int i = 0; i < slot_count; i++) {
        xqueue_node *n = static_cast<xqueue_node *>(calloc(1, sizeof *n));
        void *buffer = n ? calloc(1, static_cast<size_t>(slot_size)) : nullptr;
        if (buffer == nullptr) {
            free(n);
            // Links the partial chain backward so q_final can reach it. If the third node of three
            // fails, nodes 0 and 1 exist, the anchor becomes node 1, count becomes 2, and q_final
            // frees node 1 and then node 0.
            if (first != nullptr) {
                first->previous = last;
                self->anchor = last;
                self->count = i;
                q_final(self);
                // Resets the count that q_final walked with, since no ring is left.
                self->count = 0;
            }
            return -1;
        }
        n->index = i;
        n->buffer = buffer;
        n->previous = last;
        if (last != nullptr)
            last->next = n;
        else
            first = n;
        last = n;
    }
    // The chain becomes a ring only here. The anchor stays on the last node, where q_final starts
    // its walk.
    last->next = first;
    first->previous = last;
    self->anchor = last;
    self->read = self->write = first;
    self->size = slot_size;
    self->count = slot_count;
    return 0;
}

// Note the codes: -1 means yes (full, or empty) and 0 means no.
int q_is_full(xqueue *self) { return full(self) ? -1 : 0; }
int q_is_empty(xqueue *self) { return empty(self) ? -1 : 0; }

// Stores the bytes but not the length, so the slot keeps whatever length an earlier put recorded.
// get_text works out the size from the text itself.
int q_put_text(xqueue *self, const void *data, int length)
{
    if (full(self) || length < 0 || length > self->size)
        return -1;
    memcpy(self->write->buffer, data, static_cast<size_t>(length));
    self->write = self->write->next;
    return 0;
}

/* Copies the slot's text without its terminator, at most the slot size. */
int q_get_text(xqueue *self, void *destination)
{
    if (empty(self))
        return -1;
    const char *text = static_cast<const char *>(self->read->buffer);
    // The copy stops at the first zero byte or after size bytes, whichever comes first. No
    // terminator is written to destination.
    memcpy(destination, text, strnlen(text, static_cast<size_t>(self->size)));
    self->read = self->read->next;
    return 0;
}

// Hands out the slot buffer itself rather than a copy; the caller reads it in place, then moves on
// with advance_read.
int q_read_slot(xqueue *self, void **buffer)
{
    *buffer = self->read->buffer;
    return 0;
}

// The caller fills this buffer in place, then publishes it with advance_write.
int q_write_slot(xqueue *self, void **buffer)
{
    *buffer = self->write->buffer;
    return 0;
}

/* Advancing never passes the other position, so the ring cannot hand out a
 * slot twice or overwrite one that was not read. */
int q_advance_read(xqueue *self)
{
    if (empty(self))
        return -1;
    self->read = self->read->next;
    return 0;
}

int q_advance_write(xqueue *self)
{
    if (full(self))
        return -1;
    self->write = self->write->next;
    return 0;
}

// Unlike put_text, this records the length, which get returns and discard uses to know how many
// bytes to clear.
int q_put(xqueue *self, const void *data, int length)
{
    if (full(self) || length < 0 || length > self->size)
        return -1;
    self->write->length = length;
    memcpy(self->write->buffer, data, static_cast<size_t>(length));
    self->write = self->write->next;
    return 0;
}

// destination points at the caller's buffer pointer, and the data goes into that buffer, which
// needs room for up to the slot size. The result is the byte count, not 0.
int q_get(xqueue *self, void **destination)
{
    if (empty(self))
        return -1;
    int length = self->read->length;
    memcpy(*destination, self->read->buffer, static_cast<size_t>(length));
    self->read = self->read->next;
    return length;
}

int q_discard(xqueue *self)
{
    if (empty(self))
        return -1;
    // Only the recorded length is zeroed; the rest of the slot keeps its bytes.
    memset(self->read->buffer, 0, static_cast<size_t>(self->read->length));
    self->read = self->read->next;
    return 0;
}

int q_set_id(xqueue *self, int v)
{
    self->id = v;
    return 0;
}
int q_set_user(xqueue *self, int v)
{
    self->user = v;
    return 0;
}
int q_get_id(xqueue *self) { return self->id; }
int q_get_user(xqueue *self) { return self->user; }
int q_slot_size(xqueue *self) { return self->size; }
int q_slot_count(xqueue *self) { return self->count; }

// Fills the xqueue ops table with this file's functions; new_xqueue passes this filler to x_new.
void fill_xqueue(xqueue_ops *o)
{
    o->init = q_init;
    o->final = q_final;
    o->is_full = q_is_full;
    o->is_empty = q_is_empty;
    o->put_text = q_put_text;
    o->get_text = q_get_text;
    o->read_slot = q_read_slot;
    o->write_slot = q_write_slot;
    o->advance_read = q_advance_read;
    o->advance_write = q_advance_write;
    o->put = q_put;
    o->get = q_get;
    o->discard = q_discard;
    o->set_id = q_set_id;
    o->set_user = q_set_user;
    o->get_id = q_get_id;
    o->get_user = q_get_user;
    o->slot_size = q_slot_size;
    o->slot_count = q_slot_count;
}

/* ---- the locked pack ---- */

/* utilbox's names in the order the pack resolves them */
#define XQP_UTILBOX(S) S(lock_init) S(lock_final) S(lock) S(unlock)

/* The queue at index, or null when the index is out of range or the queue
 * has no ring (never set up, or torn down). It looks at the anchor, which
 * only setup and teardown change, so it may run outside the queue's lock
 * while the other thread moves the positions. */
xqueue *ready(xqueuepack *self, int index)
{
    if (self->queues == nullptr || index < 0 || index >= self->count)
        return nullptr;
    xqueue *q = self->queues[index];
    // A queue that exists but has a null anchor counts as not ready, so calls on it return -1
    // instead of touching a missing ring.
    return q != nullptr && q->anchor != nullptr ? q : nullptr;
}

/* Runs one queue slot under that queue's lock and returns its result. */
template <typename F> int locked(xqueuepack *self, int index, F call)
{
    // Readiness is checked before the lock is taken, so a queue without a ring never has its lock
    // used.
    xqueue *q = ready(self, index);
    if (q == nullptr)
        return -1;
    self->ops->lock(&q->lock);
    // The lock covers this one call only. A read_slot followed by advance_read takes it twice, and
    // the slot is used between them without it.
    int rc = call(q);
    self->ops->unlock(&q->lock);
    return rc;
}

int p_teardown(xqueuepack *self, int index);

int p_final(xqueuepack *self)
{
    // count matches the array length from the moment it is allocated, so this loop also covers a
    // partial init.
    for (int i = 0; self->queues != nullptr && i < self->count; i++) {
        if (ready(self, i) != nullptr)
            p_teardown(self, i); /* a queue still set up would leak its ring */
        // Each queue object is deleted whether or not it had a ring.
        delete_xqueue(&self->queues[i]);
    }
    free(self->queues);
    self->queues = nullptr;
    self->count = 0;
    xqueuepack_ops *ops = self->ops;
    const x_slot slots[] = {XQP_UTILBOX(X_OPS_SLOT)};
    // Releases the same utilbox names that init bound, in the same order.
    x_unbind_utilbox(&self->utilbox, slots, X_COUNT(slots));
    return 0;
}

int p_init(xqueuepack *self, int queues)
{
    if (queues <= 0)
        return -1;
    xqueuepack_ops *ops = self->ops;
    const x_slot slots[] = {XQP_UTILBOX(X_OPS_SLOT)};
    // Binding comes first, so the lock calls are resolved before any queue can be set up. A failed
    // bind returns before anything is allocated.
    if (x_bind_utilbox(&self->utilbox, slots, X_COUNT(slots)) != 0)
        return -1;
    self->queues = static_cast<xqueue **>(calloc(static_cast<size_t>(queues), sizeof(xqueue *)));
    if (self->queues == nullptr) {
        p_final(self);
        return -1;
    }
    // count is set before the queues are made, so a failure part way lets p_final visit every
    // entry; entries not yet made are still null from calloc.
    self->count = queues;
    for (int i = 0; i < queues; i++) {
        if (new_xqueue(&self->queues[i]) != 0) {
            p_final(self);
            return -1;
        }
        // Each queue takes its own index as its id.
        self->queues[i]->ops->set_id(self->queues[i], i);
    }
    return 0;
}

int p_setup(xqueuepack *self, int index, int slot_size, int slot_count)
{
    // Refuses an index that already has a ring, so a second setup cannot replace a live ring or
    // re-initialise its lock.
    if (self->queues == nullptr || index < 0 || index >= self->count || ready(self, index) != nullptr)
        return -1;
    xqueue *q = self->queues[index];
    // The lock is made before the ring and destroyed again if the ring fails, so a ready queue
    // always has a live lock. Teardown undoes the two in reverse order.
    self->ops->lock_init(&q->lock);
    if (q->ops->init(q, slot_size, slot_count) != 0) {
        self->ops->lock_final(&q->lock);
        return -1;
    }
    return 0;
}

int p_teardown(xqueuepack *self, int index)
{
    xqueue *q = ready(self, index);
    if (q == nullptr)
        return -1;
    q->ops->final(q);
    self->ops->lock_final(&q->lock);
    return 0;
}

// Each data call goes through locked: a bad index or a queue without a ring gives -1, and
// otherwise the queue's own result comes back, such as get's byte count.
int p_put(xqueuepack *s, int i, const void *d, int n)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->put(q, d, n); });
}
int p_get(xqueuepack *s, int i, void **d)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->get(q, d); });
}
int p_read_slot(xqueuepack *s, int i, void **b)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->read_slot(q, b); });
}
int p_write_slot(xqueuepack *s, int i, void **b)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->write_slot(q, b); });
}
int p_advance_read(xqueuepack *s, int i)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->advance_read(q); });
}
int p_advance_write(xqueuepack *s, int i)
{
    return locked(s, i, [&](xqueue *q) { return q->ops->advance_write(q); });
}

// Read without the lock, since only setup and teardown change the size and count.
int p_slot_size(xqueuepack *self, int index)
{
    xqueue *q = ready(self, index);
    return q != nullptr ? q->ops->slot_size(q) : -1;
}

int p_slot_count(xqueuepack *self, int index)
{
    xqueue *q = ready(self, index);
    return q != nullptr ? q->ops->slot_count(q) : -1;
}

/* Not locked: for a moment when nobody else uses the queue. */
int p_drain(xqueuepack *self, int index)
{
    xqueue *q = ready(self, index);
    if (q == nullptr)
        return -1;
    // Makes at most count discards and stops at the first one that finds the queue empty. Each
    // discard zeroes the recorded bytes of the slot it drains.
    for (int i = 0; i < q->count && q->ops->discard(q) == 0; i++) {
    }
    return 0;
}

void fill_xqueuepack(xqueuepack_ops *o)
{
    o->init = p_init;
    o->final = p_final;
    o->setup = p_setup;
    o->teardown = p_teardown;
    o->put = p_put;
    o->get = p_get;
    o->read_slot = p_read_slot;
    o->write_slot = p_write_slot;
    o->advance_read = p_advance_read;
    o->advance_write = p_advance_write;
    o->slot_size = p_slot_size;
    o->slot_count = p_slot_count;
    o->drain = p_drain;
}

} // namespace

// Each pair creates or deletes an object through x_new or x_delete with the type's ops table; the
// creators also pass this file's filler.
extern "C" int new_xqueue(xqueue **out) { return x_new(out, &xqueue::ops, fill_xqueue); }
extern "C" int delete_xqueue(xqueue **p) { return x_delete(p, &xqueue::ops); }
extern "C" int new_xqueuepack(xqueuepack **out) { return x_new(out, &xqueuepack::ops, fill_xqueuepack); }
extern "C" int delete_xqueuepack(xqueuepack **p) { return x_delete(p, &xqueuepack::ops); }

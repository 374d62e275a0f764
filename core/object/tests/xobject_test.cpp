/*
 * Tests x_new, x_delete and utilbox binding on a small probe type whose table ends in two slots
 * kept for utilbox. Each test makes its own probe with new_xprobe, so it starts with a zeroed
 * instance and its own zeroed table. Binding tests fill those slots through the list slots_of
 * builds, then check that a refused bind leaves the handle and every slot null, while a per-name
 * bind leaves only the missing name empty.
 */
#include "xobject.h"

#include <gtest/gtest.h>

/* The allocation-failure test needs a failing calloc to return null under
 * the sanitizers too, instead of ending the process. */
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char *__tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

struct xprobe;
struct xprobe_ops {
    int (*get)(xprobe *self);
    int (*set)(xprobe *self, int v);
    /* reserved for utilbox, in binding order */
    int (*version)(char *out);
    int (*hex_to_digit)(const char *two);
};
// Four pointer-sized slots, so adding or dropping a slot without updating this count fails to
// compile.
static_assert(sizeof(xprobe_ops) == 4 * sizeof(void *), "slot count");

// value and utilbox start at zero only because x_new zero-fills the instance; the first test
// relies on both.
struct xprobe {
    int value;
    HMODULE utilbox;
    xprobe_ops *ops; /* after the data fields */
};

int probe_get(xprobe *self) { return self->value; }
int probe_set(xprobe *self, int v)
{
    self->value = v;
    return 0;
}
void fill_probe(xprobe_ops *ops)
{
    ops->get = probe_get;
    ops->set = probe_set;
}

// &xprobe::ops tells x_new which member receives the new table; fill_probe runs only once both
// allocations have succeeded.
int new_xprobe(xprobe **out) { return x_new(out, &xprobe::ops, fill_probe); }
int delete_xprobe(xprobe **p) { return x_delete(p, &xprobe::ops); }

const x_slot *slots_of(xprobe *p)
{
    // Static storage lets the returned pointer outlive the call. Each call overwrites both entries
    // with slots of p's table, so an earlier result then refers to the latest probe.
    static thread_local x_slot slots[2];
    slots[0] = X_SLOT(p->ops, version);
    slots[1] = X_SLOT(p->ops, hex_to_digit);
    return slots;
}

TEST(XObject, NewGivesZeroedInstanceWithItsOwnTable)
{
    xprobe *a = nullptr, *b = nullptr;
    ASSERT_EQ(new_xprobe(&a), 0);
    ASSERT_EQ(new_xprobe(&b), 0);
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(a->utilbox, nullptr);
    EXPECT_EQ(a->ops->version, nullptr) << "reserved slots start empty";
    EXPECT_NE(a->ops, b->ops);
    a->ops->get = nullptr; /* storing into one table leaves the other alone */
    EXPECT_EQ(b->ops->get, probe_get);
    b->ops->set(b, 5);
    EXPECT_EQ(b->ops->get(b), 5);
    EXPECT_EQ(delete_xprobe(&a), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(delete_xprobe(&b), 0);
    EXPECT_EQ(delete_xprobe(&b), 0) << "a null variable is left alone";
}

struct xhuge;
// The size alone makes the table's calloc fail, while the instance, one pointer, is still
// allocated.
struct xhuge_ops {
    /* no allocator hands this out: 64 TiB, or on a 32-bit system more than
     * a process can address */
    char room[sizeof(void *) == 8 ? uint64_t(1) << 46 : uint64_t(0x7FFF0000)];
};
struct xhuge {
    xhuge_ops *ops;
};
void fill_huge(xhuge_ops *) { ADD_FAILURE() << "fill must not run after a failed allocation"; }

TEST(XObject, TableAllocationFailureLeavesDeletableInstance)
{
    xhuge *h = nullptr;
    // The instance allocation succeeds and the table's fails, so x_new returns -1 yet hands back
    // the table-less instance.
    EXPECT_EQ(x_new(&h, &xhuge::ops, fill_huge), -1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->ops, nullptr);
    // x_delete skips the null table and frees only the instance.
    EXPECT_EQ(x_delete(&h, &xhuge::ops), 0);
    EXPECT_EQ(h, nullptr);
}

TEST(XObject, BindingFillsReservedSlotsAndUnbindClearsThem)
{
    xprobe *p = nullptr;
    ASSERT_EQ(new_xprobe(&p), 0);
    // x_bind_utilbox loads ./utilbox.dll from the current directory, so the test must run where
    // that library lies.
    ASSERT_EQ(x_bind_utilbox(&p->utilbox, slots_of(p), 2), 0);
    ASSERT_NE(p->utilbox, nullptr);
    ASSERT_NE(p->ops->version, nullptr);
    char text[8];
    p->ops->version(text);
    EXPECT_STREQ(text, "2.0");
    EXPECT_EQ(p->ops->hex_to_digit("7f"), 127);
    EXPECT_EQ(p->ops->get, probe_get) << "the object's own slots are untouched";
    x_unbind_utilbox(&p->utilbox, slots_of(p), 2);
    EXPECT_EQ(p->utilbox, nullptr);
    EXPECT_EQ(p->ops->version, nullptr);
    delete_xprobe(&p);
}

TEST(XObject, MissingNameOrLibraryRefusesAndLeavesNoSlot)
{
    xprobe *p = nullptr;
    ASSERT_EQ(new_xprobe(&p), 0);
    // The second entry names no real export, so the all-or-nothing bind fails and the first slot
    // must not stay filled either.
    const x_slot bad[] = {X_SLOT(p->ops, version), x_slot_of<hex_to_digit_fn>(&p->ops->hex_to_digit, "no_such_export")};
    EXPECT_EQ(x_bind_utilbox(&p->utilbox, bad, 2), -1);
    EXPECT_EQ(p->utilbox, nullptr);
    EXPECT_EQ(p->ops->version, nullptr);
    EXPECT_EQ(p->ops->hex_to_digit, nullptr);
    // A missing library is refused even in per-name mode.
    EXPECT_EQ(x_bind_library(&p->utilbox, "./nosuchlib.dll", slots_of(p), 2, X_BIND_EACH), -1);
    EXPECT_EQ(p->utilbox, nullptr);
    EXPECT_EQ(p->ops->version, nullptr);
    delete_xprobe(&p);
}

TEST(XObject, BindEachLeavesOnlyTheMissingNameNull)
{
    xprobe *p = nullptr;
    ASSERT_EQ(new_xprobe(&p), 0);
    const x_slot some[] = {X_SLOT(p->ops, version),
                           x_slot_of<hex_to_digit_fn>(&p->ops->hex_to_digit, "no_such_export")};
    // X_BIND_EACH returns 0 despite the missing name: the library stays loaded and the found slot
    // is filled.
    EXPECT_EQ(x_bind_library(&p->utilbox, "./utilbox.dll", some, 2, X_BIND_EACH), 0);
    EXPECT_NE(p->utilbox, nullptr);
    EXPECT_NE(p->ops->version, nullptr);
    EXPECT_EQ(p->ops->hex_to_digit, nullptr);
    x_unbind_library(&p->utilbox, some, 2);
    EXPECT_EQ(p->ops->version, nullptr);
    delete_xprobe(&p);
}

} // namespace

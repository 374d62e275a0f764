/* The object convention shared by conduit, sniffkit, panelkit and lampkit.
 *
 * Every type xfoo is a record holding a pointer to its own operations table
 * xfoo_ops, allocated with the instance. new_xfoo and delete_xfoo are the
 * only exports of a type: its library lists OBJ(xfoo) in its export list
 * (export_list.h), which declares them, and defines them with x_new and
 * x_delete:
 *
 *   static void fill_xfoo(xfoo_ops *ops) { ops->init = xfoo_init; ... }
 *   extern "C" int new_xfoo(xfoo **out) { return x_new(out, &xfoo::ops, fill_xfoo); }
 *   extern "C" int delete_xfoo(xfoo **p) { return x_delete(p, &xfoo::ops); }
 *
 * Objects that call utilbox bind it at run time with x_bind_utilbox into
 * slots of their own table that bear the exports' names (X_SLOT checks each
 * slot's type against utilbox's export list), and release it with
 * x_unbind_utilbox in their finalising slot. */
#ifndef XOBJECT_H
#define XOBJECT_H

#include "utilbox.h"
#include "xbind.h"

#include <stdlib.h>

/* Zero-filled instance, then its own zero-filled table, then the slots.
 * -1 when an allocation fails: *out is null when the instance failed, and
 * holds the table-less instance (for delete) when the table failed. */
template <typename T, typename Ops> int x_new(T **out, Ops *T::*table, void (*fill)(Ops *))
{
    *out = static_cast<T *>(calloc(1, sizeof(T)));
    if (*out == nullptr)
        return -1;
    Ops *ops = static_cast<Ops *>(calloc(1, sizeof(Ops)));
    if (ops == nullptr)
        return -1;
    (*out)->*table = ops;
    fill(ops);
    return 0;
}

/* Frees the table and the instance and clears the caller's variable. Nothing
 * the instance owns is released here; its finalising slot does that. A null
 * variable is left alone. */
template <typename T, typename Ops> int x_delete(T **p, Ops *T::*table)
{
    if (*p == nullptr)
        return 0;
    if ((*p)->*table != nullptr) {
        free((*p)->*table);
        (*p)->*table = nullptr;
    }
    free(*p);
    *p = nullptr;
    return 0;
}

/* Loads "./utilbox.dll" (relative to the current directory) and fills the
 * slots. A missing library or name is refused with -1, the library released
 * and every slot null, so the object fails here instead of calling through
 * a null slot later. */
/* One x_slot of the table `ops` in scope, for lists of utilbox names:
 *   #define PACK_UTILBOX(S) S(lock_init) S(lock)
 *   const x_slot slots[] = {PACK_UTILBOX(X_OPS_SLOT)}; */
#define X_OPS_SLOT(name) X_SLOT(ops, name),

inline int x_bind_utilbox(HMODULE *module, const x_slot *slots, int count)
{
    return x_bind_library(module, "./utilbox.dll", slots, count, X_BIND_ALL);
}

inline void x_unbind_utilbox(HMODULE *module, const x_slot *slots, int count)
{
    x_unbind_library(module, slots, count);
}

#endif

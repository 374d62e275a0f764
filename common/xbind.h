/* Binding a library's exports into slots, and the program's folder.
 *
 * Every loader of the system (the object convention, the host, fwinfo) binds
 * through x_bind_library. A slot is named once, as a token, and both its
 * address and the export name come from that token; X_SLOT checks at compile
 * time that the slot has the export's pointer type (name_fn from the
 * library's export list), so a slot can neither receive another function
 * nor one of another type. */
#ifndef XBIND_H
#define XBIND_H

#include "win32.h"

#include <string.h>

#include <type_traits>

/* The address of one function-pointer slot and the export that fills it. */
struct x_slot {
    void *slot;
    const char *name;
};

template <typename Fn> inline x_slot x_slot_of(Fn *slot, const char *name)
{
    static_assert(std::is_pointer<Fn>::value && std::is_function<typename std::remove_pointer<Fn>::type>::value,
                  "a slot holds a function pointer");
    static_assert(sizeof(Fn) == sizeof(FARPROC), "a slot is as wide as an export address");
    return {slot, name};
}

/* The slot obj->field, filled by the export name, which must have the type
 * name_fn; X_SLOT is the common case of a field named as its export. */
#define X_SLOT_AS(obj, field, name) x_slot_of<name##_fn>(&(obj)->field, #name)
#define X_SLOT(obj, name) X_SLOT_AS(obj, name, name)
#define X_COUNT(array) static_cast<int>(sizeof(array) / sizeof((array)[0]))

enum x_bind_rule {
    X_BIND_ALL, /* a missing name refuses the whole binding */
    X_BIND_EACH /* a missing name leaves its own slot null */
};

inline void x_clear_slots(const x_slot *list, int count)
{
    for (int i = 0; i < count; i++)
        memset(list[i].slot, 0, sizeof(FARPROC));
}

/* Loads library into *module and resolves every slot by its name. A missing
 * library is refused with -1, *module and every slot null. Under X_BIND_ALL
 * a missing name is refused the same way (the library is released again),
 * so an object fails at its binding instead of calling through null later;
 * under X_BIND_EACH only that slot stays null and the result is 0. */
inline int x_bind_library(HMODULE *module, const char *library, const x_slot *list, int count, x_bind_rule rule)
{
    *module = LoadLibraryA(library);
    for (int i = 0; *module != nullptr && i < count; i++) {
        FARPROC f = GetProcAddress(*module, list[i].name);
        memcpy(list[i].slot, &f, sizeof f);
        if (f == nullptr && rule == X_BIND_ALL) {
            FreeLibrary(*module);
            *module = nullptr;
        }
    }
    if (*module != nullptr)
        return 0;
    x_clear_slots(list, count);
    return -1;
}

/* Releases what x_bind_library loaded; the slots become null. */
inline void x_unbind_library(HMODULE *module, const x_slot *list, int count)
{
    x_clear_slots(list, count);
    if (*module != nullptr)
        FreeLibrary(*module);
    *module = nullptr;
}

/* Writes the folder of the running program into out (size bytes): its
 * path cut at the last separator ("\\", or this platform's "/") found
 * from the end down to the second character; a path without one is kept
 * whole. Returns the length, or -1 (out empty) when the path is unknown or
 * does not fit. */
inline int x_program_folder(char *out, DWORD size)
{
    DWORD n = GetModuleFileNameA(nullptr, out, size);
    if (n == 0 || n >= size) {
        out[0] = '\0';
        return -1;
    }
    for (int i = static_cast<int>(n) - 1; i >= 1; i--)
        if (out[i] == '\\' || out[i] == '/') {
            out[i] = '\0';
            return i;
        }
    return static_cast<int>(n);
}

#endif

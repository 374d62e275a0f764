/* Loading the host's libraries from the executable's folder and filling the
 * function table in its slot order. */
#include "internal.h"
#include "xbind.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

static_assert(sizeof(HostFunctionTable) == (5 + 8 + 63) * sizeof(void *), "pointer-sized slots, nothing else");
static_assert(offsetof(HostFunctionTable, get_trimstr) == 13 * sizeof(void *), "utilbox's slots follow the objects'");

namespace {

/* The slot t->name, filled by the export name whatever the slot's type. */
#define HOST_SLOT(name) x_slot_of(&t->name, #name),

/* Loads DIR\NAME into *module and binds what it has of slots; a library the
 * host needs (not an outside one) is named on standard error when missing. */
int load(HMODULE *module, const char *dir, const char *name, const x_slot *slots, int count, bool outside)
{
    char path[2 * MAX_PATH];
    snprintf(path, sizeof path, "%s\\%s", dir, name);
    if (x_bind_library(module, path, slots, count, X_BIND_EACH) == 0 || outside)
        return 0;
    fprintf(stderr, "hostrig: cannot load %s\n", path);
    return -1;
}

} // namespace

int host_load(HostFunctionTable *t)
{
    memset(t, 0, sizeof *t);
    char dir[MAX_PATH + 1] = "";
    x_program_folder(dir, sizeof dir);
    const x_slot utilbox[] = {HOST_UTILBOX_SLOTS(HOST_SLOT, HOST_SLOT)};
    const x_slot panelkit[] = {HOST_SLOT(new_xwidget) HOST_SLOT(delete_xwidget)};
    const x_slot picturekit[] = {HOST_SLOT(new_ximage) HOST_SLOT(delete_ximage)};
    const x_slot moviekit[] = {HOST_SLOT(new_xvideopack) HOST_SLOT(delete_xvideopack)};
    const x_slot lampkit[] = {HOST_SLOT(new_xled) HOST_SLOT(delete_xled)};
    static_assert(X_COUNT(utilbox) == 63, "63 utilbox slots");
    int status = 0;
    status |= load(&t->utilbox, dir, "utilbox.dll", utilbox, X_COUNT(utilbox), false);
    status |= load(&t->panelkit, dir, "panelkit.dll", panelkit, X_COUNT(panelkit), false);
    status |= load(&t->picturekit, dir, "picturekit.dll", picturekit, X_COUNT(picturekit), true);
    status |= load(&t->moviekit, dir, "moviekit.dll", moviekit, X_COUNT(moviekit), true);
    status |= load(&t->lampkit, dir, "lampkit.dll", lampkit, X_COUNT(lampkit), false);
    if (status != 0)
        host_unload(t);
    return status;
}

void host_unload(HostFunctionTable *t)
{
    for (HMODULE m : {t->utilbox, t->panelkit, t->picturekit, t->moviekit, t->lampkit})
        if (m != nullptr)
            FreeLibrary(m);
    memset(t, 0, sizeof *t);
}

extern "C" int OnInitFx(HostFunctionTable *table) { return host_load(table); }

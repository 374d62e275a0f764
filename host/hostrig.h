/* hostrig: the application host. An application calls hostrig once from its
 * entry with its callbacks; the host loads the user-interface libraries from
 * the executable's folder, hands every callback the table of their entry
 * points, creates the main window (or runs a modal dialog) and runs the
 * message loop. OnInitFx only fills a table. */
#ifndef HOSTRIG_H
#define HOSTRIG_H

#include "utilbox.h"
#include "win32.h"
#include "xbind.h"
#include "xled.h"
#include "xwidget.h"

#include <stdio.h>

/* Every callback takes five arguments, pointer-sized here because they carry
 * windows, pointers and message parameters; results are ignored. */
typedef int (*AppCallback)(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d, LONG_PTR e);

typedef struct AppCallbacks {
    AppCallback on_message;      /* (window, message, wParam, lParam, 0) */
    AppCallback on_pretranslate; /* (main window, MSG *, 0, 0, 0) */
    AppCallback on_init;         /* (app argument, table, 0, 0, dialog id) */
    AppCallback on_register;     /* (app argument, table, instance, 0, dialog id) */
    AppCallback on_create;       /* (app argument, table, instance, main window, dialog id) */
    AppCallback on_ready;        /* (app argument, table, instance, main window, dialog id) */
} AppCallbacks;

/* utilbox's slots of the table in table order: S(name) for an export of
 * utilbox, typed by its export list; N(name) for a name utilbox does not
 * export, which the host still looks up. */
// clang-format off
#define HOST_UTILBOX_SLOTS(S, N)                                                                               \
    S(get_trimstr) S(replace_str) S(get_lastindex) S(get_firstindex) S(str_to_uppercase) S(str_to_lowercase)  \
    S(truncate_str) S(get_ini_value) S(get_filename) S(get_fileext) S(get_filename_only) S(get_semaphore)      \
    S(set_semaphore) S(signal_post) S(signal_peek) S(get_thread_id) S(get_thread_status) S(thread_detach)      \
    S(thread_create) S(set_thread_priority) S(get_thread_priority) S(thread_destroy) S(thread_terminate)       \
    S(thread_exit) S(set_event) S(wait_event) S(create_event) S(destroy_event) S(lock_init) S(lock_final)      \
    S(lock) S(unlock) S(system_time) S(microsleep) S(msleep) S(timer_start) S(timer_stop) S(timer_elapsed)    \
    S(get_curr_time) S(log_printf) S(display_buffer) S(fprint_buffer) S(dump_buffer) S(hex_to_digit)          \
    S(ascii_to_hex) S(ascii_to_unicode) S(unicode_to_ascii) S(version) S(get_os_version) S(get_prefix)        \
    S(reg_open) S(reg_close) S(reg_write) S(reg_read) S(reg_delete) N(get_version) S(get_file_size)           \
    S(on_sys_center) S(on_wnd_center) S(on_center) S(on_full_screen) S(get_hostip) N(request_result)
// clang-format on

#define HOST_TYPED_SLOT(name) name##_fn name;
#define HOST_UNTYPED_SLOT(name) FARPROC name;

/* Filled by the host: every slot holds the export of its name, or null when
 * the library or the name is missing (picturekit and moviekit are outside
 * components; utilbox exports neither get_version nor request_result). */
typedef struct HostFunctionTable {
    HMODULE utilbox, panelkit, picturekit, moviekit, lampkit;
    new_xwidget_fn new_xwidget;
    delete_xwidget_fn delete_xwidget;
    FARPROC new_ximage, delete_ximage;
    new_xled_fn new_xled;
    delete_xled_fn delete_xled;
    FARPROC new_xvideopack, delete_xvideopack;
    HOST_UTILBOX_SLOTS(HOST_TYPED_SLOT, HOST_UNTYPED_SLOT)
} HostFunctionTable;

/* Quit code the host posts when its window closes. */
#define HOSTRIG_QUIT_CODE 18

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
#define HOSTRIG_EXPORTS(FN)                                                                                    \
    /* Returns 0 when the main window's loop has ended; in dialog mode (dialog  \
     * id not 0) the result of DialogBoxParamA. -1, with what is missing on    \
     * standard error, when utilbox, panelkit or lampkit cannot be loaded. */  \
    FN(int, hostrig, (HINSTANCE instance, void *app_arg, int dialog_id, const AppCallbacks *callbacks))         \
    /* Loads the five libraries and fills the table; 0, or -1 (and standard    \
     * error says why) when utilbox, panelkit or lampkit is missing. */        \
    FN(int, OnInitFx, (HostFunctionTable * table))
// clang-format on

extern "C" {
HOSTRIG_EXPORTS(X_DECLARE_FN)
}

/* A program's entry: loads "hostrig.dll" and runs hostrig in main-window
 * mode with the program's record and callbacks. hostrig's result, or -1
 * (said on standard error, under the program's name) when the host or its
 * export is missing. */
inline int hostrig_run(void *app_arg, const AppCallbacks *callbacks, const char *program)
{
    struct {
        hostrig_fn entry;
    } host;
    const x_slot exports[] = {X_SLOT_AS(&host, entry, hostrig)};
    HMODULE lib;
    if (x_bind_library(&lib, "hostrig.dll", exports, X_COUNT(exports), X_BIND_ALL) != 0) {
        fprintf(stderr, "%s: hostrig.dll or its export hostrig is missing\n", program);
        return -1;
    }
    return host.entry(GetModuleHandleA(nullptr), app_arg, 0, callbacks);
}

#endif

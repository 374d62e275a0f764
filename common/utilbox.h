/* utilbox: the utility library's exports. Other libraries load it at run
 * time ("./utilbox.dll") and resolve these names; each FN line below is the
 * prototype, the pointer type name_fn they bind with, and a line of the
 * library's export list (see export_list.h). */
#ifndef UTILBOX_H
#define UTILBOX_H

#include "export_list.h"
#include "win32.h"

#include <stdint.h>
#include <wchar.h>

// A thread entry point with the __stdcall calling convention and an unsigned return, the shape
// _beginthreadex expects. worker_routine in the thread tests is written to this type and ends with
// _endthreadex.
typedef unsigned(__stdcall *thread_routine)(void *arg);

/* one export a line, as cmake/exports.cmake reads them */
// clang-format off
#define UTILBOX_EXPORTS(FN)                                                                                    \
    /* ---- threads, signals, acknowledgement flags ---- */                                                   \
    FN(int, thread_create, (thread_routine start, void *arg, unsigned *tid))                                   \
    FN(int, thread_destroy, (unsigned msg, unsigned tid))                                                      \
    FN(int, thread_terminate, (HANDLE thread))                                                                 \
    FN(void, thread_exit, (unsigned msg, unsigned tid))                                                        \
    FN(int, thread_detach, (unsigned tid))                                                                     \
    FN(unsigned, get_thread_id, (void))                                                                        \
    FN(int, set_thread_priority, (HANDLE thread, int priority))                                                \
    FN(int, get_thread_priority, (HANDLE thread))                                                              \
    FN(int, signal_post, (unsigned tid, unsigned msg, int lparam))                                             \
    FN(int, signal_peek, (int tries, unsigned msg, int *lparam))                                               \
    FN(int, get_thread_status, (int tries, unsigned msg, int *lparam))                                         \
    FN(int, get_semaphore, (int tries, unsigned char *flag))                                                   \
    FN(int, set_semaphore, (unsigned char *flag))                                                              \
    /* ---- events, locks, sleeping ---- */                                                                   \
    FN(int, create_event, (HANDLE * event))                                                                    \
    FN(int, destroy_event, (HANDLE * event))                                                                   \
    FN(int, set_event, (HANDLE * event))                                                                       \
    FN(int, wait_event, (HANDLE * event, unsigned ms))                                                         \
    FN(int, lock_init, (CRITICAL_SECTION * cs))                                                                \
    FN(int, lock_final, (CRITICAL_SECTION * cs))                                                               \
    FN(int, lock, (CRITICAL_SECTION * cs))                                                                     \
    FN(int, unlock, (CRITICAL_SECTION * cs))                                                                   \
    FN(int, msleep, (unsigned ms))                                                                             \
    /* ---- time, timers, logging, buffer dumps ---- */                                                       \
    FN(int64_t, system_time, (int64_t * t))                                                                    \
    FN(int, microsleep, (unsigned us))                                                                         \
    FN(int64_t, timer_start, (void))                                                                           \
    FN(int64_t, timer_stop, (void))                                                                            \
    FN(double, timer_elapsed, (int64_t start, int64_t stop))                                                   \
    FN(char *, get_curr_time,                                                                                  \
       (const char *date_sep, const char *mid_sep, const char *time_sep, int *year, int *month, int *day,      \
        int *hour, int *minute, int *second))                                                                  \
    FN(int, log_printf, (const char *fmt, ...))                                                                \
    FN(int, display_buffer, (const char *title, const void *data, int len))                                    \
    FN(int, fprint_buffer, (const char *title, const void *data, int len, char *out))                          \
    FN(int, dump_buffer, (const char *title, const void *data, int len, const char *path))                     \
    FN(int, version, (char *out))                                                                              \
    /* ---- strings, INI values, file names ---- */                                                           \
    FN(int, get_trimstr, (const char *src, char start, char end, char *out))                                   \
    FN(int, replace_str, (char *text, char find, char replace))                                                \
    FN(int, get_lastindex, (const char *text, char c))                                                         \
    FN(int, get_firstindex, (const char *text, char c))                                                        \
    FN(int, truncate_str, (char *text, int index))                                                             \
    FN(int, str_to_uppercase, (char *text))                                                                    \
    FN(int, str_to_lowercase, (char *text))                                                                    \
    FN(int, get_ini_value,                                                                                     \
       (const char *path, const char *section, const char *key, char strip, char delim, char *out))            \
    FN(int, get_filename, (const char *path, char *out))                                                       \
    FN(int, get_fileext, (const char *path, char *out))                                                        \
    FN(char *, get_filename_only, (const char *path, char *out))                                               \
    FN(long, get_file_size, (const char *path))                                                                \
    FN(int, hex_to_digit, (const char *two))                                                                   \
    FN(int, ascii_to_hex, (char c))                                                                            \
    FN(int, ascii_to_unicode, (wchar_t * out, const char *text, int max))                                      \
    FN(int, unicode_to_ascii, (char *out, const wchar_t *text, int max))                                       \
    /* ---- system, registry, host address ---- */                                                            \
    FN(int, get_os_version, (char *out))                                                                       \
    FN(int, get_prefix, (char *out))                                                                           \
    FN(HKEY, reg_open, (HKEY root, const char *subkey))                                                        \
    FN(int, reg_close, (HKEY key))                                                                             \
    FN(int, reg_write,                                                                                         \
       (HKEY root, const char *subkey, const char *name, const void *data, unsigned type, unsigned size))      \
    FN(int, reg_read, (HKEY root, const char *subkey, const char *name, void *data, unsigned *type,           \
                       unsigned *size))                                                                        \
    FN(int, reg_delete, (HKEY root, const char *subkey, const char *name))                                     \
    FN(int, get_hostip, (const char *host, char *out))                                                         \
    /* ---- window placement ---- */                                                                          \
    FN(int, on_sys_center, (HWND hwnd))                                                                        \
    FN(int, on_wnd_center, (HWND parent, HWND hwnd))                                                           \
    FN(int, on_center, (HWND parent, HWND hwnd))                                                               \
    FN(int, on_full_screen, (HWND hwnd))
// clang-format on

#ifdef __cplusplus
extern "C" {
#endif

// Each of the 61 FN lines is expanded through X_DECLARE_FN inside extern "C", so the names stay
// unmangled and GetProcAddress finds them by their plain names. log_printf is then declared a
// second time with a printf format attribute, so the compiler checks the arguments at every call.
UTILBOX_EXPORTS(X_DECLARE_FN)

int log_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif

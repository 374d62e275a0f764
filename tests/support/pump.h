/* A window thread's message pump for tests and benchmarks: a window class of
 * their own, messages handled for a while or until a condition holds. */
#ifndef TESTS_PUMP_H
#define TESTS_PUMP_H

#include "win32.h"

/* Registers a window class of the test (again in every test is harmless:
 * the first registration stays). */
inline void register_class(const char *name, WNDPROC proc, HBRUSH background = nullptr)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

/* Handles this thread's messages for ms milliseconds (also when handling
 * one posts the next, as a repeating action does). */
inline void pump_for(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    do {
        MSG m;
        while (static_cast<int>(end - GetTickCount()) > 0 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(1);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

/* Handles this thread's messages until done() holds (true) or ms have
 * passed (false, after one last look). */
template <typename Done> bool pump_until(Done done, DWORD ms = 10000)
{
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<int>(end - GetTickCount()) <= 0)
            return done();
        pump_for(1);
    }
    return true;
}

#endif

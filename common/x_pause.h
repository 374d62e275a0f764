/* A pause for a thread that may own windows: it still serves what other
 * threads send to them. Windows delivers a sent message only while its
 * receiver is in a message call, so an owner that slept while stopping a
 * worker would leave that worker blocked in SendMessageA, and the stop
 * would wait out its time-out. Posted messages stay queued. */
#ifndef X_PAUSE_H
#define X_PAUSE_H

#include "win32.h"

inline void x_pause(DWORD ms)
{
    const DWORD start = GetTickCount();
    for (DWORD spent = 0; spent < ms; spent = GetTickCount() - start) {
        const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_SENDMESSAGE);
        if (woke == WAIT_FAILED) /* a thread that can have no queue still pauses */
            Sleep(ms - spent);
        if (woke != WAIT_OBJECT_0)
            return;
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE); /* delivers what was sent */
    }
}

#endif

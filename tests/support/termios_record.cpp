/*
 * Replaces tcsetattr: keeps each call's control flags where a settings struct is given, then
 * forwards the call unchanged.
 */
#include "termios_record.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<tcflag_t> last{0};
}

tcflag_t last_cflag_set() { return last.load(); }
void forget_cflag_set() { last.store(0); }

extern "C" __attribute__((visibility("default"))) int tcsetattr(int fd, int actions, const struct termios *t)
{
    using real_fn = int (*)(int, int, const struct termios *);
    // Looked up once: the next tcsetattr in the lookup order.
    static const real_fn real = reinterpret_cast<real_fn>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (t != nullptr)
        last.store(t->c_cflag);
    return real(fd, actions, t);
}

/* Typed shared-memory reads and writes with any type, count and index on a
 * small block: a refused access touches nothing (ASan sees every byte), and
 * an accepted one stays inside the block. */
#include "fuzz_input.h"
#include "xshm.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
int as_int(FuzzInput &in)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = v << 8 | in.byte();
    return static_cast<int>(v);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static xshmpack *p = [] {
        xshmpack *made = nullptr;
        new_xshmpack(&made);
        if (made->ops->open(made, 810000 + getpid() % 100000, 16, 'N') != 0) /* 64 bytes */
            abort();
        return made;
    }();
    FuzzInput in(data, size);
    while (!in.empty()) {
        const unsigned char type = in.byte();
        const bool writing = in.byte() & 1;
        const int count = as_int(in), index = as_int(in);
        std::string text = in.piece(80);
        std::vector<char> buffer(256, '\0');
        memcpy(buffer.data(), text.data(), text.size());
        /* the buffer holds 256 bytes: larger byte counts are left to the
         * checks (they must refuse, or the access is beyond the buffer) */
        const long long bytes = type == 'W' || type == 'w'                                 ? 2LL * count
                                : type == 'I' || type == 'i' || type == 'N' || type == 'n' ? 4LL * count
                                : type == 'b'                                              ? count / 8 + 1
                                                                                           : count;
        if (bytes > 256)
            continue;
        if (writing)
            p->ops->write(p, buffer.data(), count, index, type);
        else
            p->ops->read(p, buffer.data(), count, index, type);
    }
    return 0;
}

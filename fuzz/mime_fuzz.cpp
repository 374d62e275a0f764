/* The MIME reader fed any stream in pieces whose sizes come from the input:
 * it never writes past the gathering buffer, and the bytes its scans look at
 * stay linear in the bytes fed (a quadratic path is a finding). */
#include "fuzz_input.h"
#include "xmime.h"

#include <stdlib.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<char> gather(XMIME_GATHER);
    xmime *m = nullptr;
    if (new_xmime(&m) != 0 || m->ops->init(m) != 0)
        abort();
    FuzzInput in(data, size);
    long long fed = 0;
    char type[XMIME_TEXT];
    while (!in.empty()) {
        const std::string chunk = in.piece();
        fed += static_cast<long long>(chunk.size());
        m->ops->get_contents(m, chunk.data(), static_cast<int>(chunk.size()), gather.data(), type);
    }
    for (int i = 0; i < 4; i++) /* the headers a large piece brought along */
        m->ops->get_contents(m, "", 0, gather.data(), type);
    if (m->work > 8 * fed + 1024)
        abort(); /* more than linear */
    m->ops->final(m);
    delete_xmime(&m);
    return 0;
}

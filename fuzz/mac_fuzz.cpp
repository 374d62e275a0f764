/* MAC texts and MAC files to the capture pack's open: the text as typed, and
 * the input as the first line of a file named instead. The harness gives up
 * root first, so no adapter is opened: what is fuzzed is the reading of the
 * texts, not libpcap. */
#include "fuzz_input.h"
#include "xpcap.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static xpcappack *p = [] {
        LoadLibraryA("./utilbox.dll"); /* held: init's load and destroy's release keep it mapped */
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) /* nobody */
            abort();
        xpcappack *made = nullptr;
        if (new_xpcappack(&made) != 0 || made->ops->init(made) != 0)
            abort();
        return made;
    }();
    static const std::string path = "/tmp/mac_fuzz." + std::to_string(getpid());
    const std::string text(reinterpret_cast<const char *>(data), size);
    p->ops->open(p, text.c_str());
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    p->ops->open(p, path.c_str());
    p->ops->close(p);
    return 0;
}

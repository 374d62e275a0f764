/* The socket pack's configuration: any keys and values, then open, which
 * converts them, and destroy. Nothing is started. */
#include "fuzz_input.h"
#include "xsocketpack.h"

#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const keys[] = {"SYSTEM_DESC",        "IP",           "PORT",        "LISTEN",
                                       "PROTO_TYPE",         "SYSTEM_TYPE",  "CAST_TYPE",   "REMOTE",
                                       "REMOTE_IP",          "REMOTE_PORT",  "BUCKET_SIZE", "BUCKET_COUNT",
                                       "CONNECTION_TIMEOUT", "CONSOLE_PRINT"};
    /* open loads utilbox and destroy lets it go: held here, it stays mapped,
     * as libFuzzer's coverage of an unloaded library would be gone */
    static HMODULE utilbox = LoadLibraryA("./utilbox.dll");
    (void)utilbox;
    xsocketpack *p = nullptr;
    if (new_xsocketpack(&p) != 0)
        abort();
    FuzzInput in(data, size);
    while (!in.empty()) {
        const uint8_t k = in.byte();
        const std::string value = in.piece(64);
        const std::string key = k < 200 ? keys[k % (sizeof keys / sizeof keys[0])] : in.piece(24);
        p->ops->set_config(p, key.c_str(), value.c_str());
    }
    if (p->bucket_size > 65536)
        p->ops->set_config(p, "BUCKET_SIZE", "1500"); /* a large buffer is valid, but slow to fuzz */
    p->ops->open(p);
    p->ops->destroy(p);
    delete_xsocketpack(&p);
    return 0;
}

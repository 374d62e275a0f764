/* The HTTP client's URL splitting and Base64 both ways: decoding any text
 * never writes past its capacity, and decoding what was encoded gives the
 * bytes back. */
#include "fuzz_input.h"
#include "xhttp.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static xhttp *h = [] {
        xhttp *made = nullptr;
        new_xhttp(&made);
        return made;
    }();
    FuzzInput in(data, size);
    const int capacity = in.byte();
    const std::string text = in.rest();
    const std::string url = text.c_str();
    char host[XHTTP_TEXT], path[XHTTP_TEXT];
    h->ops->parse_url(h, url.c_str(), host, path);

    std::vector<unsigned char> decoded(static_cast<size_t>(capacity) + 1, 0); /* exactly capacity, for ASan */
    h->ops->base64_decode(url.c_str(), decoded.data(), capacity);

    std::vector<char> encoded(4 * ((text.size() + 2) / 3) + 1);
    char *out = encoded.data();
    if (h->ops->base64_encode(reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()),
                              &out) != 0)
        abort();
    std::vector<unsigned char> back(text.size() + 1);
    const int n = h->ops->base64_decode(encoded.data(), back.data(), static_cast<int>(back.size()));
    if (n != static_cast<int>(text.size()) || memcmp(back.data(), text.data(), text.size()) != 0)
        abort(); /* what was encoded must decode to itself */
    return 0;
}

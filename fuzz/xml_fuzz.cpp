/* The XML scanner and its helpers on any text: every copy stays inside its
 * buffer and the walk ends. */
#include "fuzz_input.h"
#include "xxml.h"

#include <stdlib.h>

#include <string>

namespace {
void *seen(char *, void *) { return nullptr; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static xxml *x = [] {
        xxml *made = nullptr;
        new_xxml(&made);
        made->ops->init(made);
        for (int i = 0; i < 5; i++)
            made->ops->set_callback(made, i, seen, nullptr);
        return made;
    }();
    FuzzInput in(data, size);
    const std::string name = in.piece(32);
    const std::string text = in.rest();
    const char *t = text.c_str();
    x->ops->parse(x, t);
    char out[XXML_ITEM];
    x->ops->get_attr(x, t, name.c_str(), out);
    x->ops->get_data(x, t, out);
    x->ops->get_tag_id(x, t, out);
    int counter = 0;
    x->ops->get_tag(x, t, out, &counter);
    return 0;
}

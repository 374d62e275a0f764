#include "utilbox.h"

#include <gtest/gtest.h>

namespace {

/* Every listed export resolves by name through the loader, as the other
 * libraries and the host bind them. */
TEST(Binding, EveryExportResolvesByName)
{
#define NAME_OF(result, name, params) #name,
    const char *const names[] = {UTILBOX_EXPORTS(NAME_OF)};
    HMODULE h = LoadLibraryA("./utilbox.dll");
    ASSERT_NE(h, nullptr);
    int n = 0;
    for (const char *name : names) {
        EXPECT_NE(GetProcAddress(h, name), nullptr) << name;
        n++;
    }
    EXPECT_EQ(n, 61);
    EXPECT_EQ(GetProcAddress(h, "get_version"), nullptr);
    EXPECT_EQ(GetProcAddress(h, "request_result"), nullptr);
    FreeLibrary(h);
}

} // namespace

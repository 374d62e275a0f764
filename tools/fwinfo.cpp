/* fwinfo: prints the framework's version text and the OS text, both taken
 * from utilbox loaded by name from the program's own directory. */
#include "utilbox.h"
#include "xbind.h"

#include <stdio.h>

namespace {

struct Texts {
    version_fn version;
    get_os_version_fn get_os_version;
};

} // namespace

int main()
{
    char dir[MAX_PATH + 1];
    if (x_program_folder(dir, sizeof dir) < 0) {
        fprintf(stderr, "fwinfo: cannot tell the program's directory\n");
        return 1;
    }
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%s\\utilbox.dll", dir);
    Texts t;
    const x_slot slots[] = {X_SLOT(&t, version), X_SLOT(&t, get_os_version)};
    HMODULE lib;
    if (x_bind_library(&lib, path, slots, X_COUNT(slots), X_BIND_ALL) != 0) {
        fprintf(stderr, "fwinfo: %s is missing, or lacks version or get_os_version\n", path);
        return 1;
    }
    char ver[16] = "", os[256] = "";
    t.version(ver);
    t.get_os_version(os);
    printf("framework %s\n%s\n", ver, os);
    x_unbind_library(&lib, slots, X_COUNT(slots));
    return 0;
}

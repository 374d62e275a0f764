/* The registry as a directory tree: a key is a directory "k_NAME", a value a
 * file "v_NAME" holding a 4-byte type and the data. Names are lower-cased
 * and every byte outside [a-z0-9_-] is written as %XX, so names can neither
 * escape the tree nor collide with the temporary files (".tmp-*"). */
#include "internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {

// An open key is only its directory path; no descriptor stays open, so a key whose directory is
// removed later is noticed only when a call touches the path.
struct Key : plat::KObject {
    std::string dir;
};

// Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
// It orders only this process's writers; RegQueryValueExA takes no lock and relies on rename
// replacing a value file whole.
std::mutex &registry_lock() /* serialises this process's writers */
{
    static std::mutex *m = new std::mutex;
    return *m;
}

// Read again on each call, in this order: TRAFVIEW_REGISTRY_DIR as it stands, then XDG_CONFIG_HOME
// plus "/trafview/registry", then HOME plus "/.config/trafview/registry". An empty variable counts
// as unset. With HOME=/home/u and neither of the others set, the result is
// "/home/u/.config/trafview/registry"; without HOME it starts at "/tmp".
std::string base_dir()
{
    const char *env = getenv("TRAFVIEW_REGISTRY_DIR");
    if (env != nullptr && env[0] != '\0')
        return env;
    env = getenv("XDG_CONFIG_HOME");
    if (env != nullptr && env[0] != '\0')
        return std::string(env) + "/trafview/registry";
    env = getenv("HOME");
    return std::string(env != nullptr && env[0] != '\0' ? env : "/tmp") + "/.config/trafview/registry";
}

// Lower-cases ASCII letters and writes every other byte outside [a-z0-9_-] as %XX. "Run Once"
// becomes "run%20once" and "a.b" becomes "a%2Eb". '%' itself becomes %25, so two different
// lower-cased names never share a file, while "Foo" and "FOO" do. A null byte ends the name, and
// an empty name gives an empty string.
std::string encode(const char *name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++) {
        // Only 'A' to 'Z' are folded, by adding 32. Bytes above 127 keep their value and are
        // escaped, so 0xC3 becomes %C3.
        unsigned char c = static_cast<unsigned char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble is written first, then the low nibble: 0x2E gives '2' then 'E'.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/* Directory of a root key or an open key; false for anything else. */
bool key_dir(HKEY key, std::string *dir)
{
    static const char *const roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    // The four values from 0x80000000 up index the roots table by their offset. For example,
    // 0x80000001 gives base_dir() + "/HKEY_CURRENT_USER". These handles are never in the handle
    // table.
    if (v >= 0x80000000u && v <= 0x80000003u) {
        *dir = base_dir() + "/" + roots[v - 0x80000000u];
        return true;
    }
    // Any other value is looked up as an open Key handle; when that lookup yields nothing the
    // handle is refused.
    auto k = plat::handle_get_as<Key>(key);
    if (!k)
        return false;
    *dir = k->dir;
    return true;
}

/* The directory of a subkey path ("A\\B\\C") below dir; empty parts are skipped. */
std::string subkey_path(const std::string &dir, const char *subkey)
{
    // Each backslash-separated part becomes "/k_" plus its encoding. A dir of
    // "/r/HKEY_CURRENT_USER" with "Software\App" gives "/r/HKEY_CURRENT_USER/k_software/k_app".
    // Doubled, leading or trailing backslashes add nothing, and a null or empty subkey returns dir
    // itself. A '/' or ".." inside a part is escaped, so a part never adds or removes a level.
    std::string cur = dir, part;
    for (const char *p = subkey ? subkey : "";; p++) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty())
                cur += "/k_" + encode(part.c_str());
            part.clear();
            if (*p == '\0')
                return cur;
        } else {
            part += *p;
        }
    }
}

/* The directory a (key, subkey) pair names, or an error code. */
LONG target_of(HKEY key, LPCSTR subkey, PHKEY result, std::string *target)
{
    std::string dir;
    // A null result is refused before the key is looked at, so both callers may write *result
    // without checking it.
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (!key_dir(key, &dir))
        return ERROR_INVALID_HANDLE;
    *target = subkey_path(dir, subkey);
    return ERROR_SUCCESS;
}

bool is_dir(const std::string &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_dirs(const std::string &path)
{
    if (is_dir(path))
        return true;
    size_t slash = path.rfind('/');
    // Creates the missing parents first, as mkdir -p does. Recursion stops at the first existing
    // level, or at the root when slash is 0.
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash)))
        return false;
    // EEXIST counts as success when another process made the directory between the is_dir check
    // and mkdir. On any other failure errno stays set for RegCreateKeyExA to map.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

void sync_dir(const std::string &path)
{
    // Syncing the directory itself makes a new entry or a rename inside it persist. Any failure
    // here is ignored.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

HKEY new_key(const std::string &dir)
{
    auto k = std::make_shared<Key>();
    k->dir = dir;
    // Every open makes a new handle, even for a directory that is already open, so each must be
    // closed on its own.
    return reinterpret_cast<HKEY>(plat::handle_insert(k));
}

bool write_all(int fd, const void *data, size_t len)
{
    const char *p = static_cast<const char *>(data);
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        // An interrupted write is retried. A short write continues from where it stopped.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 counts as a failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

extern "C" LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD options, REGSAM sam, PHKEY result)
{
    (void)options;
    (void)sam;
    std::string target;
    LONG rc = target_of(key, subkey, result, &target);
    if (rc != ERROR_SUCCESS)
        return rc;
    // No lock is taken here: opening only checks that the directory exists. A null or empty subkey
    // opens a second handle to key itself.
    if (!is_dir(target))
        return ERROR_FILE_NOT_FOUND;
    *result = new_key(target);
    return ERROR_SUCCESS;
}

extern "C" LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD reserved, LPSTR cls, DWORD options, REGSAM sam,
                                LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)cls;
    (void)options;
    (void)sam;
    (void)sa;
    std::string target;
    LONG rc = target_of(key, subkey, result, &target);
    if (rc != ERROR_SUCCESS)
        return rc;
    plat::NoCancel nc;
    // With the lock held, the existence check and the creation cannot interleave with another
    // thread of this process, so the disposition is exact for this process.
    std::lock_guard<std::mutex> g(registry_lock());
    bool existed = is_dir(target);
    if (!existed) {
        if (!make_dirs(target))
            return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
        size_t slash = target.rfind('/');
        // Only the parent of the deepest directory is synced, which records the newest entry.
        sync_dir(target.substr(0, slash));
    }
    if (disposition != nullptr)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = new_key(target);
    return ERROR_SUCCESS;
}

extern "C" LONG RegCloseKey(HKEY key)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    // Root handles are not in the handle table; closing one succeeds and does nothing.
    if (v >= 0x80000000u && v <= 0x80000003u)
        return ERROR_SUCCESS;
    // A handle of another kind is refused, not closed, so RegCloseKey cannot close a handle that
    // is not a key.
    if (!plat::handle_get_as<Key>(key) || !plat::handle_close(key))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

extern "C" LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size)
{
    (void)reserved;
    std::string dir;
    if (!key_dir(key, &dir))
        return ERROR_INVALID_HANDLE;
    if (data == nullptr && size != 0)
        return ERROR_INVALID_PARAMETER;
    // A null name is written as the empty name, i.e. the file "v_".
    std::string path = dir + "/v_" + encode(name ? name : "");
    plat::NoCancel nc;
    std::lock_guard<std::mutex> g(registry_lock());
    // The check is repeated under the lock because the key's directory may have been removed after
    // the handle was opened.
    if (!is_dir(dir))
        return ERROR_FILE_NOT_FOUND; /* the key was deleted meanwhile */
    char tmpname[64];
    // The name holds the process and thread ids, so writers of different processes never share a
    // temporary file. It starts with "." and lacks the "v_" prefix, which no encoded name can
    // produce.
    snprintf(tmpname, sizeof tmpname, "/.tmp-%u-%u", GetCurrentProcessId(), GetCurrentThreadId());
    std::string tmp = dir + tmpname;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ERROR_ACCESS_DENIED;
    // The type is stored little-endian whatever the host order: type 4 is stored as 04 00 00 00.
    BYTE head[4] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), static_cast<BYTE>(type >> 16),
                    static_cast<BYTE>(type >> 24)};
    // Data reaches the disk before the rename, so after a crash the value file holds either the
    // old contents or the new ones.
    bool ok = write_all(fd, head, 4) && write_all(fd, data, size) && fsync(fd) == 0;
    // A failing close also fails the write, because delayed write errors can surface there.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return ERROR_WRITE_FAULT;
    }
    // The directory sync makes the rename itself persist.
    sync_dir(dir);
    return ERROR_SUCCESS;
}

extern "C" LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    (void)reserved;
    std::string dir;
    if (!key_dir(key, &dir))
        return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string path = dir + "/v_" + encode(name ? name : "");
    plat::NoCancel nc;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ERROR_FILE_NOT_FOUND;
    std::vector<BYTE> content;
    BYTE buf[4096];
    ssize_t n;
    // The loop goes on after an interrupted read and ends at end of file (n == 0) or at any other
    // error, which leaves n < 0.
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            content.insert(content.end(), buf, buf + n);
    close(fd);
    // A file shorter than its 4-byte type header is reported as a read fault.
    if (n < 0 || content.size() < 4)
        return ERROR_READ_FAULT;
    DWORD len = static_cast<DWORD>(content.size() - 4);
    if (type != nullptr)
        *type = content[0] | content[1] << 8 | content[2] << 16 | static_cast<DWORD>(content[3]) << 24;
    // With data null only the length is reported, and size may be null too. A 10-byte file reports
    // 6.
    if (data == nullptr) {
        if (size != nullptr)
            *size = len;
        return ERROR_SUCCESS;
    }
    // When the buffer is too small, *size is set to the length needed and data is left untouched.
    // For a 10-byte file and *size 4, the call returns ERROR_MORE_DATA with *size set to 6.
    if (*size < len) {
        *size = len;
        return ERROR_MORE_DATA;
    }
    memcpy(data, content.data() + 4, len);
    *size = len;
    return ERROR_SUCCESS;
}

extern "C" LONG RegDeleteValueA(HKEY key, LPCSTR name)
{
    std::string dir;
    if (!key_dir(key, &dir))
        return ERROR_INVALID_HANDLE;
    plat::NoCancel nc;
    std::lock_guard<std::mutex> g(registry_lock());
    // Every unlink failure, including access refused, is reported as a missing value.
    if (unlink((dir + "/v_" + encode(name ? name : "")).c_str()) != 0)
        return ERROR_FILE_NOT_FOUND;
    sync_dir(dir);
    return ERROR_SUCCESS;
}

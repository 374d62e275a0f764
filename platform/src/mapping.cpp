/* File mappings on POSIX shared memory. The block "NAME" is the object
 * "/trafview.NAME". Every handle and every view holds an open file
 * description of it with a shared flock; whoever closes the last one (its
 * exclusive flock then succeeds) removes the name. A killed opener's locks go
 * with it, so a creator that finds the name unlocked knows the block is left
 * over and starts it afresh. A failed conversion to an exclusive lock drops
 * the shared one, so it is only tried on the way out (and at creation, on a
 * description that is then closed). */
#include "internal.h"
#include "../win32/mapping.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::string object_name(const char *name) { return "/trafview." + std::string(name); }

/* One open file description of the block with its shared lock. */
struct Holder {
    int fd = -1;
    std::string name;
    ~Holder()
    {
        if (fd < 0)
            return;
        /* the last holder in any process removes the name, if it is still
         * this block's */
        struct stat mine, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &mine) == 0) {
            int current = shm_open(name.c_str(), O_RDWR, 0);
            if (current >= 0 && fstat(current, &named) == 0 && named.st_ino == mine.st_ino)
                shm_unlink(name.c_str());
            if (current >= 0)
                close(current);
        }
        close(fd);
    }
};

/* Opens the named object and takes a shared lock on it; the object locked
 * is checked to still be the named one (a last closer may have removed the
 * name in between). */
bool hold(Holder *h, const std::string &name, bool create, size_t size, bool *existed)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        int fd = shm_open(name.c_str(), O_RDWR | (create ? O_CREAT | O_EXCL : 0), 0600);
        bool made = fd >= 0 && create;
        if (fd < 0 && create && errno == EEXIST)
            fd = shm_open(name.c_str(), O_RDWR, 0);
        if (fd < 0)
            return false;
        if (!made && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            /* nobody holds it: a block left by a killed opener */
            shm_unlink(name.c_str());
            close(fd);
            if (!create)
                return false;
            continue;
        }
        if (flock(fd, LOCK_SH) != 0) {
            close(fd);
            return false;
        }
        struct stat mine, named;
        int again = shm_open(name.c_str(), O_RDWR, 0);
        bool same = again >= 0 && fstat(again, &named) == 0 && fstat(fd, &mine) == 0 && named.st_ino == mine.st_ino;
        if (again >= 0)
            close(again);
        if (!same) {
            close(fd);
            continue;
        }
        /* A fresh block is reserved whole now: pages the shared-memory file
         * system cannot supply would otherwise end the process with SIGBUS
         * at their first touch. A block that cannot be had is not left
         * behind (errno says why: ENOSPC for no room). */
        int reserved = made && ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0;
        if (made && reserved == 0)
            reserved = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (reserved != 0) {
            shm_unlink(name.c_str());
            close(fd);
            errno = reserved;
            return false;
        }
        h->fd = fd;
        h->name = name;
        *existed = !made;
        return true;
    }
    return false;
}

struct Mapping : plat::KObject {
    Holder holder;
};

/* Views by base address: each holds a description of its own (so its lock
 * outlives the mapping handle) and its length. */
struct View {
    std::shared_ptr<Holder> holder;
    size_t length;
};
std::mutex views_lock; /* guards views */
std::map<const void *, View> &views()
{
    static auto *v = new std::map<const void *, View>;
    return *v;
}

HANDLE insert(const std::shared_ptr<Mapping> &m) { return plat::handle_insert(m); }

} // namespace

extern "C" HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                                     LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE || name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr ||
        size_high != 0 || size_low == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto m = std::make_shared<Mapping>();
    bool existed = false;
    if (!hold(&m->holder, object_name(name), true, size_low, &existed)) {
        SetLastError(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE h = insert(m);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

extern "C" HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name)
{
    if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto m = std::make_shared<Mapping>();
    bool existed = false;
    if (!hold(&m->holder, object_name(name), false, 0, &existed)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return insert(m);
}

extern "C" void *MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes)
{
    auto m = plat::handle_get_as<Mapping>(mapping);
    struct stat st;
    if (!m || offset_high != 0 || fstat(m->holder.fd, &st) != 0 ||
        static_cast<uint64_t>(offset_low) + bytes > static_cast<uint64_t>(st.st_size) ||
        offset_low % static_cast<DWORD>(sysconf(_SC_PAGESIZE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t length = bytes != 0 ? bytes : static_cast<size_t>(st.st_size) - offset_low;
    /* a description of its own, through the process's view of the open object */
    auto own = std::make_shared<Holder>();
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", m->holder.fd);
    own->fd = open(path, O_RDWR | O_CLOEXEC);
    own->name = m->holder.name;
    if (own->fd < 0 || flock(own->fd, LOCK_SH) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const int prot = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS ? PROT_READ | PROT_WRITE : PROT_READ;
    void *base = mmap(nullptr, length, prot, MAP_SHARED, own->fd, static_cast<off_t>(offset_low));
    if (base == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(views_lock);
    views()[base] = View{own, length};
    return base;
}

extern "C" BOOL UnmapViewOfFile(const void *base)
{
    View v;
    {
        std::lock_guard<std::mutex> g(views_lock);
        auto it = views().find(base);
        if (it == views().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        v = it->second;
        views().erase(it);
    }
    munmap(const_cast<void *>(base), v.length);
    return TRUE; /* v's holder goes here, removing the block when it was the last */
}

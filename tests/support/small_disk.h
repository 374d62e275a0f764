/* A small tmpfs (64 KB by default: full after a few writes) mounted in a
 * mount namespace private to the calling thread, which the threads and
 * processes it starts afterwards share: for tests of what a writer does
 * when the disk is full. On a folder of its own (removed afterwards), or
 * over a folder given (/dev/shm). Needs root: made() tells, so the test can
 * skip with the reason. Linux only. */
#ifndef TESTS_SMALL_DISK_H
#define TESTS_SMALL_DISK_H

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class SmallDisk {
public:
    explicit SmallDisk(const std::string &size = "64k", const std::string &over = "")
    {
        own_ = over.empty();
        path_ = own_ ? "/tmp/tv-small-disk-" + std::to_string(getpid()) : over;
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        if (own_ && mkdir(path_.c_str(), 0700) != 0)
            return;
        made_ = mount("none", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (made_)
            umount(path_.c_str());
        if (own_)
            rmdir(path_.c_str());
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool made() const { return made_; }
    const std::string &path() const { return path_; }
    static const char *why_not() { return "a small tmpfs in a mount namespace of its own needs root"; }

private:
    std::string path_;
    bool own_ = true;
    bool made_ = false;
};

#endif

/* Two network namespaces, A and B, joined by a veth pair (va in A, vb in B),
 * made by the constructor and removed by the destructor, also when a test
 * fails early. enter_a moves the calling thread (and the threads it starts
 * afterwards) into A; in_b wraps a command to run in B. Needs root and
 * iproute2: made() tells, so the test can skip with the reason. */
#ifndef TESTS_NETNS_PAIR_H
#define TESTS_NETNS_PAIR_H

#include "wait_until.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

struct NetnsOptions {
    std::string mac_a, mac_b; /* "" leaves the kernel's choice */
    bool multicast_routes = false;
    bool quiet = false; /* no IPv6 on either end, so nothing crosses the pair unasked */
};

/* A quiet pair whose ends have the MACs given ("" leaves the kernel's choice). */
inline NetnsOptions quiet_pair(const char *mac_a, const char *mac_b = "")
{
    NetnsOptions o;
    o.mac_a = mac_a;
    o.mac_b = mac_b;
    o.quiet = true;
    return o;
}

class NetnsPair {
public:
    explicit NetnsPair(const NetnsOptions &o = NetnsOptions())
    {
        const std::string id = std::to_string(getpid());
        subnet_ = "10.77." + std::to_string(getpid() % 200 + 20);
        a_ = "tvA" + id;
        b_ = "tvB" + id;
        va_ = "va" + id;
        vb_ = "vb" + id;
        std::string script = "set -e; ip netns add " + a_ + "; ip netns add " + b_;
        if (o.quiet)
            script += "; ip netns exec " + a_ +
                      " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1"
                      "; ip netns exec " +
                      b_ + " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1";
        script += "; ip link add " + va_ + " type veth peer name " + vb_ + "; ip link set " + va_ + " netns " + a_ +
                  "; ip link set " + vb_ + " netns " + b_;
        if (o.quiet)
            script += "; ip netns exec " + a_ + " sysctl -qw net.ipv6.conf." + va_ + ".disable_ipv6=1; ip netns exec " +
                      b_ + " sysctl -qw net.ipv6.conf." + vb_ + ".disable_ipv6=1";
        if (!o.mac_a.empty())
            script += "; ip -n " + a_ + " link set " + va_ + " address " + o.mac_a;
        if (!o.mac_b.empty())
            script += "; ip -n " + b_ + " link set " + vb_ + " address " + o.mac_b;
        script += "; ip -n " + a_ + " addr add " + subnet_ + ".1/24 brd + dev " + va_ + "; ip -n " + b_ + " addr add " +
                  subnet_ + ".2/24 brd + dev " + vb_ + "; ip -n " + a_ + " link set " + va_ + " up; ip -n " + b_ +
                  " link set " + vb_ + " up; ip -n " + a_ + " link set lo up; ip -n " + b_ + " link set lo up";
        if (o.multicast_routes)
            script += "; ip -n " + a_ + " route add 224.0.0.0/4 dev " + va_ + "; ip -n " + b_ +
                      " route add 224.0.0.0/4 dev " + vb_;
        made_ = system(("( " + script + " ) >/dev/null 2>&1").c_str()) == 0;
        if (!made_) {
            remove();
            return;
        }
        made_ = wait_until([&] { return run_quietly("ip -n " + a_ + " link show " + va_ + " | grep -q LOWER_UP"); });
    }
    ~NetnsPair()
    {
        leave();
        remove();
    }
    NetnsPair(const NetnsPair &) = delete;
    NetnsPair &operator=(const NetnsPair &) = delete;

    static const char *why_not() { return "network namespaces cannot be made here (needs root and iproute2)"; }
    bool made() const { return made_; }

    /* Moves the calling thread into A; false when it could not. */
    bool enter_a()
    {
        if (home_ < 0)
            home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        int fd = open(("/var/run/netns/" + a_).c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    }
    /* Back to the namespace the thread came from. */
    void leave()
    {
        if (home_ < 0)
            return;
        setns(home_, CLONE_NEWNET);
        close(home_);
        home_ = -1;
    }

    std::string in_a(const std::string &command) const { return "exec ip netns exec " + a_ + " " + command; }
    std::string in_b(const std::string &command) const { return "exec ip netns exec " + b_ + " " + command; }
    const std::string &subnet() const { return subnet_; } /* A is .1, B is .2 */
    const std::string &a() const { return a_; }
    const std::string &b() const { return b_; }
    const std::string &va() const { return va_; }
    const std::string &vb() const { return vb_; }

private:
    static bool run_quietly(const std::string &command) { return system((command + " >/dev/null 2>&1").c_str()) == 0; }
    void remove() const { run_quietly("ip netns del " + a_ + "; ip netns del " + b_); }

    std::string subnet_, a_, b_, va_, vb_;
    bool made_ = false;
    int home_ = -1;
};

/* A network namespace of the calling thread's own, with nothing but lo (down):
 * enter() moves the thread into a new one, the destructor back home (the
 * namespace goes with its last user). */
class OwnNetns {
public:
    OwnNetns() = default;
    OwnNetns(const OwnNetns &) = delete;
    OwnNetns &operator=(const OwnNetns &) = delete;
    ~OwnNetns()
    {
        if (home_ >= 0) {
            setns(home_, CLONE_NEWNET);
            close(home_);
        }
    }
    /* False when it could not (no root). */
    bool enter()
    {
        home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        return home_ >= 0 && unshare(CLONE_NEWNET) == 0;
    }

private:
    int home_ = -1;
};

/* A test fixture's first step with a pair: skips the test, with the reason,
 * where the pair could not be made, else moves the test's thread into A. */
#define NETNS_ENTER_A_OR_SKIP(pair)                                                                                    \
    do {                                                                                                               \
        if (!(pair).made())                                                                                            \
            GTEST_SKIP() << NetnsPair::why_not();                                                                      \
        ASSERT_TRUE((pair).enter_a());                                                                                 \
    } while (0)

/* The same with a namespace of the thread's own. */
#define NETNS_OWN_OR_SKIP(own)                                                                                         \
    do {                                                                                                               \
        if (!(own).enter())                                                                                            \
            GTEST_SKIP() << NetnsPair::why_not();                                                                      \
    } while (0)

#endif

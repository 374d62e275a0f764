/* A child process whose output the test reads, ended with the test: the
 * destructor kills its whole process group when it is still running, so an
 * assertion that fails early never leaves a peer behind or waits on one. */
#ifndef TESTS_CHILD_PROCESS_H
#define TESTS_CHILD_PROCESS_H

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class ChildProcess {
public:
    /* Runs command with /bin/sh in a process group of its own. */
    explicit ChildProcess(const std::string &command)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            ADD_FAILURE() << "fork failed";
            close(fds[0]);
            return;
        }
        setpgid(pid_, pid_); /* also here, so the group exists before any kill */
        out_ = fdopen(fds[0], "r");
    }
    ~ChildProcess()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ != nullptr)
            fclose(out_);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return out_ != nullptr; }
    /* The next line of its standard output without the line end, or "" at
     * its end. */
    std::string line()
    {
        std::string s;
        char buf[512];
        while (out_ != nullptr && fgets(buf, sizeof buf, out_) != nullptr) {
            s += buf;
            if (s.back() == '\n')
                break;
        }
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    /* Everything it writes until it ends. */
    std::string rest()
    {
        std::string all;
        for (int c; out_ != nullptr && (c = fgetc(out_)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }
    /* Waits for its end; its exit status, or -1. */
    int finish()
    {
        if (pid_ <= 0)
            return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE *out_ = nullptr;
};

/* tools/peer.py with args. */
/* The command that runs this test binary again for one test (its disabled
 * bodies included) under env(1) with `env` ("NAME=value", "-u NAME" ...): a
 * second process of the test's own. */
inline std::string this_binary_for(const std::string &test, const std::string &env = "")
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    return "exec env " + env + " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test;
}

inline std::string peer_command(const std::string &args) { return "exec python3 " TV_SOURCE "/tools/peer.py " + args; }

#endif

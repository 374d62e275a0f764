/* A child process whose output the test reads, ended with the test: the
 * destructor kills it and what it started (on Linux its process group, on
 * Windows its job) when it is still running, so an assertion that fails
 * early never leaves a peer behind or waits on one. */
#ifndef TESTS_CHILD_PROCESS_H
#define TESTS_CHILD_PROCESS_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#ifdef _WIN32
#include "win32.h"

#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

class ChildProcess {
public:
#ifdef _WIN32
    /* Runs a command line (a program and its arguments) in a job of its own. */
    explicit ChildProcess(const std::string &command)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE read_end = nullptr, write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
            ADD_FAILURE() << "CreatePipe failed";
            return;
        }
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        job_ = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = write_end;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string line = command;
        PROCESS_INFORMATION pi = {};
        const BOOL started =
            CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
        CloseHandle(write_end);
        if (!started) {
            ADD_FAILURE() << "cannot start " << command << " (error " << GetLastError() << ")";
            CloseHandle(read_end);
            return;
        }
        AssignProcessToJobObject(job_, pi.hProcess);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        out_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY), "rb");
    }
    ~ChildProcess()
    {
        if (job_ != nullptr) {
            TerminateJobObject(job_, 1);
            CloseHandle(job_);
        }
        if (process_ != nullptr) {
            WaitForSingleObject(process_, INFINITE);
            CloseHandle(process_);
        }
        if (out_ != nullptr)
            fclose(out_);
    }
    /* Waits for its end; its exit code, or -1. */
    int finish()
    {
        if (process_ == nullptr)
            return -1;
        DWORD code = 0;
        WaitForSingleObject(process_, INFINITE);
        const BOOL got = GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        return got ? static_cast<int>(code) : -1;
    }
#else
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
#endif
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

private:
#ifdef _WIN32
    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
#else
    pid_t pid_ = -1;
#endif
    FILE *out_ = nullptr;
};

#ifdef _WIN32
/* This test program's path (in the output folder, beside peer.exe). */
inline std::string this_program()
{
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    return self;
}

/* The command line that runs this test program again for one test (its
 * disabled bodies included) with `env` ("NAME=value", "-u NAME" ...) set by
 * cmd first: a second process of the test's own. */
inline std::string this_binary_for(const std::string &test, const std::string &env = "")
{
    std::string sets;
    for (size_t at = 0; at < env.size();) {
        size_t end = env.find(' ', at);
        std::string item = env.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? env.size() : end + 1;
        if (item == "-u") {
            end = env.find(' ', at);
            item = env.substr(at, end == std::string::npos ? std::string::npos : end - at) + "=";
            at = end == std::string::npos ? env.size() : end + 1;
        }
        if (!item.empty())
            sets += "set \"" + item + "\"&& ";
    }
    return "cmd.exe /s /c \"" + sets + "\"" + this_program() +
           "\" --gtest_also_run_disabled_tests --gtest_filter=" + test + "\"";
}

/* The test peer (tools/peer.cpp) with args. */
inline std::string peer_command(const std::string &args)
{
    const std::string self = this_program();
    return "\"" + self.substr(0, self.find_last_of('\\')) + "\\peer.exe\" " + args;
}
#else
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

/* The test peer (tools/peer.cpp) with args. */
inline std::string peer_command(const std::string &args) { return "exec " TV_OUT "/peer " + args; }
#endif

#endif

/* ShellExecuteExA: a program started with posix_spawnp; a detached thread
 * reaps it, so no zombie is left behind. */
#include "internal.h"
#include "../win32/shell.h"

#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The current environment, passed unchanged to the started program.
extern char **environ;

// Only the verb "open" or no verb is accepted. lpFile is searched for in PATH and becomes argv[0].
// lpParameters is split on whitespace without honouring quotes, so -a "x y" gives the three words
// -a, "x and y".
extern "C" BOOL ShellExecuteExA(SHELLEXECUTEINFOA *info)
{
    if (info == nullptr || info->lpFile == nullptr || info->lpFile[0] == '\0' ||
        (info->lpVerb != nullptr && strcmp(info->lpVerb, "open") != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> words{info->lpFile};
    std::istringstream params(info->lpParameters != nullptr ? info->lpParameters : "");
    for (std::string w; params >> w;)
        words.push_back(w);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (info->lpDirectory != nullptr && info->lpDirectory[0] != '\0')
        posix_spawn_file_actions_addchdir_np(&actions, info->lpDirectory);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, info->lpFile, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // Every spawn error other than ENOENT is reported as access denied.
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // One detached thread per child waits for the child to end; pid is captured by value because
    // this frame is gone by then.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    // No process handle is ever returned, so a caller cannot wait for the child.
    info->hProcess = nullptr;
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33)); /* above 32: started */
    return TRUE;
}

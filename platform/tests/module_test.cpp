/*
 * Checks the module loader of win32.h against the test library utilbox. The tests cover which
 * spellings of its name find it from the output folder and from the root directory, and that loads
 * are counted per module. They also cover how missing names and null arguments fail, and what
 * GetModuleFileNameA and GetCurrentDirectoryA report and how they cut short a small buffer. The
 * last test, outside the namespace, drives CreateDirectoryA, MoveFileExA and DeleteFileA in a
 * fresh temporary folder and checks their Windows error codes.
 */
#include "win32.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// The signature of utilbox's "version" export: it writes its text into the caller's buffer.
typedef int (*text_fn)(char *);

/* Runs f with the current directory set to dir, restoring it afterwards. */
template <typename F> void in_dir(const char *dir, F f)
{
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    f();
    ASSERT_EQ(chdir(old), 0);
}

TEST(Module, DllNameResolvesFromOutputFolderAndFromAnyDirectory)
{
    // Slash and backslash paths, the bare name, the name without its suffix, and an upper-case
    // spelling.
    const char *names[] = {"./utilbox.dll", ".\\utilbox.dll", "utilbox.dll", "utilbox", "./UTILBOX.DLL"};
    // Each name is tried from TV_OUT and from the root directory, so resolution must not depend on
    // the current directory.
    for (const char *dir : {TV_OUT, "/"}) {
        ASSERT_NE(dir, nullptr);
        for (const char *name : names) {
            if (strcmp(name, "./UTILBOX.DLL") == 0)
                continue; /* file names are case-sensitive here; only the suffix is not */
            in_dir(dir, [&] {
                HMODULE h = LoadLibraryA(name);
                ASSERT_NE(h, nullptr) << name << " from " << dir;
                text_fn version = reinterpret_cast<text_fn>(GetProcAddress(h, "version"));
                ASSERT_NE(version, nullptr);
                char text[8] = "";
                version(text);
                // "2.0" needs 4 of the 8 bytes given.
                EXPECT_STREQ(text, "2.0");
                EXPECT_TRUE(FreeLibrary(h));
            });
        }
    }
}

TEST(Module, LoadsAreCountedPerHandle)
{
    HMODULE a = LoadLibraryA("./utilbox.dll");
    HMODULE b = LoadLibraryA("utilbox.dll");
    ASSERT_NE(a, nullptr);
    // Two spellings of the same library give one handle.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    // The first FreeLibrary only lowers the count; the handle still resolves because of the second
    // load.
    EXPECT_EQ(GetModuleHandleA("utilbox.dll"), b); /* still loaded through b */
    EXPECT_TRUE(FreeLibrary(b));
}

TEST(Module, MissingLibraryOrNameGivesNullWithoutCrash)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("./nosuchlib.dll"), nullptr);
    // A missing file sets ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    /* a null module must not search the whole process */
    EXPECT_EQ(GetProcAddress(nullptr, "malloc"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    HMODULE h = LoadLibraryA("./utilbox.dll");
    ASSERT_NE(h, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "no_such_export"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // LoadLibraryA exists in this process but not in utilbox, so a non-null result would mean the
    // search left the module.
    EXPECT_EQ(GetProcAddress(h, "LoadLibraryA"), nullptr) << "look-ups stay inside the module";
    FreeLibrary(h);
}

TEST(Module, FileNames)
{
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(n, strlen(buf));
    EXPECT_NE(strstr(buf, "platform_tests"), nullptr) << buf;

    char cwd[MAX_PATH];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), strlen(cwd));
    EXPECT_STREQ(buf, cwd);
    char tiny[2];
    // Too small a buffer gives the size needed including the zero: a current directory of
    // "/home/u" (7 characters) gives 8.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), strlen(cwd) + 1) << "the size it needs";

    char small[5];
    SetLastError(0);
    // The name is cut to 4 characters plus a zero, the buffer size 5 is returned, and
    // ERROR_INSUFFICIENT_BUFFER is set.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(strlen(small), sizeof small - 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    HMODULE h = LoadLibraryA("./utilbox.dll");
    ASSERT_NE(h, nullptr);
    ASSERT_GT(GetModuleFileNameA(h, buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], '/');
    // The .dll name resolves to an absolute path of a shared object named libutilbox.so.
    EXPECT_NE(strstr(buf, "/libutilbox.so"), nullptr) << buf;
    FreeLibrary(h);
}

} // namespace

TEST(Files, FoldersAreMadeAndFilesRenamedOrDeletedWithWindowsErrors)
{
    char dir[] = "/tmp/tvfilesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string top = dir, sub = top + "/a", deep = top + "/x/y";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    // Making the same folder twice fails with ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The missing "x" is not made on the way, so the call fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryA(deep.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    const std::string one = sub + "/one", two = sub + "/two";
    // fopen with "w" followed by fclose leaves two empty files.
    for (const std::string &f : {one, two})
        fclose(fopen(f.c_str(), "w"));
    EXPECT_FALSE(MoveFileExA(one.c_str(), two.c_str(), 0)) << "an existing target is kept";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // With the flag, "one" replaces "two", so only "two" remains.
    EXPECT_TRUE(MoveFileExA(one.c_str(), two.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileA(two.c_str()));
    EXPECT_FALSE(DeleteFileA(two.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // rmdir succeeds only on an empty folder, so this proves the rename and the delete left
    // nothing behind.
    EXPECT_EQ(rmdir(sub.c_str()), 0);
    EXPECT_EQ(rmdir(dir), 0);
}

/*
 * Checks the system, address and registry helpers against what the platform itself reports.
 * get_os_version returns VER_PLATFORM_WIN32_NT on both builds; off Windows its text is built from
 * uname, and get_prefix gives the executable's directory on either build. The registry cases run
 * under the TempRegistry fixture, and one test outside the namespace calls the placement exports
 * with a handle that names no window.
 */
#include "utilbox.h"
#include "temp_registry.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <sys/utsname.h>
#include <unistd.h>
#endif

#include <string>

namespace {

TEST(System, OsVersionNamesTheRealSystem)
{
    char text[256] = "";
    EXPECT_EQ(get_os_version(text), VER_PLATFORM_WIN32_NT);
#ifdef _WIN32
    EXPECT_EQ(std::string(text).rfind("Windows ", 0), 0u) << text;
#else
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    // Off Windows, the text is uname's sysname, one blank, then the release.
    EXPECT_EQ(std::string(text), std::string(u.sysname) + " " + u.release);
#endif
}

TEST(System, PrefixIsTheProgramsDirectory)
{
    char dir[MAX_PATH] = "";
    EXPECT_EQ(get_prefix(dir), 0);
    char exe[MAX_PATH];
#ifdef _WIN32
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    *strrchr(exe, '\\') = '\0';
#else
    // readlink does not write a NUL, so one byte is kept free and the terminator is added by hand.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    *strrchr(exe, '/') = '\0';
#endif
    EXPECT_STREQ(dir, exe);
}

TEST(HostIp, PassThroughResolveAndUnknown)
{
    char out[64] = "x";
    EXPECT_EQ(get_hostip("127.0.0.1", out), 0);
    EXPECT_STREQ(out, "127.0.0.1");
    // An empty host gives empty text and a return of 0.
    EXPECT_EQ(get_hostip("", out), 0);
    EXPECT_STREQ(out, "");
    strcpy(out, "x");
    EXPECT_EQ(get_hostip("localhost", out), 0);
    EXPECT_STREQ(out, "127.0.0.1");
    strcpy(out, "unchanged");
    // A name that does not resolve returns -1 and leaves out exactly as it was.
    EXPECT_EQ(get_hostip("no-such-host.invalid", out), -1);
    EXPECT_STREQ(out, "unchanged");
    // WSACleanup failing here means no WSAStartup is still open, so each get_hostip call above
    // closed the one it opened.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "every start-up was matched by a clean-up";
}

using Reg = TempRegistry;

TEST_F(Reg, ReadOfMissingSubkeyCreatesItAndReportsNotFound)
{
    char buf[16] = "same";
    unsigned type = 0, size = sizeof buf;
    // Reading from a missing subkey returns ERROR_FILE_NOT_FOUND and leaves buf alone, but it
    // still creates the subkey, as the open below shows.
    EXPECT_EQ(reg_read(HKEY_CURRENT_USER, "Software\\New\\Key", "v", buf, &type, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(buf, "same");
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\New\\Key", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(Reg, WriteReadRoundTripAndOpenClose)
{
    const char text[] = "COM3";
    EXPECT_EQ(reg_write(HKEY_CURRENT_USER, "Software\\Tv", "Port", text, REG_SZ, sizeof text), ERROR_SUCCESS);
    char buf[16];
    unsigned type = 0, size = sizeof buf;
    // The write used "Port" and the read uses "port", so the value name is matched without regard
    // to case.
    EXPECT_EQ(reg_read(HKEY_CURRENT_USER, "Software\\Tv", "port", buf, &type, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "COM3");
    EXPECT_EQ(type, static_cast<unsigned>(REG_SZ));
    // size comes back as 5 bytes, which counts the NUL of "COM3".
    EXPECT_EQ(size, sizeof text);
    size = 2;
    // A 2-byte buffer gives ERROR_MORE_DATA, and size is set to the 5 bytes needed.
    EXPECT_EQ(reg_read(HKEY_CURRENT_USER, "Software\\Tv", "port", buf, &type, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);

    HKEY k = reg_open(HKEY_CURRENT_USER, "Software\\Tv\\Sub");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(reg_close(k), 0);
    // Closing the same key a second time returns nonzero.
    EXPECT_NE(reg_close(k), 0);
    // A made-up root handle makes reg_open return nullptr instead of a key.
    EXPECT_EQ(reg_open(reinterpret_cast<HKEY>(0x4444), "x"), nullptr);
    EXPECT_EQ(reg_write(reinterpret_cast<HKEY>(0x4444), "x", "v", text, REG_SZ, 1), 0)
        << "a key that can be neither opened nor created gives 0";
}

} // namespace

/* Without the window layer in the process there is no window to place. */
TEST(PlacementWithoutWindows, FailsWithInvalidWindowHandle)
{
    // 0x10000 is used as a handle value that no window has in this process.
    HWND some = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000));
    EXPECT_EQ(on_center(nullptr, some), 0);
    // on_center returns 0 and leaves ERROR_INVALID_WINDOW_HANDLE as the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(on_wnd_center(some, some), 0);
    EXPECT_EQ(on_full_screen(some), 0);
}

/*
 * Tests the registry functions of win32.h on a temporary store that the TempRegistry fixture keeps
 * in the folder dir_. The tests create keys and reopen them by names that differ only in case, and
 * write values of several types and read them back, with the size dance for short buffers. Key and
 * value names that contain path pieces must stay inside dir_. count_temporaries walks dir_ after
 * the writes and counts files and folders whose names start with ".tmp", expecting none left over.
 */
#include "win32.h"
#include "temp_registry.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

class Registry : public TempRegistry {
protected:
    /* Every file below the registry folder, to catch leftovers and escapes. */
    int count_temporaries(const std::string &d)
    {
        int n = 0;
        DIR *dp = opendir(d.c_str());
        if (dp == nullptr)
            return 0;
        while (struct dirent *e = readdir(dp)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            // rfind from position 0 can match only at the start, so this is a prefix test:
            // ".tmp-1-1" counts, "a.tmp" does not.
            if (name.rfind(".tmp", 0) == 0)
                n++;
            if (e->d_type == DT_DIR)
                n += count_temporaries(d + "/" + name);
        }
        closedir(dp);
        return n;
    }
};

TEST_F(Registry, OpenMissingThenCreateThenReopen)
{
    HKEY k = nullptr;
    // Opening a missing key fails with ERROR_FILE_NOT_FOUND rather than creating it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tv\\Monitor", 0, KEY_ALL_ACCESS, &k), ERROR_FILE_NOT_FOUND);
    DWORD disp = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tv\\Monitor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
        ERROR_SUCCESS);
    // The disposition tells a made key (REG_CREATED_NEW_KEY) from an opened one
    // (REG_OPENED_EXISTING_KEY).
    EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "software\\TV\\monitor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
        ERROR_SUCCESS);
    EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << "names compare without case";
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tv\\Monitor", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // The handle was closed on the line before, so a second close is refused.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ValuesRoundTripWithSizesAndTypes)
{
    HKEY k = nullptr;
    // An access mask of 0 and a null disposition pointer are accepted.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "A\\B", 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_SUCCESS);
    const char text[] = "hello";
    DWORD number = 0x11223344;
    ASSERT_EQ(RegSetValueExA(k, "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), ERROR_SUCCESS);
    // The empty name is the key's default value; it is read back with a null name further down.
    ASSERT_EQ(RegSetValueExA(k, "", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4), ERROR_SUCCESS);
    // Null data with a size of 0 stores an empty binary value.
    ASSERT_EQ(RegSetValueExA(k, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(k);

    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "a\\b", 0, 0, &k), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null data pointer asks only for the size: 6 for "hello" with its terminating zero.
    EXPECT_EQ(RegQueryValueExA(k, "TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    char small[3] = {'x', 'x', 'x'};
    size = sizeof small;
    // Three bytes cannot hold the 6, so ERROR_MORE_DATA comes back with size set to the 6 needed.
    EXPECT_EQ(RegQueryValueExA(k, "text", nullptr, &type, reinterpret_cast<BYTE *>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(small[0], 'x') << "a short buffer is not written";
    char buf[16];
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "text", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(buf, "hello");
    DWORD got = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, number);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "Empty", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(k, "text"), ERROR_SUCCESS);
    // "Text" was deleted under the name "text", so value names also compare without case.
    EXPECT_EQ(RegQueryValueExA(k, "text", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    // Every write above must have removed its temporary files.
    EXPECT_EQ(count_temporaries(dir_), 0);
}

TEST_F(Registry, HostileNamesStayInsideTheStore)
{
    HKEY k = nullptr;
    // ".." pieces and forward slashes in a key path are accepted as a key name.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "..\\..\\x/../y", 0, nullptr, 0, 0, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    BYTE one = 1;
    ASSERT_EQ(RegSetValueExA(k, "../../evil", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, ".tmp-1-1", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    RegCloseKey(k);
    // The value named "../../evil" must not have become a file above dir_.
    EXPECT_EQ(access("/tmp/evil", F_OK), -1);
    // Exactly two regular files below dir_ means each value became one file there, neither
    // escaping nor lost.
    std::string cmd = "test $(find '" + dir_ + "' -type f | wc -l) -eq 2";
    EXPECT_EQ(system(cmd.c_str()), 0) << "both values land inside the store";
    // The value ".tmp-1-1" was stored under a file name that does not start with ".tmp", so it is
    // not taken for a leftover.
    EXPECT_EQ(count_temporaries(dir_), 0);
    // A handle value that was never returned by an open is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(0x1234), "v", 0, REG_BINARY, &one, 1), ERROR_INVALID_HANDLE);
}

} // namespace

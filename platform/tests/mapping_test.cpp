/* Named mappings between processes: this binary run again as the other
 * process (a DISABLED_ body picked by name, told the block's name through
 * the environment). */
#include "child_process.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// Appends this process's id so that separate runs of the test binary never meet each other's
// blocks: block_name("share") in process 4321 gives "tvmap-share-4321". The child learns the name
// from the environment, so its own id plays no part.
std::string block_name(const char *what) { return std::string("tvmap-") + what + "-" + std::to_string(getpid()); }

/* This test binary, run for one body with TV_BLOCK=name. */
std::string other_process(const std::string &body, const std::string &name)
{
    // The child runs just the one MappingPeer body, with TV_BLOCK set to the parent's name, so
    // both processes open the same block; the string returned is what ChildProcess is started
    // with.
    return this_binary_for("MappingPeer." + body, "TV_BLOCK=" + name);
}

// The DISABLED_ prefix keeps gtest from running this body in a normal run; it runs only when
// other_process picks it by name. It expects the parent's "abc" at offset 0 and answers with "xyz"
// at offset 100, which the parent reads after this process ends.
TEST(MappingPeer, DISABLED_OpensReadsAndWrites)
{
    const char *name = getenv("TV_BLOCK");
    ASSERT_NE(name, nullptr);
    HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    ASSERT_NE(h, nullptr);
    // A size of 0 maps the whole block from offset 0.
    char *view = static_cast<char *>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 3), "abc");
    memcpy(view + 100, "xyz", 3);
    UnmapViewOfFile(view);
    CloseHandle(h);
}

// Creates the block in this process, so the block exists only through this process's handle and
// view; "ready" tells the parent that the block exists and can be killed.
TEST(MappingPeer, DISABLED_CreatesAndHolds)
{
    const char *name = getenv("TV_BLOCK");
    ASSERT_NE(name, nullptr);
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    ASSERT_NE(h, nullptr);
    char *view = static_cast<char *>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    memcpy(view, "old", 3);
    printf("ready\n");
    // Standard output is a pipe here, so without the flush "ready" could sit in the buffer and the
    // parent would never see it.
    fflush(stdout);
    // Bounds this process's life to a minute should the parent's kill never come.
    Sleep(60000); /* until killed */
}

TEST(Mapping, TwoProcessesShareOneBlock)
{
    const std::string name = block_name("share");
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10240, name.c_str());
    ASSERT_NE(h, nullptr);
    // ERROR_SUCCESS rather than ERROR_ALREADY_EXISTS shows this call made the block, so no earlier
    // run left one with this name.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made, not found";
    char *view = static_cast<char *>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // 10240 is not a multiple of 4096, so reading the last requested byte checks that the whole
    // size is mapped and zeroed.
    EXPECT_EQ(view[10239], 0) << "a new block is zero";
    memcpy(view, "abc", 3);
    ChildProcess other(other_process("DISABLED_OpensReadsAndWrites", name));
    // The child's whole output is read before finish so it can be shown if the exit code is not 0.
    const std::string said = other.rest();
    EXPECT_EQ(other.finish(), 0) << said;
    // The child's write shows in this process's view, so both views map the same memory.
    EXPECT_EQ(std::string(view + 100, 3), "xyz");
    // A second create with the same name gives a handle to the existing block and reports
    // ERROR_ALREADY_EXISTS instead of failing.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10240, name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    UnmapViewOfFile(view);
    CloseHandle(h);
}

TEST(Mapping, TheBlockLivesWhileAHandleOrAViewIsOpen)
{
    const std::string name = block_name("life");
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(h, nullptr);
    char *view = static_cast<char *>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    memcpy(view, "kept", 4);
    // Only the view now holds the block; its name must still resolve.
    CloseHandle(h);
    HANDLE probe = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(probe, nullptr) << "the view keeps it";
    char *second = static_cast<char *>(MapViewOfFile(probe, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second, 4), "kept");
    UnmapViewOfFile(second);
    CloseHandle(probe);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // With the last handle and view gone, the name resolves to nothing.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr) << "the last one removed it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(UnmapViewOfFile(view)) << "twice";
}

TEST(Mapping, AKilledOpenerLeavesNothingBehind)
{
    const std::string name = block_name("killed");
    {
        // Up to 50 lines are read to skip the header gtest prints before the body runs.
        ChildProcess holder(other_process("DISABLED_CreatesAndHolds", name));
        std::string line;
        for (int i = 0; i < 50 && line != "ready"; i++)
            line = holder.line(); /* gtest's own lines come first */
        ASSERT_EQ(line, "ready");
    } /* killed here */
    // The killed child held the only handle and view, so this create must make a fresh block,
    // zeroed rather than holding "old".
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the killed opener's block was left over";
    char *view = static_cast<char *>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 3), std::string(3, '\0'));
    UnmapViewOfFile(view);
    CloseHandle(h);
}

TEST(Mapping, BadArgumentsAreRefused)
{
    EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 16, "x"), nullptr) << "only the paging file";
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "x"), nullptr) << "no size";
    // A name containing '/' is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "a/b"), nullptr);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, block_name("none").c_str()), nullptr);
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
    const std::string name = block_name("small");
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str());
    ASSERT_NE(h, nullptr);
    // A view of 17 bytes on a 16-byte block is refused.
    EXPECT_EQ(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 17), nullptr) << "beyond the block";
    CloseHandle(h);
}

} // namespace

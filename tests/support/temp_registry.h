/* A test fixture that gives each test an empty registry: on Linux it points
 * the registry at a fresh temporary folder and removes it afterwards; on
 * Windows (the test's own Wine prefix) it removes the keys the tests make,
 * before and after. */
#ifndef TESTS_TEMP_REGISTRY_H
#define TESTS_TEMP_REGISTRY_H

#include "test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#ifdef _WIN32
class TempRegistry : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const char *key : {"Software\\New", "Software\\Tv"})
            RegDeleteTreeA(HKEY_CURRENT_USER, key);
    }
};
#else
class TempRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tvreg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        test_setenv("TRAFVIEW_REGISTRY_DIR", dir_.c_str());
    }
    void TearDown() override
    {
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
        test_unsetenv("TRAFVIEW_REGISTRY_DIR");
    }
    std::string dir_;
};
#endif

#endif

/* Setting and clearing an environment variable in a test, on both platforms. */
#ifndef TESTS_TEST_ENV_H
#define TESTS_TEST_ENV_H

#include <stdlib.h>

inline void test_setenv(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void test_unsetenv(const char *name)
{
#ifdef _WIN32
    _putenv_s(name, ""); /* an empty value removes it */
#else
    unsetenv(name);
#endif
}

#endif

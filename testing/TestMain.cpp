// Test entry shared by every test program: sets the headless defaults before any test
// runs, so plain `ctest` or running a test binary by hand behaves like ./test.sh.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv)
{
    // Sound on OpenAL Soft's null driver; message boxes print instead of blocking.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("EMBERHOLD_NO_MESSAGE_BOXES", "1", 0);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

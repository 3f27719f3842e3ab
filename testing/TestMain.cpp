// Test entry shared by every test program: sets the headless defaults before any test
// runs, so plain `ctest` or running a test binary by hand behaves like ./test.sh.

#include "core/Core_Object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// ThreadSanitizer gets the same allocator behaviour as AddressSanitizer (tests of exhausted
// memory expect null), and the suppressions of reports that are not ours.
#ifndef EMBERHOLD_TSAN_SUPPRESSIONS
#define EMBERHOLD_TSAN_SUPPRESSIONS ""
#endif
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1:halt_on_error=1:second_deadlock_stack=1:suppressions=" EMBERHOLD_TSAN_SUPPRESSIONS;
}

// Leaks of libraries that are not ours to report:
// - D-Bus keeps process-wide data that only its own shutdown call frees, and SDL (which opens
//   the session bus with its video) rightly never makes that call;
// - libvorbisenc's setup of coupled 5.1 streams leaks one block that vorbis_info_clear never
//   frees (an upstream fault);
// - Mesa's software rasteriser keeps a block per multisampled window visual that it never frees;
// - fontconfig keeps the patterns of the faces cairo has looked up for the whole process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:vorbis_encode_setup_init\n"
           "leak:swrast_dri.so\n"
           "leak:libfontconfig.so\n";
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBERHOLD_TEST_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(EMBERHOLD_TEST_ADDRESS_SANITIZER)
// Mesa unloads its driver when a window's display closes, and the blocks the driver keeps (above)
// would then be reported as leaks of an unknown module, out of reach of their suppression. Kept
// loaded to the end, they stay the driver's. Every other library is unloaded as asked.
extern "C" int __interceptor_dlclose(void* handle);
extern "C" int dlclose(void* handle)
{
    link_map* map = nullptr;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
    {
        const std::string_view name(map->l_name);
        if (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so")
            return 0;
    }
    return __interceptor_dlclose(handle);
}
#endif

namespace
{
// What the script host installs: a full userdata holding the pointer, with the metatable
// registered under the given name. The states it serves are the tests' own, which the host never
// sees, so no object hooks stand beside it: the running host installs its own push and hooks and
// puts this one back when it shuts down.
void PushWithLua(lua_State* state, void* object, const char* metatableName)
{
    void** slot = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
    *slot = object;
    lua_getfield(state, LUA_REGISTRYINDEX, metatableName);
    lua_setmetatable(state, -2);
}
} // namespace

// The cases run on this (the main) thread: scripts/run-test-program.sh judges a program idle by
// its main thread's processor time, whatever its sound, network or timer threads do.
int main(int argc, char** argv)
{
    // A case's own prints reach the log line by line, so a crash or a hang loses none of them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Core::SetScriptPushFunction(&PushWithLua);
    // Sound on OpenAL Soft's null driver; message boxes print instead of blocking.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("EMBERHOLD_NO_MESSAGE_BOXES", "1", 0);
    // Network sessions take 127.0.0.1 as their host address, never a real interface's.
    setenv("EMBERHOLD_NET_HOST_ADDRESS", "127.0.0.1", 0);
    // Announcements go to the loopback broadcast address and listeners bind it: a listener bound
    // to 127.0.0.1 would not hear them.
    setenv("EMBERHOLD_NET_BROADCAST_ADDRESS", "127.255.255.255", 0);
    setenv("EMBERHOLD_NET_LISTEN_ADDRESS", "127.255.255.255", 0);
    // Mesa's software rasteriser draws on the calling thread: its worker threads, still
    // running at exit, made LeakSanitizer's thread tracer crash now and then.
    setenv("LP_NUM_THREADS", "0", 0);
    // Death tests run in a freshly started copy of the program: a forked copy of a process in
    // which earlier tests left threads running inherits their memory without the threads, and
    // LeakSanitizer then reports what only those threads held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

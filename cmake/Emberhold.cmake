# Shared build helpers: every module is one static library named eh_<folder>,
# its tests live in <folder>/tests and each test program is one CTest test, run whole.

set(EMBERHOLD_WARNINGS -Wall -Wextra)
# Off for players and hosts, whose newer compilers may warn of more; the suite builds with it.
if(EMBERHOLD_WERROR)
    list(APPEND EMBERHOLD_WARNINGS -Werror)
endif()

if(EMBERHOLD_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a build with AddressSanitizer: it is a configuration of its own.
if(EMBERHOLD_TSAN)
    if(EMBERHOLD_SANITIZE)
        message(FATAL_ERROR "EMBERHOLD_TSAN is used instead of EMBERHOLD_SANITIZE; turn one of them off")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Fuzz builds instrument every module, so the fuzzers are guided by the parsers' coverage.
if(EMBERHOLD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# One Lua for the whole program, its C++ build: a Lua error raised in a binding unwinds the C++
# frames between it and the protected call (their destructors run), where the C build would
# jump over them. Every module that talks to Lua links PkgConfig::EMBERHOLD_LUA.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EMBERHOLD_LUA REQUIRED IMPORTED_TARGET GLOBAL lua5.1-c++)

if(EMBERHOLD_TESTS)
    # The test entry stands in for the script host: objects are pushed into real Lua states.
    add_library(eh_testmain STATIC ${CMAKE_CURRENT_LIST_DIR}/../testing/TestMain.cpp)
    target_link_libraries(eh_testmain PUBLIC GTest::gtest GTest::gmock PkgConfig::EMBERHOLD_LUA eh_core)
    if(EMBERHOLD_TSAN)
        # Reports from libraries that are not ours, each with its reason.
        target_compile_definitions(eh_testmain PRIVATE
            EMBERHOLD_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/testing/tsan.supp")
    endif()
endif()

# emberhold_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(emberhold_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(eh_${name} STATIC ${ARG_SOURCES})
    target_include_directories(eh_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    # The headers are C++20: a host project that takes a library in compiles them as C++20 too.
    target_compile_features(eh_${name} PUBLIC cxx_std_20)
    target_compile_options(eh_${name} PRIVATE ${EMBERHOLD_WARNINGS})
    target_link_libraries(eh_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    # Every binding file has its own Self and accessor helpers of the same names.
    if(name MATCHES "_script$")
        set_target_properties(eh_${name} PROPERTIES UNITY_BUILD OFF)
    endif()
endfunction()

# The test programs' own code is mostly GoogleTest's expanded assertions, which take several times
# longer to optimise than to compile; the engine code they run keeps the build's flags.
function(emberhold_unoptimized target)
    if(EMBERHOLD_UNOPTIMIZED_TESTS)
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()

# emberhold_tests(<name> [THREADED] [TSAN_CASES <filter>] [LABELS <label>] [COST <n>] SOURCES ...
# [LIBS ...]): a GoogleTest program, one CTest test that runs the whole program with its cases
# shuffled (scripts/run-test-program.sh; a failing program is run again case by case for the
# report). THREADED programs start threads: they carry the CTest label "threaded", which
# scripts/tsan.sh runs under ThreadSanitizer. TSAN_CASES (a GoogleTest filter) names the cases
# ThreadSanitizer runs of a program whose threads are only the engine's own (the sound engine's
# streaming thread, the texture readers): the cases that drive those threads (sounds, music, level
# loads and switches, shutdown); its drawing and long play cases start the same threads and would
# only add an hour (EMBERHOLD_TSAN_ALL_CASES runs them all). LABELS gives a label of its own
# instead (netns: tests run inside network namespaces). COST orders the programs: the long ones
# start first in a parallel run.
function(emberhold_tests name)
    if(NOT EMBERHOLD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "THREADED" "COST;TSAN_CASES" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${EMBERHOLD_WARNINGS})
    emberhold_unoptimized(${name})
    # eh_testmain sets the headless environment (null sound driver, no message boxes,
    # sanitizer options) so plain ctest and hand-run test programs behave like ./test.sh.
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} eh_testmain)
    set(labels unit)
    if(ARG_THREADED)
        set(labels threaded)
        set_property(GLOBAL APPEND PROPERTY EMBERHOLD_THREADED_TEST_TARGETS ${name})
    endif()
    # A program with a label of its own (netns) carries that one instead.
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    if(NOT ARG_COST)
        set(ARG_COST 1)
    endif()
    set(arguments "")
    if(ARG_TSAN_CASES)
        set_property(GLOBAL APPEND PROPERTY EMBERHOLD_TSAN_CASE_FILTERS "$<TARGET_FILE:${name}> ${ARG_TSAN_CASES}")
    endif()
    if(EMBERHOLD_TSAN AND ARG_TSAN_CASES AND NOT EMBERHOLD_TSAN_ALL_CASES)
        set(arguments "--gtest_filter=${ARG_TSAN_CASES}")
    endif()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test-program.sh ${PROJECT_BINARY_DIR}/test-results
            $<TARGET_FILE:${name}> ${arguments})
    # The runner stops a hung program itself, judged by progress (a case finished, processor time
    # used), and names its case; a slow program is no hang, so CTest's limit is only a backstop.
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" COST ${ARG_COST} TIMEOUT 21600)
endfunction()

# emberhold_benchmark(<name> SOURCES ... [LIBS ...]): built, never run as a test.
function(emberhold_benchmark name)
    if(NOT EMBERHOLD_BENCHMARKS)
        return()
    endif()
    find_package(benchmark REQUIRED)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    # Some benchmarks time through the tests' support libraries, which exist only with the tests.
    foreach(lib ${ARG_LIBS})
        if(lib MATCHES "^eh_" AND NOT TARGET ${lib})
            message(STATUS "${name} is not built: it needs ${lib}, which EMBERHOLD_TESTS builds")
            return()
        endif()
    endforeach()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${EMBERHOLD_WARNINGS})
    emberhold_unoptimized(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# emberhold_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer program, only with EMBERHOLD_FUZZ.
function(emberhold_fuzzer name)
    if(NOT EMBERHOLD_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The default font's face: DejaVu Sans from the system's font folders (fonts-dejavu-core).
find_file(EMBERHOLD_DEFAULT_FACE DejaVuSans.ttf
    PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF /usr/share/fonts/dejavu /usr/share/fonts
    NO_DEFAULT_PATH)
# The fonts and GUI files (skins, flat pictures, overlays, cursors, the form picture) that the
# resource generator draws once into this folder for the programs that ask for them.
set(EMBERHOLD_GUI_STAGE ${PROJECT_BINARY_DIR}/gui_resources)

# emberhold_use_resources(<target>): the generator's fonts and GUI files are copied into a
# Resources folder beside the target's program whenever they are drawn again (tools/resgen
# draws them; the game itself gets the whole manifest from resgen).
function(emberhold_use_resources target)
    if(NOT TARGET ${target})
        return()
    endif()
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
        set(dir ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(stamp ${dir}/${target}_resources.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${EMBERHOLD_GUI_STAGE}/Resources ${dir}/Resources
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${EMBERHOLD_GUI_STAGE}/gui.stamp
        COMMENT "Fonts and GUI files beside ${target}"
        VERBATIM)
    add_custom_target(${target}_resources DEPENDS ${stamp})
    add_dependencies(${target}_resources gui_resources)
    add_dependencies(${target} ${target}_resources)
endfunction()

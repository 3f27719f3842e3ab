/*
 * Tests the call check: Begin records, for the calling thread only, a call's name, enclosing
 * function, line and file, and clears the last error. FormatReport builds the report from that
 * record plus an error number and text, showing the line one past the number given. End(false)
 * leaves everything as it is; End(true) shows the report and exits with ExitCodeFor of the last
 * error, which the death tests check in a child process.
 */
#include "pal/PAL_Win32CallCheck.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <string>
#include <thread>

namespace
{

using PAL::Win32CallCheck;

class CallCheckDeathTest : public ::testing::Test
{
protected:
    // The threadsafe style re-runs the test binary for each death test instead of forking this
    // process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(CallCheckTest, ReportNamesTheCallItsErrorAndWhereItWasMade)
{
    Win32CallCheck::Begin("SDL_GL_MakeCurrent", "PAL::Window::Destory", 41, "pal/PAL_Window.cpp");
    EXPECT_EQ(Win32CallCheck::FormatReport(1400, "Invalid window handle."),
              "The \"SDL_GL_MakeCurrent\" function failed with error 1400: Invalid window handle.\n"
              "Enclosing Function: PAL::Window::Destory\nFile: pal/PAL_Window.cpp\nLine: 42");

    // No length limit on long texts.
    const std::string longText(2000, 'x');
    EXPECT_NE(Win32CallCheck::FormatReport(1, longText.c_str()).find(longText + "\nEnclosing"),
              std::string::npos);
}

TEST(CallCheckTest, EachThreadReportsItsOwnCall)
{
    PAL::Win32CallCheck::Begin("MainCall", "MainFunction", 10, "main.cpp");
    std::string other;
    // The other thread's Begin must not overwrite the main thread's record.
    std::thread([&other] {
        PAL::Win32CallCheck::Begin("OtherCall", "OtherFunction", 20, "other.cpp");
        other = PAL::Win32CallCheck::FormatReport(1, "x");
        SDL_TLSCleanup(); // the error state SDL keeps for a thread it did not start
    }).join();
    const std::string mine = PAL::Win32CallCheck::FormatReport(1, "x");
    EXPECT_NE(mine.find("MainCall"), std::string::npos) << mine;
    // 10 given, 11 shown.
    EXPECT_NE(mine.find("Line: 11"), std::string::npos) << mine;
    EXPECT_NE(other.find("OtherCall"), std::string::npos) << other;
    EXPECT_NE(other.find("other.cpp"), std::string::npos) << other;
}

TEST(CallCheckTest, ExitCodeIsNeverZero)
{
    // The low eight bits are kept, and a result of zero becomes 1: 256 gives 1, 1400 gives 1400 &
    // 0xFF and -1 gives 255.
    EXPECT_EQ(Win32CallCheck::ExitCodeFor(5), 5);
    EXPECT_EQ(Win32CallCheck::ExitCodeFor(0), 1);
    EXPECT_EQ(Win32CallCheck::ExitCodeFor(256), 1);
    EXPECT_EQ(Win32CallCheck::ExitCodeFor(1400), 1400 & 0xFF);
    EXPECT_EQ(Win32CallCheck::ExitCodeFor(-1), 255);
}

TEST(CallCheckTest, SuccessPassesWhateverTheLastError)
{
    Win32CallCheck::Begin("Something", "Caller", 1, "file.cpp");
    PAL::SetLastError(7);
    // A success leaves the last error as it was; the next Begin clears it to 0.
    Win32CallCheck::End(false);
    EXPECT_EQ(PAL::GetLastError(), 7);
    Win32CallCheck::Begin("Something", "Caller", 1, "file.cpp");
    EXPECT_EQ(PAL::GetLastError(), 0);
}

TEST_F(CallCheckDeathTest, FailureShowsTheReportAndExitsWithTheError)
{
    EXPECT_EXIT(
        {
            Win32CallCheck::Begin("SDL_DoSomething", "Engine::Caller", 99, "some/File.cpp");
            PAL::SetLastError(5);
            Win32CallCheck::End(true);
        },
        ::testing::ExitedWithCode(5),
        "Error.*The \"SDL_DoSomething\" function failed with error 5: .*\nEnclosing Function: "
        "Engine::Caller\n"
        "File: some/File.cpp\nLine: 100");
}

TEST_F(CallCheckDeathTest, FailureWithoutAnErrorNumberStillExits)
{
    // Begin cleared the last error, so the report says error 0 and the exit code is
    // ExitCodeFor(0), which is 1.
    EXPECT_EXIT(
        {
            Win32CallCheck::Begin("SDL_DoSomething", "Engine::Caller", 10, "File.cpp");
            Win32CallCheck::End(true);
        },
        ::testing::ExitedWithCode(1), "failed with error 0: ");
}

TEST_F(CallCheckDeathTest, SystemErrorNumberAndTextAreUsed)
{
    // close(-1) sets errno to EBADF; the report shows its number and the system's text, and the
    // exit code is that number.
    EXPECT_EXIT(
        {
            Win32CallCheck::Begin("close", "Engine::Caller", 10, "File.cpp");
            Win32CallCheck::End(close(-1) != 0);
        },
        ::testing::ExitedWithCode(EBADF), "failed with error 9: Bad file descriptor");
}

} // namespace

/*
 * Drives Engine::Main and RunProgram with a test application that logs each hook together with
 * whether Core is initialized and the box scratch list exists, so the tests can check both order
 * and lifetime. Each fixture test drains the SDL queue first and afterwards checks that Core's
 * count, the box list and the application instance are back where they started. Each frame posts a
 * custom SDL event, so the tests can confirm that every pump consumes what the previous frame
 * posted.
 */
#include "TestApplicationFactory.h"

#include "core/Core_Startup.h"
#include "math/Math_BoundingBox.h"
#include "pal/PAL_Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Owned by the fixture, so it outlives the application and the destructor's entry can be read
// after Main returns.
struct Record
{
    std::vector<std::string> events;
    int frames = 0;
    int shutdowns = 0;
    bool destroyed = false;
    bool eventLeftOver = false; // a frame found the previous frame's event still queued
};

Uint32 MarkerEvent()
{
    // Registered once on first use; the static keeps every call returning the same event type.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Logs what the main loop does and what it finds alive while it does it.
class TestApplication : public Engine::Application
{
public:
    TestApplication(Record& record_, int framesToRun_, int throwAtFrame_ = 0)
        : record(record_), framesToRun(framesToRun_), throwAtFrame(throwAtFrame_)
    {
        Log("made");
    }
    ~TestApplication() override
    {
        Log("destroyed");
        record.destroyed = true;
    }
    std::size_t GetSize() const override { return sizeof(TestApplication); }

    void BeginFrame() override
    {
        ++record.frames;
        // Peeks without removing, for the marker type only; a nonzero count means the pump before
        // this frame left the previous frame's event queued.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, MarkerEvent(), MarkerEvent()) != 0)
            record.eventLeftOver = true;
        Log("begin");
    }
    void FrameUpdate() override
    {
        Log("update");
        // A throwAtFrame of 0 never matches, because frames is incremented to 1 before the first
        // update.
        if (record.frames == throwAtFrame)
            throw std::runtime_error("frame failed");
        // A message for the next pump to take.
        SDL_Event event{};
        event.type = MarkerEvent();
        SDL_PushEvent(&event);
        // Requesting the quit on pass framesToRun ends the loop at the next pump, so exactly
        // framesToRun passes run.
        if (record.frames == framesToRun)
            Exit();
    }
    void EndFrame() override { Log("end"); }
    void Shutdown() override
    {
        ++record.shutdowns;
        Log("shutdown");
    }

private:
    void Log(const char* what)
    {
        // Appends " core" and " boxes" for whichever is alive at that moment, as in "update core
        // boxes".
        record.events.push_back(std::string(what) + (Core::GetInitializeCount() > 0 ? " core" : "") +
                                (Math::GetBoxScratchList() ? " boxes" : ""));
    }

    Record& record;
    int framesToRun;
    int throwAtFrame;
};

class MainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppTesting::DrainEvents();
        // Kept so TearDown compares against the count before the test rather than against zero.
        coreCount = Core::GetInitializeCount();
    }
    void TearDown() override
    {
        // Everything Main started is stopped again, whatever way it left.
        EXPECT_EQ(Core::GetInitializeCount(), coreCount);
        EXPECT_EQ(Math::GetBoxScratchList(), nullptr);
        EXPECT_EQ(Engine::Application::GetInstance(), nullptr);
        AppTesting::DrainEvents();
    }

    Record record;
    int coreCount = 0;
};

TEST_F(MainTest, RunsTheApplicationFramesBetweenStartUpAndShutDown)
{
    std::string commandLine = "unset";
    AppTesting::ScopedFactory factory([&](const char* line) {
        commandLine = line;
        return Engine::ApplicationHandle(new TestApplication(record, 3));
    });
    // The command line reaches the factory unchanged.
    EXPECT_EQ(Engine::Main("a b"), 0);

    EXPECT_EQ(commandLine, "a b");
    const std::vector<std::string> expected = {
        "made core boxes",
        "begin core boxes", "update core boxes", "end core boxes",
        "begin core boxes", "update core boxes", "end core boxes",
        "begin core boxes", "update core boxes", "end core boxes",
        "shutdown core boxes",
        "destroyed core boxes",
    };
    EXPECT_EQ(record.events, expected);
    // Each pass pumps what the frame before it posted.
    EXPECT_FALSE(record.eventLeftOver);
}

TEST_F(MainTest, QuitPendingBeforeTheFirstPassRunsNoFrameButShutsDownOnce)
{
    AppTesting::ScopedFactory factory([&](const char*) {
        Engine::ApplicationHandle application(new TestApplication(record, 1));
        // The quit is requested before Main's first pump, so the loop body never runs, yet
        // Shutdown and destruction still follow.
        application->Exit();
        return application;
    });
    EXPECT_EQ(Engine::Main(""), 0);
    EXPECT_EQ(record.frames, 0);
    EXPECT_EQ(record.shutdowns, 1);
    EXPECT_TRUE(record.destroyed);
}

TEST_F(MainTest, ExceptionsRunTheCleanUpAndReachTheCaller)
{
    {
        AppTesting::ScopedFactory factory([](const char*) -> Engine::ApplicationHandle {
            throw std::runtime_error("no application today");
        });
        EXPECT_THROW(Engine::Main(""), std::runtime_error);
    }
    {
        AppTesting::ScopedFactory factory(
            [&](const char*) { return Engine::ApplicationHandle(new TestApplication(record, 5, 2)); });
        EXPECT_THROW(Engine::Main(""), std::runtime_error);
        EXPECT_EQ(record.frames, 2);
        // The application is released without its orderly shut-down, Core still running.
        EXPECT_EQ(record.shutdowns, 0);
        // The handle is destroyed during unwinding, before Main's catch shuts Core down, so the
        // last entry still shows core and boxes.
        EXPECT_EQ(record.events.back(), "destroyed core boxes");
    }
    {
        // A factory that makes nothing is a failure too, not an empty run.
        AppTesting::ScopedFactory factory([](const char*) { return Engine::ApplicationHandle(); });
        // Main throws on an empty handle instead of returning 0.
        EXPECT_THROW(Engine::Main(""), std::runtime_error);
    }
}

TEST_F(MainTest, ProgramEntryJoinsTheArgumentsAndReportsFailures)
{
    std::string commandLine;
    AppTesting::ScopedFactory factory([&](const char* line) {
        commandLine = line;
        if (commandLine == "fail")
            throw std::runtime_error("the window could not be made");
        Engine::ApplicationHandle application(new TestApplication(record, 1));
        application->Exit();
        return application;
    });
    char program[] = "emberhold";
    char first[] = "--frames";
    char second[] = "3";
    char* arguments[] = {program, first, second};
    EXPECT_EQ(Engine::RunProgram(3, arguments), 0);
    // Arguments after the program name are joined with single spaces.
    EXPECT_EQ(commandLine, "--frames 3");

    char failing[] = "fail";
    char* failingArguments[] = {program, failing};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Engine::RunProgram(2, failingArguments), 1);
    // The message is prefixed with argv[0] and ends in a newline, and the exit status is 1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "emberhold: the window could not be made\n");
}

} // namespace

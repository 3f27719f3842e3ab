/*
 * Runs the engine between Core start-up and shut-down. Main brackets the application's whole life
 * with Core and the box scratch list, and tears both down on a normal return and when an exception
 * escapes. RunProgram turns argv into one command line and turns an escaping exception into exit
 * status 1.
 */
#include "app/Engine_Main.h"

#include "core/Core_Startup.h"
#include "math/Math_BoundingBox.h"
#include "pal/PAL_Window.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace Engine
{

int Main(const char* commandLine)
{
    Core::Initialize();
    Math::CreateBoxScratchList();
    // Set just before the normal-path destroy, so the catch block does not free the scratch list a
    // second time if that call throws.
    bool boxListFreed = false;
    try
    {
        ApplicationHandle application = CreateApplication(commandLine ? commandLine : "");
        if (!application)
            throw std::runtime_error("the program made no application");
        while (PAL::PumpMessages())
        {
            application->BeginFrame();
            application->FrameUpdate();
            application->EndFrame();
        }
        application->Shutdown();
        // Releases the handle here, so the application is destroyed while Core and the box list
        // still exist.
        application = nullptr;
        boxListFreed = true;
        Math::DestroyBoxScratchList();
    }
    catch (...)
    {
        // The handle went with the unwinding; the rest is torn down before passing it on.
        if (!boxListFreed)
            Math::DestroyBoxScratchList();
        Core::Shutdown();
        throw;
    }
    Core::Shutdown();
    return 0;
}

int RunProgram(int argc, char** argv)
{
    std::string commandLine;
    // Starting at 1 skips the program name: {"emberhold", "--frames", "3"} becomes "--frames 3".
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    try
    {
        return Main(commandLine.c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "emberhold", error.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "%s: stopped by an unknown error\n", argc > 0 ? argv[0] : "emberhold");
    }
    return 1;
}

} // namespace Engine

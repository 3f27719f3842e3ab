/*
 * Tracks the most recently built Application in one global pointer and gives every frame hook an
 * empty default; Exit hands the quit request to the platform layer.
 */
#include "app/Engine_Application.h"

#include "pal/PAL_Window.h"

namespace Engine
{
namespace
{
Application* g_application = nullptr;
}

Application::Application()
{
    g_application = this;
}

Application::~Application()
{
    // Only the registered instance clears the pointer, so destroying an older application leaves a
    // newer one reachable.
    if (g_application == this)
        g_application = nullptr;
}

void Application::BeginFrame() {}
void Application::FrameUpdate() {}
void Application::EndFrame() {}
void Application::Shutdown() {}

void Application::Exit()
{
    PAL::RequestQuit();
}

Application* Application::GetInstance()
{
    return g_application;
}

} // namespace Engine

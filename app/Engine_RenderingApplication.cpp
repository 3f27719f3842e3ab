/*
 * Builds the window, input devices, renderer and font cache in the constructor and releases them
 * in the destructor, fonts first. Frames are timed with one stopwatch. BeginFrame starts it.
 * EndFrame presents, waits through Idle until frameTime milliseconds have passed if the rate is
 * locked, and derives the measured rate before resetting. A file-scope pointer records the latest
 * instance, and the window's close callback reaches the running application through
 * Application::GetInstance to end the main loop.
 */
#include "app/Engine_RenderingApplication.h"

#include "pal/PAL_ThreadManager.h"
#include "renderer/Renderer_RenderingContextSettings.h"
#include "scene/Engine_Sprite.h"

#include <cmath>

namespace Engine
{
namespace
{
RenderingApplication* g_renderingApplication = nullptr;
}

// Runs inside the member initializer list, so the sample count reaches the platform before the
// window member is constructed; it returns the width only so the call can stand in the window's
// first argument.
int RenderingApplication::PrepareWindow(const RenderingSettings& settings)
{
    PAL::SetPixelFormatSamples(settings.samples);
    return settings.width;
}

RenderingApplication::RenderingApplication(const RenderingSettings& settings)
    : window(PrepareWindow(settings), settings.height)
{
    frameStopwatch.Clear();
    fontCache.emplace();
    // Hands the member's current folder to the scene-wide setting, so both agree from construction
    // on.
    Engine::SetTextureFolder(textureFolder);
    g_renderingApplication = this;

    // For full screen, the window is made borderless and top-most at the origin with the requested
    // client size before the renderer is created on it.
    if (settings.fullScreen)
    {
        window.SetBorder(false);
        window.SetPosition(0, 0);
        window.SetClientSize(settings.width, settings.height);
        window.SetTopMost(true);
    }
    window.SetResizable(false);
    window.SetMaximizeBox(false);
    window.SetVisible(true);
    window.SetCloseCallback(&RenderingApplication::OnWindowClose);

    mouse = Input::CreateMouse();
    // The mouse is bound to the window only when one was made.
    if (mouse)
        mouse->SetWindow(window.GetHandle());
    keyboard = Input::CreateKeyboard();

    RenderingContextSettings context(settings.width, settings.height);
    context.refreshRate = settings.refreshRate;
    context.sampleCount = settings.samples;
    context.fullScreen = settings.fullScreen;
    context.verticalSync = settings.verticalSync;
    context.window = &window;
    // The renderer may come back empty; every renderer-dependent member below checks the handle
    // before use.
    renderer = Renderer::CreateRenderer(context);
    // Full screen asked for and not had (the renderer cleared its flag): the program runs in
    // an ordinary window, as a return from full screen leaves it.
    if (settings.fullScreen && renderer && !renderer->GetContextSettings().fullScreen)
    {
        window.SetBorder(true);
        window.SetTopMost(false);
    }
}

RenderingApplication::~RenderingApplication()
{
    // Fonts hold textures of the renderer's context: they go first.
    fontCache.reset();
    renderer = nullptr;
    keyboard = nullptr;
    mouse = nullptr;
    // Detaches the close callback before the window member itself is destroyed.
    window.SetCloseCallback(nullptr);
    // Clears the scene's folder only while it is still this application's, leaving a folder set
    // elsewhere in place.
    if (Engine::GetTextureFolder() == textureFolder)
        Engine::SetTextureFolder(Core::String());
    if (g_renderingApplication == this)
        g_renderingApplication = nullptr;
}

void RenderingApplication::BeginFrame()
{
    frameStopwatch.Start();
}

void RenderingApplication::EndFrame()
{
    if (renderer)
        renderer->Present();
    if (frameRateLocked)
    {
        // Waits through Idle until the frame has lasted frameTime milliseconds; at 60 Hz that is
        // about 16.67 ms per pass.
        while (frameStopwatch.GetElapsed() < frameTime)
            Idle();
    }
    // Converts the frame's milliseconds to frames per second: a 20 ms frame gives 1000 / 20 = 50.
    currentFrameRate = 1000.0 / frameStopwatch.GetElapsed();
    frameStopwatch.Reset();
}

void RenderingApplication::Idle()
{
    PAL::ThreadManager::Sleep(0, nullptr);
}

void RenderingApplication::SetDesiredFrameRate(double rate)
{
    // The negated comparison also rejects NaN, since every comparison with NaN is false; 0,
    // negatives and infinity are rejected as well, leaving the previous rate and frame time
    // unchanged.
    if (!(rate > 0.0) || std::isinf(rate))
        return;
    desiredFrameRate = rate;
    // Frame time in milliseconds: a rate of 60 gives 16.67 ms, and the default 1000 matches the
    // initial 1 ms.
    frameTime = 1000.0 / rate;
}

void RenderingApplication::SetTextureFolder(const Core::String& folder)
{
    textureFolder = folder;
    Engine::SetTextureFolder(folder);
}

void RenderingApplication::SetVSync(bool enable)
{
    if (renderer)
        renderer->EnableVSync(enable);
}

bool RenderingApplication::IsVSync()
{
    return renderer && renderer->IsVSyncEnabled();
}

bool RenderingApplication::IsFullScreen()
{
    return renderer && renderer->GetContextSettings().fullScreen;
}

void RenderingApplication::ToggleFullScreen(bool fullScreen)
{
    // SetFullScreen switches the current state, so it is called only when the requested state
    // differs.
    if (renderer && fullScreen != IsFullScreen())
        renderer->SetFullScreen();
}

void RenderingApplication::AutoToggleFullScreen()
{
    // Switches on every call, whatever the current state.
    if (renderer)
        renderer->SetFullScreen();
}

void RenderingApplication::OnWindowClose(PAL::Window*, bool&)
{
    // The static callback ignores its window argument and the cancel flag and finds the running
    // application through the base's global pointer.
    if (Application* application = Application::GetInstance())
        application->Exit();
}

RenderingApplication* RenderingApplication::GetInstance()
{
    return g_renderingApplication;
}

} // namespace Engine

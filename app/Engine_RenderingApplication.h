#pragma once
// The application with a window, mouse, keyboard, renderer and fonts: it presents the
// picture at the end of every frame, can hold the frame rate down and measures it.

#include "app/Engine_Application.h"
#include "core/Core_Clock.h"
#include "core/Core_String.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_IRenderer.h"
#include "scene/Engine_BitmapFont.h"

#include <cstdint>
#include <optional>

namespace Engine
{

struct RenderingSettings
{
    RenderingSettings(std::int32_t width_, std::int32_t height_) : width(width_), height(height_) {}

    std::int32_t width;
    std::int32_t height;
    std::int32_t refreshRate = 85; // Hz, in full screen
    std::int32_t samples = 0;      // multisampling, 0 for none
    bool fullScreen = false;
    bool verticalSync = true;
};

// The application's window.
class RenderingWindow : public PAL::Window
{
public:
    RenderingWindow(int width, int height) : PAL::Window(width, height) {}
};

class RenderingApplication : public Application
{
public:
    explicit RenderingApplication(const RenderingSettings& settings);
    ~RenderingApplication() override;
    std::size_t GetSize() const override { return sizeof(RenderingApplication); }

    // Starts the frame's stopwatch.
    void BeginFrame() override;
    // Presents, waits out the rest of the frame time when the rate is locked, measures the rate.
    void EndFrame() override;
    // What the locked frame does while it waits: gives up the processor for a moment.
    virtual void Idle();

    void LockFrameRate(bool lock) { frameRateLocked = lock; }
    bool IsFrameRateLocked() const { return frameRateLocked; }
    // Rates that are not above 0 are ignored: a locked frame could never end.
    void SetDesiredFrameRate(double rate);
    double GetDesiredFrameRate() const { return desiredFrameRate; }
    // Measured over the last frame.
    double GetCurrentFrameRate() const { return currentFrameRate; }
    double GetFrameTime() const { return frameTime; }

    RenderingWindow& GetWindow() { return window; }
    // Empty when no renderer could be made (no display).
    const Renderer::RendererHandle& GetRenderer() const { return renderer; }
    const Core::ObjectHandle<Input::Keyboard>& GetKeyboard() const { return keyboard; }
    const Core::ObjectHandle<Input::Mouse>& GetMouse() const { return mouse; }
    FontCache& GetFontCache() { return *fontCache; }

    // Also the folder the scene's animations load their sheets from.
    void SetTextureFolder(const Core::String& folder);
    const Core::String& GetTextureFolder() const { return textureFolder; }

    void SetVSync(bool enable);
    bool IsVSync();
    bool IsFullScreen();
    // Switches only when `fullScreen` differs from the current state.
    void ToggleFullScreen(bool fullScreen);
    void AutoToggleFullScreen();

    // The window's close callback: ends the main loop.
    static void OnWindowClose(PAL::Window* window, bool& cancel);

    // The rendering application built last, until it is destroyed.
    static RenderingApplication* GetInstance();

private:
    // The window's pixel format is fixed at creation: the sample count goes first.
    static int PrepareWindow(const RenderingSettings& settings);

    Renderer::RendererInit rendererInit;
    Core::Stopwatch frameStopwatch;
    RenderingWindow window;
    std::optional<FontCache> fontCache;
    Core::ObjectHandle<Input::Mouse> mouse;
    Core::ObjectHandle<Input::Keyboard> keyboard;
    Renderer::RendererHandle renderer;
    Core::String textureFolder;
    double frameTime = 1.0;
    double desiredFrameRate = 1000.0;
    double currentFrameRate = 0.0;
    bool frameRateLocked = false;
};

} // namespace Engine

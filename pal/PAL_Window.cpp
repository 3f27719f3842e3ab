#include "pal/PAL_Window.h"

#include "pal/PAL_Icon.h"

#include "core/Core_Log.h"
#include "pal/PAL_NativeWindow.h"
#include "pal/PAL_Video.h"
#include "pal/PAL_Win32CallCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PAL
{
namespace
{

// Key under which every SDL window keeps its Window object.
const char* const kWindowKey = "PAL::Window";

int g_samples = 0;

// How long a running window manager is given to carry out a full-screen request.
constexpr std::chrono::milliseconds kFullScreenWait{500};

// Icon files larger than this are not read.
constexpr std::streamoff kMaximumIconFileSize = 16 * 1024 * 1024;

void SetFramebufferAttributes(int samples)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Frame thickness left of and above the client area (0 without decorations).
Point FrameOffset(SDL_Window* window)
{
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0)
        return Point();
    return Point{left, top};
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(Core::ToNativePath(path), std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaximumIconFileSize)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

} // namespace

void SetPixelFormatSamples(int samples)
{
    g_samples = samples > 0 ? samples : 0;
}

Window::Window(int width, int height)
{
    if (!InitializeVideo())
        return;

    // Centred in the usable area of the main screen when it fits, else at the origin.
    int left = 0;
    int top = 0;
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 && width < area.w && height < area.h)
    {
        left = area.x + (area.w - width) / 2;
        top = area.y + (area.h - height) / 2;
    }

    // The framebuffer's format is fixed when the window is created, so it is asked for now.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SetFramebufferAttributes(g_samples);
    SDL_Window* window = SDL_CreateWindow("", left, top, width, height, flags);
    if (!window && g_samples > 0)
    {
        SetFramebufferAttributes(0);
        window = SDL_CreateWindow("", left, top, width, height, flags);
    }
    if (!window)
    {
        const std::string what = "window " + std::to_string(width) + " x " + std::to_string(height);
        ReportSdlFailure(what.c_str(), "SDL_CreateWindow");
        return;
    }
    SDL_SetWindowData(window, kWindowKey, this);
    handle = ToWindowHandle(window);
    if (createdCallback)
        createdCallback(this);
    if (visible)
        SetVisible(true);
}

Window::~Window()
{
    Destory();
}

Window* Window::FromHandle(WindowHandle windowHandle)
{
    SDL_Window* window = ToSdlWindow(windowHandle);
    return window ? static_cast<Window*>(SDL_GetWindowData(window, kWindowKey)) : nullptr;
}

void Window::ApplyStyle()
{
    SDL_Window* window = ToSdlWindow(handle);
    if (!window)
        return;
    // The size the window has, not SDL's record: after a full-screen request that nobody
    // carried out, SDL reports the display's size until the next pump.
    NoteWindowChange();
    ClientRect client;
    GetRealClientRect(window, client);
    const int width = client.width;
    const int height = client.height;
    // X11 has no separate caption or frame switches: a window is decorated or not. The
    // minimize and maximize boxes belong to the window manager and are only recorded.
    SDL_SetWindowBordered(window, border && caption ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window, border && resizable ? SDL_TRUE : SDL_FALSE);
    int newWidth = 0;
    int newHeight = 0;
    SDL_GetWindowSize(window, &newWidth, &newHeight);
    if (newWidth != width || newHeight != height)
        SDL_SetWindowSize(window, width, height);
}

void Window::SetMaximizeBox(bool enable)
{
    maximizeBox = enable;
    ApplyStyle();
}

void Window::SetBorder(bool enable)
{
    border = enable;
    ApplyStyle();
}

void Window::SetResizable(bool enable)
{
    resizable = enable;
    ApplyStyle();
}

void Window::SetTopMost(bool enable)
{
    if (SDL_Window* window = ToSdlWindow(handle))
        SDL_SetWindowAlwaysOnTop(window, enable ? SDL_TRUE : SDL_FALSE);
}

void Window::SetVisible(bool show)
{
    visible = show;
    SDL_Window* window = ToSdlWindow(handle);
    if (!window)
        return;
    NoteWindowChange();
    if (show)
        SDL_ShowWindow(window);
    else
        SDL_HideWindow(window);
}

void Window::SetClientSize(int width, int height)
{
    if (SDL_Window* window = ToSdlWindow(handle))
    {
        NoteWindowChange();
        SDL_SetWindowSize(window, width, height);
    }
}

void Window::SetPosition(int x, int y)
{
    if (SDL_Window* window = ToSdlWindow(handle))
    {
        NoteWindowChange();
        const Point frame = FrameOffset(window);
        SDL_SetWindowPosition(window, x + frame.x, y + frame.y);
    }
}

Point Window::GetPosition() const
{
    Point position;
    if (SDL_Window* window = ToSdlWindow(handle))
    {
        ClientRect client;
        GetRealClientRect(window, client);
        position = client.origin;
        const Point frame = FrameOffset(window);
        position.x -= frame.x;
        position.y -= frame.y;
    }
    return position;
}

bool Window::IsFullScreen() const
{
    SDL_Window* window = ToSdlWindow(handle);
    if (!window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN)) !=
                       (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN))
        return false;
    // SDL sets its flag and its size on request; the window system says whether it happened.
    ClientRect client;
    SDL_Rect display;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (!GetRealClientRect(window, client) || SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0)
        return false;
    return client == ClientRect{Point{display.x, display.y}, display.w, display.h};
}

bool Window::WaitUntilFullScreen() const
{
    SDL_Window* window = ToSdlWindow(handle);
    if (!window)
        return false;
    // Without a window manager nobody will carry the request out: the answer is now.
    const bool managed = HasWindowManager(window);
    const auto deadline = std::chrono::steady_clock::now() + kFullScreenWait;
    for (;;)
    {
        NoteWindowChange();
        if (IsFullScreen())
            return true;
        if (!managed || std::chrono::steady_clock::now() >= deadline)
            return false;
        SDL_Delay(10);
    }
}

void Window::SetPictureSize(int width, int height)
{
    const bool valid = width > 0 && height > 0;
    pictureWidth = valid ? width : 0;
    pictureHeight = valid ? height : 0;
}

bool Window::GetPicturePlacement(PicturePlacement& placement) const
{
    SDL_Window* window = ToSdlWindow(handle);
    ClientRect client;
    if (!window || !GetRealClientRect(window, client))
        return false;
    placement = PicturePlacement{};
    placement.clientOrigin = client.origin;
    placement.clientWidth = client.width;
    placement.clientHeight = client.height;
    const std::int64_t width = client.width;
    const std::int64_t height = client.height;
    if (pictureWidth == 0 || width <= 0 || height <= 0 || (width == pictureWidth && height == pictureHeight))
    {
        // As drawn: the whole client area is the picture.
        placement.pictureWidth = placement.width = client.width;
        placement.pictureHeight = placement.height = client.height;
        return true;
    }
    placement.pictureWidth = pictureWidth;
    placement.pictureHeight = pictureHeight;
    // The largest size of the picture's shape that fits, rounded to whole pixels.
    if (width * pictureHeight <= height * pictureWidth)
    {
        placement.width = client.width;
        placement.height = static_cast<int>((width * pictureHeight + pictureWidth / 2) / pictureWidth);
    }
    else
    {
        placement.height = client.height;
        placement.width = static_cast<int>((height * pictureWidth + pictureHeight / 2) / pictureHeight);
    }
    placement.width = std::clamp(placement.width, 1, client.width);
    placement.height = std::clamp(placement.height, 1, client.height);
    placement.x = (client.width - placement.width) / 2;
    placement.y = (client.height - placement.height) / 2;
    return true;
}

void Window::SetTitle(const char* text)
{
    title = Core::String(text);
    if (SDL_Window* window = ToSdlWindow(handle))
        SDL_SetWindowTitle(window, title.c_str());
}

void Window::SetIcon(const char* fileName)
{
    iconFile = Core::String(fileName);
    SDL_Window* window = ToSdlWindow(handle);
    std::vector<std::uint8_t> bytes;
    Bitmap image;
    if (!window || !fileName)
        return;
    if (!ReadWholeFile(fileName, bytes))
    {
        Core::ReportRefusedFile("icon", fileName, "missing, empty or larger than 16 MB");
        return;
    }
    if (!DecodeIcon(bytes.data(), bytes.size(), image))
    {
        Core::ReportRefusedFile("icon", fileName, "not an icon the engine can read");
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height,
                                                              32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
    {
        ReportSdlFailure("icon", "SDL_CreateRGBSurfaceWithFormatFrom");
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

void Window::Destory()
{
    pixelFormat = 0;
    SDL_Window* window = ToSdlWindow(handle);
    handle = nullptr;
    if (!window)
        return;
    NoteWindowChange();
    if (SDL_GL_GetCurrentWindow() == window)
    {
        Win32CallCheck::Begin("SDL_GL_MakeCurrent", "PAL::Window::Destory", __LINE__, __FILE__);
        Win32CallCheck::End(SDL_GL_MakeCurrent(window, nullptr) != 0);
    }
    if (destroyedCallback)
        destroyedCallback(this);
    SDL_SetWindowData(window, kWindowKey, nullptr);
    SDL_DestroyWindow(window);
}

void Window::WindowProcedure(const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT)
        return;
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
        if (shownCallback)
            shownCallback(this, event.window.event == SDL_WINDOWEVENT_SHOWN);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (paintCallback)
            paintCallback(this);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (minimizedCallback)
            minimizedCallback(this);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (maximizedCallback)
            maximizedCallback(this);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (restoredCallback)
            restoredCallback(this);
        break;
    case SDL_WINDOWEVENT_RESIZED:
        if (sizingCallback)
            sizingCallback(this, event.window.data1, event.window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (activatedCallback)
            activatedCallback(this, event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SDL_WINDOWEVENT_CLOSE:
    {
        // The close button and Alt+F4 arrive alike from the window manager; the window
        // itself stays until it is destroyed.
        bool cancel = false;
        if (closeCallback)
            closeCallback(this, cancel);
        if (!cancel)
            RequestQuit();
        break;
    }
    default:
        break;
    }
}

bool PumpMessages()
{
    if (!InitializeEvents())
        return true;
    // A move or resize by the window manager is noted as its event is queued (see
    // WatchWindowChanges), so a pump in which nothing changed asks the window system nothing.
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
        {
#if SDL_VERSION_ATLEAST(2, 0, 18)
            // Polling stops at the marker SDL queued behind this cycle's events; left there, it
            // would end the next pump before anything queued after it, a later quit included.
            SDL_FlushEvent(SDL_POLLSENTINEL);
#endif
            return false;
        }
        if (event.type != SDL_WINDOWEVENT)
            continue;
        // Look the window up for each event: a callback may have destroyed it.
        if (Window* window = Window::FromHandle(HandleFromWindowId(event.window.windowID)))
            window->WindowProcedure(event);
        // A quit the event posted (a close) waits behind the cycle's marker; taken now, so no
        // frame (a level switch's can take seconds) runs between a close and the loop's end.
        if (SDL_HasEvent(SDL_QUIT))
        {
            SDL_FlushEvent(SDL_QUIT);
#if SDL_VERSION_ATLEAST(2, 0, 18)
            SDL_FlushEvent(SDL_POLLSENTINEL);
#endif
            return false;
        }
    }
    return true;
}

void RequestQuit()
{
    if (!InitializeEvents())
        return;
    // Like the quit message it stands for, a quit is a state, not a count.
    if (SDL_HasEvent(SDL_QUIT))
        return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace PAL

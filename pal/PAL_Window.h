#pragma once
// The rendering window, its message pump and the quit request.

#include "core/Core_String.h"
#include "pal/PAL_Handles.h"
#include "pal/PAL_PictureSpan.h"

union SDL_Event;

namespace PAL
{

// Where the picture the program draws is shown in a window's client area.
struct PicturePlacement
{
    Point clientOrigin; // screen position of the client area's top-left pixel
    int clientWidth = 0;
    int clientHeight = 0;
    int pictureWidth = 0; // the picture as drawn, at the client area's lower-left corner
    int pictureHeight = 0;
    // The picture as shown, in client pixels from the client area's top-left corner.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsScaled() const { return width != pictureWidth || height != pictureHeight; }
    // Shown where it is drawn and as large: the present has nothing to move, the pointer nothing
    // to map. A picture of the client area's width or height may still have to move to the middle.
    bool IsAsDrawn() const
    {
        return !IsScaled() && x == 0 && y == clientHeight - pictureHeight;
    }
    // The picture's sides as shown, from the shown rectangle's top-left corner.
    PictureSpan Horizontal() const { return PictureSpan{pictureWidth, width}; }
    PictureSpan Vertical() const { return PictureSpan{pictureHeight, height}; }
};

class Window
{
public:
    using Callback = void (*)(Window* window);
    // The callback may set `cancel` to refuse what is asked for.
    using CancelCallback = void (*)(Window* window, bool& cancel);
    using SizingCallback = void (*)(Window* window, int clientWidth, int clientHeight);
    using StateCallback = void (*)(Window* window, bool state);

    // Creates the window hidden, its client area width x height, centred in the screen's
    // usable area when it fits, else at (0, 0). Without a display no window is made and
    // GetHandle answers none.
    Window(int width, int height);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Writes the style flags to the window, keeping the client size.
    void ApplyStyle();
    void SetMaximizeBox(bool enable);
    void SetBorder(bool enable);
    void SetResizable(bool enable);
    void SetTopMost(bool enable);
    void SetVisible(bool visible);
    void SetClientSize(int width, int height);
    // Position of the window's outer top-left corner on the screen.
    void SetPosition(int x, int y);
    Point GetPosition() const;
    WindowHandle GetHandle() const { return handle; }
    // True when the window system shows the window full screen: asked for, shown, and its
    // client area covering its display. Asking is not enough: with no window manager to carry
    // the request out, the window keeps its size while SDL reports the display's.
    bool IsFullScreen() const;
    // IsFullScreen, after giving a running window manager a moment (at most half a second) to
    // carry out a request just made; without one the answer comes at once.
    bool WaitUntilFullScreen() const;

    // The size of the picture the program draws at the client area's lower-left corner; 0 x 0
    // (the default) shows it as drawn. Set, and with a client area of another size (a full
    // screen on a display without that mode), the picture is shown scaled to the client area
    // keeping its shape, centred between black bars, and the pointer is read through the same
    // mapping (PictureSpan).
    void SetPictureSize(int width, int height);
    // False without a window.
    bool GetPicturePlacement(PicturePlacement& placement) const;

    void SetCloseCallback(CancelCallback callback) { closeCallback = callback; }

    void SetTitle(const char* text);
    const Core::String& GetTitle() const { return title; }
    // Loads the icon from an .ico file; the name is kept even when the file cannot be read.
    void SetIcon(const char* fileName);
    const Core::String& GetIconFile() const { return iconFile; }

    // The pixel format is fixed when the window is created (see SetPixelFormatSamples);
    // this only records the index the renderer chose.
    void SetPixelFormat(int index) { pixelFormat = index; }
    int GetPixelFormat() const { return pixelFormat; }

    void Destory();

    // Handles one window event taken off the queue by PumpMessages.
    void WindowProcedure(const SDL_Event& event);

    // The window of a handle, or null.
    static Window* FromHandle(WindowHandle handle);

private:
    WindowHandle handle = nullptr;
    Core::String title;
    Core::String iconFile;
    bool maximizeBox = true; // the window manager draws the boxes: only recorded
    bool caption = true;
    bool border = true;
    bool visible = false;
    bool resizable = true;

    // Event hooks; the engine sets only the close callback. Minimize, maximize and
    // screen-saver requests have no counterpart on X11 and have no hooks.
    Callback minimizedCallback = nullptr;
    Callback maximizedCallback = nullptr;
    Callback restoredCallback = nullptr;
    SizingCallback sizingCallback = nullptr;
    StateCallback shownCallback = nullptr;
    Callback paintCallback = nullptr;
    CancelCallback closeCallback = nullptr;
    Callback createdCallback = nullptr;
    Callback destroyedCallback = nullptr;
    StateCallback activatedCallback = nullptr;

    int pixelFormat = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
};

// OpenGL framebuffer of windows created from now on: RGBA 8-8-8-8, depth 24, stencil 8,
// double buffered, with this many samples per pixel (0 = no multisampling).
void SetPixelFormatSamples(int samples);

// Takes every pending event off the queue and dispatches it; answers false as soon as it
// takes the quit event, leaving the events behind it queued. A quit posted while it runs (the
// one a close posts) is taken at once; other events posted meanwhile wait for the next call.
bool PumpMessages();
// Posts the quit event; a quit already pending is not doubled.
void RequestQuit();

} // namespace PAL

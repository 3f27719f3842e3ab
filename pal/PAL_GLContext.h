#pragma once
// OpenGL contexts on the platform's windows, buffer swaps, entry points, swap interval,
// the main screen's display modes and the full-screen switch of a window.

#include "pal/PAL_Handles.h"

#include <vector>

namespace PAL
{

struct NativeGLContext;
using GLContextHandle = NativeGLContext*;

// One display mode of the main screen. A refresh rate of 0 means the system does not say.
struct DisplayModeRecord
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

// The framebuffer of the current context.
struct GLFramebufferInfo
{
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int samples = 0; // 0 when not multisampled
    bool doubleBuffered = false;
};

// Every mode of the main screen in the order the system lists them; empty without a display.
std::vector<DisplayModeRecord> ListDisplayModes();
// The main screen's current mode; false (mode untouched) without a display.
bool GetCurrentDisplayMode(DisplayModeRecord& mode);
// Whether the main screen can take a mode at least as large as this one.
bool CanSetDisplayMode(const DisplayModeRecord& mode);
// Full screen in `mode` when the screen has a mode of its size (the closest refresh rate), else
// over the screen in its current mode; null returns the window to the desktop.
// False when the system refuses the request. A request taken is not a window made full screen
// (a window manager carries it out, or nobody does): Window::IsFullScreen says what happened.
bool SetWindowFullScreen(WindowHandle window, const DisplayModeRecord* mode);

// A compatibility-profile context for the window (made current by the system); null on
// failure, with the reason in the platform's error text.
GLContextHandle CreateGLContext(WindowHandle window);
// Makes the context current on the window; a null context makes none current.
bool MakeGLContextCurrent(WindowHandle window, GLContextHandle context);
void DeleteGLContext(GLContextHandle context);
void SwapGLBuffers(WindowHandle window);
// Null where the system has no such function. Some systems answer a stub for any name, so
// callers check the extension list before they call what they fetched.
void* GetGLProcAddress(const char* name);
// Whether the system lets the program choose the swap interval.
bool CanSetGLSwapInterval();
// 1 waits for the vertical retrace, 0 does not; false when refused.
bool SetGLSwapInterval(int interval);
// False without a current context.
bool GetGLFramebufferInfo(GLFramebufferInfo& info);

} // namespace PAL

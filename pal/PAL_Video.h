#pragma once
// Internal to pal/: SDL start-up and the handle conversions. Never included outside pal/.

#include "pal/PAL_Handles.h"

#include <SDL.h>

namespace PAL
{

// Writes `<what>: <call> failed: <SDL's reason>` as one line to the standard error stream.
void ReportSdlFailure(const char* what, const char* call);

// Starts SDL's event queue once per process; false when SDL refuses.
bool InitializeEvents();
// Starts SDL video once per process (events included); false without a usable display.
bool InitializeVideo();
// Installs the input device's watch on queued events (key presses, pointer motion).
void WatchInputEvents();

// A handle carries the SDL window id, so a handle that outlived its window finds nothing
// instead of pointing at freed memory.
SDL_Window* ToSdlWindow(WindowHandle handle);
WindowHandle ToWindowHandle(SDL_Window* window);
WindowHandle HandleFromWindowId(Uint32 id);

} // namespace PAL

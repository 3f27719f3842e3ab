#pragma once
// Internal to pal/: what the window system itself says of a window. SDL records what it last
// asked for: a full-screen request that no window manager carried out leaves it reporting the
// display's size for a window that kept its own. Never included outside pal/.

#include "pal/PAL_Video.h"

namespace PAL
{

struct ClientRect
{
    Point origin; // screen position of the client area's top-left pixel
    int width = 0;
    int height = 0;
    bool operator==(const ClientRect&) const = default;
};

// The client area as the window system has it, read again only after a change the platform
// layer makes to a window or one the window system reports (see NoteWindowChange); SDL's
// record where the window system cannot be asked. False without a window.
bool GetRealClientRect(SDL_Window* window, ClientRect& rect);
// Called by whatever may move or resize a window: the next GetRealClientRect asks again.
void NoteWindowChange();
// Has the window system's reports of moves, resizes, maps and unmaps call NoteWindowChange as
// they are queued. Called once, when video starts.
void WatchWindowChanges();
// Whether a window manager runs that could carry out a full-screen request; true where the
// window system cannot be asked.
bool HasWindowManager(SDL_Window* window);

} // namespace PAL

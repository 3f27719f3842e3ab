#pragma once
// The X server as a test sees it, beside the program: the requests the program's connection
// has sent, a window moved behind the program's back, the window manager's record of a window
// and the screen as it is shown.

#include "pal/PAL_Handles.h"
#include "pal/PAL_Image.h"

#include <functional>
#include <string>
#include <vector>

namespace PAL::Testing
{

// Whether the window is on an X server these helpers can ask.
bool HasWindowSystem(WindowHandle window);
// Requests sent so far on the window's connection to the X server (0 without one). Two
// readings with nothing in between that asked the server anything are equal.
unsigned long CountWindowSystemRequests(WindowHandle window);
// Moves the window to (x, y) on the screen without the program, as a window manager moves a
// window it does not decorate, and waits until the server did it.
bool MoveWindowBehindTheProgram(WindowHandle window, int x, int y);
// The whole screen the window is on, as shown.
bool ReadScreen(WindowHandle window, Bitmap& picture);
// The names of the _NET_WM_STATE atoms the window carries ("_NET_WM_STATE_HIDDEN", ...).
std::vector<std::string> GetWindowStates(WindowHandle window);
// Whether the window is mapped and every ancestor is too.
bool IsWindowViewable(WindowHandle window);
// Moves the pointer to (x, y) on the screen, as the player's mouse does.
bool WarpPointer(WindowHandle window, int x, int y);
// Gives the input focus to another program's window, as a click on another program does.
bool TakeFocusAway(WindowHandle window);
// Gives the input focus to the window, as a click on it does.
bool GiveFocus(WindowHandle window);
// Asks the window manager to close the window (_NET_CLOSE_WINDOW, as wmctrl -c does); the
// manager sends the program the close request its close button and Alt+F4 send.
bool AskWindowManagerToClose(WindowHandle window);
// Waits until a window manager runs on the X server named by DISPLAY, for as long as `starting`
// holds (its program still runs); false when it ended first or the server cannot be reached.
bool WaitForWindowManager(const std::function<bool()>& starting);
// Pumps the program's window events, with a short sleep between pumps for the X server's turn,
// until `arrived` holds. No limit of its own: the server answers late only on a loaded machine,
// and an answer that never comes is a hang the test runner stops and names the case of; a line
// saying what is awaited is printed once the wait has lasted many pumps, for that report.
void PumpUntil(const std::function<bool()>& arrived, const char* what);

} // namespace PAL::Testing

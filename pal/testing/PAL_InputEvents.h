#pragma once
// Input events queued as the platform would queue them, for tests of the keyboard and mouse
// over a real window (the message pump and the device see them as real events).

#include "pal/PAL_Handles.h"

namespace PAL::Testing
{

// Queues a press and a release of the key with this virtual-key code; false when no key has it.
bool QueueKeyTap(int virtualKey);
// Queues the pointer's motion to (x, y) in the window's client pixels, y counted from the top.
bool QueuePointerMotion(WindowHandle window, int x, int y);
// Queues a press and a release of a mouse button over the window (0 left, 1 middle, 2 right).
bool QueueButtonTap(WindowHandle window, int button);
// Queues the pointer's leaving the window.
bool QueuePointerLeave(WindowHandle window);

} // namespace PAL::Testing

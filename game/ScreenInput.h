#pragma once
// What the screen levels and the menu cursors ask of the running Game: its keyboard's and
// mouse's queries (false, or 0, while no Game or device is there) and level requests.

#include "math/Math_Vector2D.h"

#include <cstdint>

namespace ScreenInput
{

bool IsKeyTriggered(int keyIndex);
bool IsAnyKeyPressed();
// Mouse buttons: 0 left, 1 middle, 2 right.
bool IsButtonTriggered(int button);
bool IsButtonPressed(int button);
// The cursor in the window's client area in whole pixels, y up from the bottom.
int GetCursorX();
int GetCursorY();
// Moves the system cursor to a client position (y from the bottom).
void SetCursorPosition(int x, int y);
// Where a screen's cursor object stands for the mouse: (mouse x - 300, mouse y - 400), the
// layer position of the pixel under the cursor in the menus' 800 x 600 view.
Math::Vector2D GetFollowingPosition();

void RequestLevel(std::uint32_t index);
std::uint32_t GetCurrentLevelIndex();

// Region tests. Inclusive bounds on the position truncated toward zero.
bool InTruncatedRegion(const Math::Vector2D& position, int minX, int maxX, int minY, int maxY);
// Strict bounds on the float position.
bool InOpenRectangle(const Math::Vector2D& position, float minX, float maxX, float minY, float maxY);

} // namespace ScreenInput

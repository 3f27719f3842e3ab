/*
 * Forwards the screen levels' input and level queries to the running Game, fetching the instance
 * anew on each call so nothing is cached between calls. A missing Game, keyboard or mouse yields
 * false, 0 or no action. Two region tests sit alongside for the menus.
 */
#include "game/ScreenInput.h"

#include "framework/Marrowbeck_Game.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"

#include <cmath>

namespace ScreenInput
{
namespace
{
Input::Keyboard* Keyboard()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    // The handle may also hold nothing, and callers test the pointer either way.
    return game ? game->GetKeyboard().Get() : nullptr;
}

Input::Mouse* Mouse()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    return game ? game->GetMouse().Get() : nullptr;
}

// Inclusive on the value truncated toward zero; the float comparison keeps far positions
// (and NaN) out without an overflowing conversion.
bool InTruncated(float value, int low, int high)
{
    // Examples with low 0 and high 5: -0.7 truncates to -0 and passes, 5.9 truncates to 5 and
    // passes, and 6.0 fails.
    const float truncated = std::trunc(value);
    return truncated >= static_cast<float>(low) && truncated <= static_cast<float>(high);
}
} // namespace

bool IsKeyTriggered(int keyIndex)
{
    Input::Keyboard* keyboard = Keyboard();
    return keyboard && keyboard->IsKeyTriggered(keyIndex);
}

bool IsAnyKeyPressed()
{
    Input::Keyboard* keyboard = Keyboard();
    return keyboard && keyboard->IsAnyKeyPressed();
}

bool IsButtonTriggered(int button)
{
    Input::Mouse* mouse = Mouse();
    return mouse && mouse->IsButtonTriggered(button);
}

bool IsButtonPressed(int button)
{
    Input::Mouse* mouse = Mouse();
    return mouse && mouse->IsButtonPressed(button);
}

int GetCursorX()
{
    Input::Mouse* mouse = Mouse();
    return mouse ? mouse->GetCursorX() : 0;
}

int GetCursorY()
{
    Input::Mouse* mouse = Mouse();
    return mouse ? mouse->GetCursorY() : 0;
}

void SetCursorPosition(int x, int y)
{
    if (Input::Mouse* mouse = Mouse())
        mouse->SetPosition(x, y);
}

Math::Vector2D GetFollowingPosition()
{
    // A cursor at (400, 300) gives (100, -100), and one at (300, 400) gives the origin.
    return Math::Vector2D(static_cast<float>(GetCursorX() - 300), static_cast<float>(GetCursorY() - 400));
}

void RequestLevel(std::uint32_t index)
{
    // With no game the request is dropped.
    if (Marrowbeck::Game* game = Marrowbeck::Game::GetInstance())
        game->GoToLevelByIndex(index);
}

std::uint32_t GetCurrentLevelIndex()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    // No game also answers 0, which callers cannot tell apart from the first level.
    return game ? game->GetCurrentLevelIndexValue() : 0;
}

bool InTruncatedRegion(const Math::Vector2D& position, int minX, int maxX, int minY, int maxY)
{
    // Each axis is truncated and tested on its own, and both must pass.
    return InTruncated(position.x, minX, maxX) && InTruncated(position.y, minY, maxY);
}

bool InOpenRectangle(const Math::Vector2D& position, float minX, float maxX, float minY, float maxY)
{
    // A position lying exactly on an edge, such as x equal to minX, fails.
    return position.x > minX && position.x < maxX && position.y > minY && position.y < maxY;
}

} // namespace ScreenInput

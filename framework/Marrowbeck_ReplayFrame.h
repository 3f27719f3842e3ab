#pragma once
// One recorded frame of a replay: the input records as the keyboard and mouse give them, and
// the frame's time step.

#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"

#include <memory>

namespace Marrowbeck
{

struct KeyboardRecording
{
    Input::KeyCodeList keys;
    Input::KeyStateList states;
};

struct MouseRecording
{
    Input::ButtonList buttons;
    Input::ButtonStateList states;
};

struct ReplayFrame
{
    // The cursor values are kept also when the mouse record is absent.
    Input::MouseReplayRecord mouseValues;
    // Absent when the device recorded nothing that frame.
    std::unique_ptr<KeyboardRecording> keyboard;
    std::unique_ptr<MouseRecording> mouse;
    float dt = 0.0f;
};

} // namespace Marrowbeck

/*
 * Tracks three mouse buttons, the cursor position and a moved flag for a mouse that either polls
 * the local device or is fed a packed state record. Update polls the buttons once a frame, holds
 * off while a wait-until-still is active, then derives edge flags the same way the keyboard does
 * and lists buttons for replay. Position queries map between screen pixels and picture pixels
 * through the window's client area and flip y so that 0 is the bottom row. GetChanges packs button
 * flags (bytes 0..14), x and y (16..23) and three bools (24..26) into stateRecord, which
 * ApplyState copies into a fed mouse whose queries then read those bytes.
 */
#include "input/Input_Mouse.h"

#include "pal/PAL_InputDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Input
{
namespace
{

// Set only by CreateMouse and cleared by that mouse's destructor.
Mouse* g_mouse = nullptr;

// Shared by every mouse: where the cursor was at the previous wait.
bool g_stillPositionTaken = false;
// Shared by all mice, so one mouse's wait moves the point another compares against.
PAL::Point g_stillPosition;

constexpr PAL::MouseButton kDeviceButtons[3] = {PAL::MouseButton::Left, PAL::MouseButton::Middle,
                                                PAL::MouseButton::Right};

// Little-endian whatever the host, so the bytes can be sent between machines. A value of -1 is
// written as FF FF FF FF, and Read32 turns it back into -1.
void Write32(std::uint8_t* p, std::int32_t value)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(bits);
    p[1] = static_cast<std::uint8_t>(bits >> 8);
    p[2] = static_cast<std::uint8_t>(bits >> 16);
    p[3] = static_cast<std::uint8_t>(bits >> 24);
}

std::int32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Asks the device directly rather than reading this mouse's button records.
bool AnyButtonDown()
{
    PAL::InputDevice& device = PAL::GetInputDevice();
    for (PAL::MouseButton button : kDeviceButtons)
    {
        if (device.IsButtonDown(button))
            return true;
    }
    return false;
}

int ShownWidth(const PAL::ClientArea& area)
{
    // A shown size of 0 or less falls back to the full client size.
    return area.shownWidth > 0 ? area.shownWidth : area.width;
}

int ShownHeight(const PAL::ClientArea& area)
{
    return area.shownHeight > 0 ? area.shownHeight : area.height;
}

} // namespace

MouseImp::MouseImp(int mode) : mode(mode)
{
    currentPosition = PAL::GetInputDevice().GetCursorPosition();
    lastPosition = currentPosition;
}

MouseImp::~MouseImp()
{
    if (g_mouse == this)
        g_mouse = nullptr;
}

void MouseImp::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "MouseImp");
}

void MouseImp::ClearButtons()
{
    for (KeyState& button : buttons)
        button = KeyState();
}

const KeyState* MouseImp::ButtonRecord(int button) const
{
    if (button < 0 || button > 2)
        return nullptr;
    return &buttons[button];
}

bool MouseImp::WaitUntilStill()
{
    return WaitUntilStill(AnyButtonDown());
}

// Returns true, meaning keep waiting, when the cursor moved since the previous call or a button is
// down. The first call only stores the point. If the cursor stays at (10,10) across calls with no
// button down, the answer is false.
bool MouseImp::WaitUntilStill(bool anyButtonDown)
{
    // The live position: the mouse's own is not refreshed while it waits.
    const PAL::Point live = PAL::GetInputDevice().GetCursorPosition();
    if (!g_stillPositionTaken)
    {
        g_stillPosition = live;
        g_stillPositionTaken = true;
    }
    if (!(live == g_stillPosition))
    {
        g_stillPosition = live;
        return true;
    }
    return anyButtonDown;
}

void MouseImp::Update()
{
    if (mode != PollingMode)
        return;
    // Read once a poll, the wait's polls included, so a click made while waiting is not kept
    // for later: a button that went down since the previous poll reads as down in this one.
    PAL::InputDevice& device = PAL::GetInputDevice();
    bool isButtonDown[3] = {};
    device.PollButtons(isButtonDown);
    // While waiting, Update returns before position or buttons are touched. Once the wait ends,
    // moved compares against the position from before the wait.
    if (waitingUntilStill)
    {
        if (WaitUntilStill(isButtonDown[0] || isButtonDown[1] || isButtonDown[2]))
            return;
        waitingUntilStill = 0;
    }

    frameButtons.clear();
    frameStates.clear();

    currentPosition = device.GetCursorPosition();
    moved = currentPosition == lastPosition ? 0 : 1;
    lastPosition = currentPosition;

    // Once one button is listed, the buttons after it are listed too.
    bool listing = false;
    for (int number = 0; number < 3; ++number)
    {
        KeyState& button = buttons[number];
        const std::uint8_t isDown = isButtonDown[number] ? 1 : 0;
        button.pressed = isDown;
        if (isDown)
        {
            listing = true;
            const std::uint8_t edge = button.held ? 0 : 1;
            button.held = 1;
            button.triggered = edge;
            button.down = edge;
        }
        else
        {
            // up lasts one frame, like the keyboard's, and a release also starts the listing.
            button.up = button.held;
            if (button.up)
                listing = true;
            button.held = 0;
            button.triggered = 0;
            button.down = 0;
        }
        if (listing)
        {
            frameButtons.push_back(static_cast<std::uint8_t>(number));
            frameStates.push_back(button);
        }
    }
}

void MouseImp::SetPosition(int x, int y)
{
    if (!window)
        return;
    PAL::InputDevice& device = PAL::GetInputDevice();
    PAL::ClientArea area;
    if (!device.GetClientArea(window, area))
        return;
    // The y given counts from the bottom. With height 480, y 0 becomes picture row 479 before
    // ScreenPixel scales it to screen pixels.
    const PAL::Point screen{area.origin.x + area.Horizontal().ScreenPixel(x),
                            area.origin.y + area.Vertical().ScreenPixel(area.height - y - 1)};
    device.SetCursorPosition(screen);
    // currentPosition is set so position queries show the move before the next Update.
    // lastPosition is left alone so that Update can still report the move.
    currentPosition = screen;
}

Math::Vector2D MouseImp::GetCursorPosition()
{
    int x = 0;
    int y = 0;
    GetPositionXY(x, y);
    return Math::Vector2D(static_cast<float>(x), static_cast<float>(y));
}

void MouseImp::GetPositionXY(int& x, int& y)
{
    if (mode == FedMode)
    {
        // A fed mouse answers the x and y packed by the sender, already flipped and clamped.
        x = Read32(stateRecord + 16);
        y = Read32(stateRecord + 20);
        return;
    }
    x = 0;
    y = 0;
    PAL::ClientArea area;
    // With no window or no client area, both coordinates stay 0.
    if (!window || !PAL::GetInputDevice().GetClientArea(window, area))
        return;
    const int clientX = area.Horizontal().PicturePixel(currentPosition.x - area.origin.x);
    // Flips so row 0 is the bottom, then clamps into the picture. With height 480, picture row 0
    // gives 479, and a cursor above the window also gives 479.
    const int clientY = area.height - 1 - area.Vertical().PicturePixel(currentPosition.y - area.origin.y);
    x = std::max(0, std::min(clientX, area.width - 1));
    y = std::max(0, std::min(clientY, area.height - 1));
}

int MouseImp::GetCursorX()
{
    int x = 0;
    int y = 0;
    GetPositionXY(x, y);
    return x;
}

int MouseImp::GetCursorY()
{
    int x = 0;
    int y = 0;
    GetPositionXY(x, y);
    return y;
}

bool MouseImp::IsCursorInWindow()
{
    if (mode == FedMode)
        return stateRecord[24] != 0;
    PAL::ClientArea area;
    if (!window || !PAL::GetInputDevice().GetClientArea(window, area))
        return false;
    const int x = currentPosition.x - area.origin.x;
    const int y = currentPosition.y - area.origin.y;
    // Measures against the shown size, not the picture size, using the position from the last
    // Update or SetPosition.
    return x >= 0 && y >= 0 && x < ShownWidth(area) && y < ShownHeight(area);
}

bool MouseImp::IsButtonPressed(int button)
{
    const KeyState* record = ButtonRecord(button);
    return record && record->pressed;
}

bool MouseImp::IsButtonTriggered(int button)
{
    const KeyState* record = ButtonRecord(button);
    return record && record->triggered;
}

bool MouseImp::IsButtonDown(int button)
{
    const KeyState* record = ButtonRecord(button);
    return record && record->down;
}

bool MouseImp::IsButtonUp(int button)
{
    const KeyState* record = ButtonRecord(button);
    return record && record->up;
}

void MouseImp::ShowCursor(bool show)
{
    if (mode == FedMode)
        return;
    PAL::GetInputDevice().ShowCursor(show);
}

bool MouseImp::IsSystemCursorVisible()
{
    // A fed mouse answers byte 26 of the received record.
    if (mode == FedMode)
        return stateRecord[26] != 0;
    return PAL::GetInputDevice().IsCursorVisible();
}

void MouseImp::SetWindow(PAL::WindowHandle handle)
{
    if (mode == FedMode)
        return;
    window = handle;
}

PAL::WindowHandle MouseImp::GetWindow()
{
    // A fed mouse has no window of its own, so it answers null even though SetWindow is ignored
    // for it.
    return mode == FedMode ? nullptr : window;
}

void MouseImp::ResetState()
{
    if (mode == FedMode)
        return;
    // Clears the buttons and sets waitingUntilStill, so Update ignores input until the cursor
    // stops and the buttons are up.
    moved = 0;
    currentPosition = PAL::GetInputDevice().GetCursorPosition();
    lastPosition = currentPosition;
    ClearButtons();
    waitingUntilStill = 1;
}

void MouseImp::ApplyState(const void* record, std::size_t size)
{
    // A record of any other size is ignored, so the previous state stays in force.
    if (mode != FedMode || !record || size != kMouseStateRecordSize)
        return;
    std::memcpy(stateRecord, record, kMouseStateRecordSize);
    // The whole record is kept, so the position, in-window and visible queries read it until the
    // next ApplyState.
    moved = stateRecord[25];
    for (int number = 0; number < 3; ++number)
    {
        const std::uint8_t* flags = stateRecord + number * 5;
        buttons[number] = KeyState{flags[0], flags[1], flags[2], flags[3], flags[4]};
    }
}

void MouseImp::GetChanges(const std::uint8_t*& record, std::size_t& size)
{
    record = nullptr;
    size = 0;
    if (mode == FedMode)
        return;
    // Fills this mouse's own stateRecord, so the pointer stays valid until this mouse's next
    // GetChanges; byte 15 stays zero.
    std::memset(stateRecord, 0, sizeof(stateRecord));
    for (int number = 0; number < 3; ++number)
    {
        std::uint8_t* flags = stateRecord + number * 5;
        const KeyState& button = buttons[number];
        flags[0] = button.pressed;
        flags[1] = button.triggered;
        flags[2] = button.held;
        flags[3] = button.down;
        flags[4] = button.up;
    }
    int x = 0;
    int y = 0;
    GetPositionXY(x, y);
    Write32(stateRecord + 16, x);
    Write32(stateRecord + 20, y);
    stateRecord[24] = IsCursorInWindow() ? 1 : 0;
    stateRecord[25] = HasCursorMoved() ? 1 : 0;
    stateRecord[26] = IsSystemCursorVisible() ? 1 : 0;
    record = stateRecord;
    size = kMouseStateRecordSize;
}

bool MouseImp::GetRecording(MouseReplayRecord& record, ButtonList& buttonList, ButtonStateList& states)
{
    record.lastX = lastPosition.x;
    record.lastY = lastPosition.y;
    record.moved = moved ? 1 : 0;
    record.currentX = currentPosition.x;
    record.currentY = currentPosition.y;
    // The record is always filled. A moved cursor with no listed button still returns true, with
    // the lists left untouched.
    if (frameButtons.empty())
        return moved != 0;
    buttonList = frameButtons;
    states = frameStates;
    return true;
}

void MouseImp::SetFromRecording(const MouseReplayRecord& record, const ButtonList& buttonList,
                                const ButtonStateList& states)
{
    currentPosition = PAL::Point{record.currentX, record.currentY};
    // The recorded lastX and lastY are not used; moved compares against this mouse's own last
    // position.
    moved = currentPosition == lastPosition ? 0 : 1;
    lastPosition = currentPosition;
    ClearButtons();
    // Button numbers come from a replay file.
    const std::size_t count = std::min(buttonList.size(), states.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        // Numbers above 2 are skipped, so only the three button records are written.
        if (buttonList[i] <= 2)
            buttons[buttonList[i]] = states[i];
    }
}

void MouseImp::ScreenToClientPosition(PAL::WindowHandle handle, int& x, int& y)
{
    if (mode == FedMode)
        return;
    PAL::ClientArea area;
    if (!PAL::GetInputDevice().GetClientArea(handle, area))
        return;
    // Converts currentPosition, not the incoming x and y, which stay unchanged for a fed mouse or
    // on failure. Unlike GetPositionXY, it neither flips nor clamps.
    x = area.Horizontal().PicturePixel(currentPosition.x - area.origin.x);
    y = area.Vertical().PicturePixel(currentPosition.y - area.origin.y);
}

Core::ObjectHandle<Mouse> CreateMouse()
{
    MouseImp* mouse = CORE_NEW MouseImp(PollingMode);
    // A second call replaces the global, and the earlier mouse's destructor then leaves it alone.
    g_mouse = mouse;
    return Core::ObjectHandle<Mouse>(mouse);
}

Core::ObjectHandle<Mouse> CreateVirtualMouse()
{
    return Core::ObjectHandle<Mouse>(CORE_NEW MouseImp(FedMode));
}

Mouse* GetMouse()
{
    return g_mouse;
}

} // namespace Input

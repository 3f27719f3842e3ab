#pragma once
// Cursor position in the window's client area (y up) and per-frame button states.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "input/Input_Keyboard.h"
#include "math/Math_Vector2D.h"
#include "pal/PAL_Handles.h"

#include <cstddef>
#include <cstdint>

namespace Input
{

enum MouseButtonNumber
{
    LeftButton = 0,
    MiddleButton = 1,
    RightButton = 2
};

// The state record exchanged with peers: the three buttons' flags (bytes 0-14), x and y as
// GetPositionXY gives them (bytes 16-23, signed little-endian), in-window, moved and
// cursor-visible flags (bytes 24-26). Bytes 15 and 27 are zero.
constexpr std::size_t kMouseStateRecordSize = 28;

// What a replay keeps of the cursor each frame, in screen pixels.
struct MouseReplayRecord
{
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::int32_t moved = 0;
    std::int32_t currentX = 0;
    std::int32_t currentY = 0;
};

using ButtonList = KeyCodeList;
using ButtonStateList = KeyStateList;

class Mouse : public Core::Object
{
public:
    virtual void Update() = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual Math::Vector2D GetCursorPosition() = 0;
    virtual void GetPositionXY(int& x, int& y) = 0;
    virtual int GetCursorX() = 0;
    virtual int GetCursorY() = 0;
    virtual bool IsCursorInWindow() = 0;
    virtual bool HasCursorMoved() = 0;
    virtual bool IsButtonPressed(int button) = 0;
    virtual bool IsButtonTriggered(int button) = 0;
    virtual bool IsButtonDown(int button) = 0;
    virtual bool IsButtonUp(int button) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsSystemCursorVisible() = 0;
    virtual void SetWindow(PAL::WindowHandle window) = 0;
    virtual PAL::WindowHandle GetWindow() = 0;
    virtual void ResetState() = 0;
    virtual void ApplyState(const void* record, std::size_t size) = 0;
    virtual void GetChanges(const std::uint8_t*& record, std::size_t& size) = 0;
    virtual bool GetRecording(MouseReplayRecord& record, ButtonList& buttons, ButtonStateList& states) = 0;
    virtual void SetFromRecording(const MouseReplayRecord& record, const ButtonList& buttons,
                                  const ButtonStateList& states) = 0;
};

class MouseImp : public Mouse
{
public:
    explicit MouseImp(int mode);
    ~MouseImp() override;

    void PushToScript(lua_State* state) override;

    void Update() override;
    // (x, y) in client pixels counted from the bottom left.
    void SetPosition(int x, int y) override;
    Math::Vector2D GetCursorPosition() override;
    // Client pixels from the bottom left, clamped to the client area.
    void GetPositionXY(int& x, int& y) override;
    int GetCursorX() override;
    int GetCursorY() override;
    bool IsCursorInWindow() override;
    bool HasCursorMoved() override { return moved != 0; }
    bool IsButtonPressed(int button) override;
    bool IsButtonTriggered(int button) override;
    bool IsButtonDown(int button) override;
    bool IsButtonUp(int button) override;
    void ShowCursor(bool show) override;
    bool IsSystemCursorVisible() override;
    void SetWindow(PAL::WindowHandle window) override;
    PAL::WindowHandle GetWindow() override;
    void ResetState() override;
    // Only for a fed mouse, and only a whole record.
    void ApplyState(const void* record, std::size_t size) override;
    void GetChanges(const std::uint8_t*& record, std::size_t& size) override;
    bool GetRecording(MouseReplayRecord& record, ButtonList& buttons, ButtonStateList& states) override;
    // Button numbers other than 0-2 are skipped; lists of unequal length are applied up to
    // the shorter one.
    void SetFromRecording(const MouseReplayRecord& record, const ButtonList& buttons,
                          const ButtonStateList& states) override;

    // The current position in the window's client coordinates (y down), unclamped.
    void ScreenToClientPosition(PAL::WindowHandle window, int& x, int& y);
    // True while the cursor moves or a button is held (see Update).
    bool WaitUntilStill();

    int GetMode() const { return mode; }
    bool IsWaitingUntilStill() const { return waitingUntilStill != 0; }

private:
    // The wait with the buttons as this poll read them.
    bool WaitUntilStill(bool anyButtonDown);
    const KeyState* ButtonRecord(int button) const;
    void ClearButtons();

    std::uint8_t stateRecord[kMouseStateRecordSize] = {};
    KeyState buttons[3];
    int mode;
    PAL::Point lastPosition;
    PAL::WindowHandle window = nullptr;
    std::uint8_t waitingUntilStill = 1;
    std::uint8_t moved = 0;
    PAL::Point currentPosition;
    ButtonList frameButtons;
    ButtonStateList frameStates;
};

// The polling mouse of the process; GetMouse answers it while it lives.
Core::ObjectHandle<Mouse> CreateMouse();
// A fed mouse, one per remote player; not process-wide.
Core::ObjectHandle<Mouse> CreateVirtualMouse();
Mouse* GetMouse();

} // namespace Input

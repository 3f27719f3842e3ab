#pragma once
// Per-frame key states, addressed by key index.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Input
{

// The five flags of a key or mouse button, in this order.
struct KeyState
{
    std::uint8_t pressed = 0;   // held down now
    std::uint8_t triggered = 0; // went down in this frame
    std::uint8_t held = 0;      // was down at the previous poll
    std::uint8_t down = 0;      // went down in this frame (same as triggered)
    std::uint8_t up = 0;        // released in this frame
    bool operator==(const KeyState&) const = default;
};
static_assert(sizeof(KeyState) == 5);

using KeyCodeList = std::vector<std::uint8_t, Core::PoolStdAllocator<std::uint8_t>>;
using KeyStateList = std::vector<KeyState, Core::PoolStdAllocator<KeyState>>;

// Modes of keyboards and mice.
enum InputMode
{
    PollingMode = 0, // reads the local device
    FedMode = 1      // fed with states received from elsewhere
};

constexpr int kKeyIndexCount = 196;
// Virtual-key code of a key index; 0 for an index outside 0..195.
int GetVirtualKey(int keyIndex);

// A change entry: pressed, triggered, held, down, up, three zero bytes, then the
// virtual-key code as a 32-bit little-endian integer.
constexpr std::size_t kChangeEntrySize = 12;

// Frames a keyboard waits for all keys to be released before it reads them anyway.
constexpr int kMaximumReleaseWait = 120;

class Keyboard : public Core::Object
{
public:
    virtual void Update() = 0;
    virtual bool IsKeyPressed(int keyIndex) = 0;
    virtual bool IsKeyTriggered(int keyIndex) = 0;
    virtual bool IsKeyDown(int keyIndex) = 0;
    virtual bool IsKeyUp(int keyIndex) = 0;
    virtual bool IsAnyKeyPressed() = 0;
    virtual bool GetPressedKey(int& keyIndex) = 0;
    virtual bool GetTriggeredKey(int& keyIndex) = 0;
    virtual int KeyToChar(int keyIndex) = 0;
    virtual void ClearAndWaitForRelease() = 0;
    virtual void StopWaitingForRelease() = 0;
    virtual void ApplyChanges(const void* entries, std::size_t size) = 0;
    virtual void GetChanges(const std::uint8_t*& entries, std::size_t& size) = 0;
    virtual bool GetRecording(KeyCodeList& codes, KeyStateList& states) = 0;
    virtual std::size_t SetFromRecording(const KeyCodeList& codes, const KeyStateList& states) = 0;
    virtual void SetUserValue(int value) = 0;
    virtual int GetUserValue() = 0;
};

class KeyboardImp : public Keyboard
{
public:
    explicit KeyboardImp(int mode);
    ~KeyboardImp() override;

    void PushToScript(lua_State* state) override;

    void Update() override;
    bool IsKeyPressed(int keyIndex) override;
    bool IsKeyTriggered(int keyIndex) override;
    bool IsKeyDown(int keyIndex) override;
    bool IsKeyUp(int keyIndex) override;
    bool IsAnyKeyPressed() override;
    bool GetPressedKey(int& keyIndex) override;
    bool GetTriggeredKey(int& keyIndex) override;
    int KeyToChar(int keyIndex) override;
    void ClearAndWaitForRelease() override;
    void StopWaitingForRelease() override;
    // Only for a fed keyboard. Entries naming a code outside 0..255 are skipped.
    void ApplyChanges(const void* entries, std::size_t size) override;
    // Only for a polling keyboard: the entries of every key with a flag set, in a
    // process-wide table that the next call refills.
    void GetChanges(const std::uint8_t*& entries, std::size_t& size) override;
    bool GetRecording(KeyCodeList& codes, KeyStateList& states) override;
    // Lists of unequal length are applied up to the shorter one; answers the count applied.
    std::size_t SetFromRecording(const KeyCodeList& codes, const KeyStateList& states) override;
    void SetUserValue(int value) override { userValue = value; }
    int GetUserValue() override { return userValue; }

    int GetMode() const { return mode; }
    const KeyState& GetRecord(int virtualKey) const { return records[virtualKey & 0xFF]; }
    bool IsWaitingForRelease() const { return waitingForRelease != 0; }

private:
    const KeyState* RecordOf(int keyIndex) const;
    void ClearRecords();

    KeyState records[256];
    int mode;
    KeyCodeList frameCodes;
    KeyStateList frameStates;
    int userValue = 22; // Esc
    int releaseWaitCounter = 0;
    std::uint8_t waitingForRelease = 1;
};

// The polling keyboard of the process; GetKeyboard answers it while it lives.
Core::ObjectHandle<Keyboard> CreateKeyboard();
// A fed keyboard, one per remote player; not process-wide.
Core::ObjectHandle<Keyboard> CreateVirtualKeyboard();
Keyboard* GetKeyboard();

} // namespace Input

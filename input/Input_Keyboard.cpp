/*
 * Tracks the state of 256 virtual-key codes for a keyboard that either polls the local device or
 * is fed states from elsewhere. In polling mode Update reads the device once a frame and derives
 * the edge flags from each record's held flag from the previous poll. It also lists the keys that
 * are down or were just released, for replay. Queries turn a key index into a code through the
 * table and read that code's record. GetChanges packs every flagged key into 12-byte entries that
 * ApplyChanges unpacks into a fed keyboard, and ClearAndWaitForRelease makes Update ignore input
 * until all keys are up or the wait limit passes.
 */
#include "input/Input_Keyboard.h"

#include "pal/PAL_InputDevice.h"

#include <algorithm>
#include <cstring>

namespace Input
{
namespace
{

// Key index to virtual-key code.
constexpr std::uint8_t kKeyIndexTable[kKeyIndexCount] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15,
    0x15, 0x17, 0x18, 0x19, 0x19, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5F, 0x60, 0x61,
    0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x90, 0x91, 0x92, 0x92, 0x93, 0x94, 0x95, 0x96, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4,
    0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
    0xB6, 0xB7, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE1, 0xE2, 0xE3,
    0xE4, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
    0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE,
};

constexpr int kCapsLockCode = 0x14;
constexpr int kNumLockCode = 0x90;
constexpr int kLeftShiftIndex = 131;
constexpr int kRightShiftIndex = 132;

// Filled by GetChanges for sending; used before the next call.
std::uint8_t g_changeTable[256 * kChangeEntrySize];

// Set only by CreateKeyboard and cleared only by that keyboard's destructor, so fed keyboards are
// never answered by GetKeyboard.
Keyboard* g_keyboard = nullptr;

// GetChanges uses this to skip keys whose five flags are all zero, so idle keys cost no entry.
bool AnyFlag(const KeyState& state)
{
    return state.pressed || state.triggered || state.held || state.down || state.up;
}

} // namespace

// An index outside 0..195 answers 0 rather than reading past the table; for example, 196 gives 0.
int GetVirtualKey(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount)
        return 0;
    return kKeyIndexTable[keyIndex];
}

// waitingForRelease starts at 1, so a polling keyboard ignores input until keys are up, as after
// ClearAndWaitForRelease.
KeyboardImp::KeyboardImp(int mode) : mode(mode)
{
    ClearRecords();
}

KeyboardImp::~KeyboardImp()
{
    if (g_keyboard == this)
        g_keyboard = nullptr;
}

void KeyboardImp::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "KeyboardImp");
}

void KeyboardImp::ClearRecords()
{
    for (KeyState& record : records)
        record = KeyState();
}

const KeyState* KeyboardImp::RecordOf(int keyIndex) const
{
    // Indices come from scripts and game code: anything outside the table reads as clear.
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount)
        return nullptr;
    // Records are indexed by virtual-key code, not by key index, so key indices that map to the
    // same code share one record.
    return &records[kKeyIndexTable[keyIndex]];
}

void KeyboardImp::Update()
{
    // Fed keyboards change only through ApplyChanges and SetFromRecording, so polling here would
    // overwrite the received states.
    if (mode != PollingMode)
        return;
    std::uint8_t buffer[256] = {};
    // Keys tapped since the last poll read as held, so they are seen for this frame.
    PAL::GetInputDevice().PollKeyboardState(buffer);

    // While waiting, any key with bit 0x80 set returns before records are touched, so they stay
    // cleared. On the 121st poll the wait ends even if keys are held. Because held was cleared,
    // those keys then read as newly triggered.
    if (waitingForRelease)
    {
        ++releaseWaitCounter;
        if (releaseWaitCounter <= kMaximumReleaseWait)
        {
            for (int code = 0; code < 255; ++code)
            {
                if (buffer[code] & 0x80)
                    return;
            }
        }
        waitingForRelease = 0;
        releaseWaitCounter = 0;
    }

    frameCodes.clear();
    frameStates.clear();
    // Code 255 is not a key.
    for (int code = 0; code < 255; ++code)
    {
        KeyState& record = records[code];
        // Bit 0x80 of a device byte marks the key as down now.
        const std::uint8_t isDown = (buffer[code] & 0x80) ? 1 : 0;
        record.pressed = isDown;
        if (isDown)
        {
            // The edge is seen only when the previous poll left held at 0. If a key goes down on
            // frame 1, triggered and down are 1. On frame 2, still down, they drop to 0 while
            // pressed and held stay 1.
            const std::uint8_t edge = record.held ? 0 : 1;
            record.held = 1;
            record.triggered = edge;
            record.down = edge;
            // Keys that stay down are listed every frame, not just on the edge, so a replay can
            // rebuild pressed and held.
            frameCodes.push_back(static_cast<std::uint8_t>(code));
            frameStates.push_back(record);
        }
        else
        {
            // up is 1 for exactly one poll, the first one after release, because held is cleared
            // right after.
            record.up = record.held;
            record.held = 0;
            record.triggered = 0;
            record.down = 0;
            if (record.up)
            {
                frameCodes.push_back(static_cast<std::uint8_t>(code));
                frameStates.push_back(record);
            }
        }
    }
}

bool KeyboardImp::IsKeyPressed(int keyIndex)
{
    const KeyState* record = RecordOf(keyIndex);
    return record && record->pressed;
}

bool KeyboardImp::IsKeyTriggered(int keyIndex)
{
    const KeyState* record = RecordOf(keyIndex);
    return record && record->triggered;
}

bool KeyboardImp::IsKeyDown(int keyIndex)
{
    const KeyState* record = RecordOf(keyIndex);
    return record && record->down;
}

bool KeyboardImp::IsKeyUp(int keyIndex)
{
    const KeyState* record = RecordOf(keyIndex);
    return record && record->up;
}

bool KeyboardImp::IsAnyKeyPressed()
{
    // Codes below 6 are mouse buttons and Cancel.
    for (int code = 6; code < 256; ++code)
    {
        // Scans records by code rather than by key index, so any down code above 5 counts, even
        // one no key index maps to.
        if (records[code].pressed)
            return true;
    }
    return false;
}

bool KeyboardImp::GetPressedKey(int& keyIndex)
{
    // Answers the lowest index above 5 whose code is down; where indices share a code, the lower
    // index wins.
    for (int index = 6; index < kKeyIndexCount; ++index)
    {
        if (records[kKeyIndexTable[index]].pressed)
        {
            keyIndex = index;
            return true;
        }
    }
    return false;
}

bool KeyboardImp::GetTriggeredKey(int& keyIndex)
{
    for (int index = 6; index < kKeyIndexCount; ++index)
    {
        if (records[kKeyIndexTable[index]].triggered)
        {
            keyIndex = index;
            return true;
        }
    }
    return false;
}

// The toggle states come live from the device, while shift comes from this keyboard's records as
// of the last Update.
int KeyboardImp::KeyToChar(int keyIndex)
{
    std::uint8_t buffer[256] = {};
    PAL::GetInputDevice().GetKeyboardState(buffer);
    const bool shift = IsKeyPressed(kLeftShiftIndex) || IsKeyPressed(kRightShiftIndex);
    const bool capsLock = (buffer[kCapsLockCode] & 0x01) != 0;
    const bool numLock = (buffer[kNumLockCode] & 0x01) != 0;

    static const char kShiftedDigits[] = ")!@#$%^&*(";
    static const char kPunctuation[] = ";=,-./`[\\]'";
    static const char kShiftedPunctuation[] = ":+<_>?~{|}\"";

    if (keyIndex == 7)
        return '\t';
    if (keyIndex == 9)
        return '\n';
    if (keyIndex == 27)
        return ' ';
    // For example, index 44 gives '1', or '!' with shift held.
    if (keyIndex >= 43 && keyIndex <= 52)
        return shift ? kShiftedDigits[keyIndex - 43] : '0' + (keyIndex - 43);
    // Shift and caps lock cancel out: with shift held and caps lock on, index 55 gives 'c'; with
    // only one of them on, it gives 'C'.
    if (keyIndex >= 53 && keyIndex <= 78)
        return (shift != capsLock ? 'A' : 'a') + (keyIndex - 53);
    // This range answers 0 when num lock is off, so the caller gets no character.
    if (keyIndex >= 83 && keyIndex <= 92)
        return numLock ? '0' + (keyIndex - 83) : 0;
    switch (keyIndex)
    {
    case 93:
        return '*';
    case 94:
        return '+';
    case 96:
        return '-';
    case 97:
        return numLock ? '.' : 0;
    case 98:
        return '/';
    default:
        break;
    }
    if (keyIndex >= 155 && keyIndex <= 165)
        return shift ? kShiftedPunctuation[keyIndex - 155] : kPunctuation[keyIndex - 155];
    // Any index not matched above, including one out of range, has no character.
    return 0;
}

void KeyboardImp::ClearAndWaitForRelease()
{
    // Clearing drops held, so keys still down when the wait ends read as triggered on that poll.
    ClearRecords();
    // The counter runs on, so asking again does not lengthen the wait.
    waitingForRelease = 1;
}

void KeyboardImp::StopWaitingForRelease()
{
    // The counter is reset here so the next wait gets its full 120 polls.
    waitingForRelease = 0;
    releaseWaitCounter = 0;
}

void KeyboardImp::ApplyChanges(const void* entries, std::size_t size)
{
    if (mode != FedMode)
        return;
    // Records are cleared first because a message carries only flagged keys, so any key missing
    // from it must read as clear.
    ClearAndWaitForRelease();
    if (!entries || size == 0)
        return;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(entries);
    // A partial entry at the end is ignored: 30 bytes give 2 entries.
    for (std::size_t i = 0; i < size / kChangeEntrySize; ++i)
    {
        const std::uint8_t* entry = bytes + i * kChangeEntrySize;
        const std::uint32_t code =
            static_cast<std::uint32_t>(entry[8]) | (static_cast<std::uint32_t>(entry[9]) << 8) |
            (static_cast<std::uint32_t>(entry[10]) << 16) | (static_cast<std::uint32_t>(entry[11]) << 24);
        // The code comes from a peer: only real key codes are applied.
        if (code > 255)
            continue;
        KeyState& record = records[code];
        record.pressed = entry[0];
        record.triggered = entry[1];
        record.held = entry[2];
        record.down = entry[3];
        record.up = entry[4];
    }
}

void KeyboardImp::GetChanges(const std::uint8_t*& entries, std::size_t& size)
{
    // Outputs are cleared first, so a fed keyboard or a keyboard with no flagged key answers a
    // null pointer and size 0.
    entries = nullptr;
    size = 0;
    if (mode == FedMode)
        return;
    // Zeroing leaves bytes 5..7 and the upper code bytes 9..11 at zero, because only byte 8 of the
    // code is written.
    std::memset(g_changeTable, 0, sizeof(g_changeTable));
    std::size_t count = 0;
    for (int code = 0; code < 256; ++code)
    {
        const KeyState& record = records[code];
        if (!AnyFlag(record))
            continue;
        std::uint8_t* entry = g_changeTable + count * kChangeEntrySize;
        // Flags are written as 0 or 1; two flagged keys give size 24.
        entry[0] = record.pressed ? 1 : 0;
        entry[1] = record.triggered ? 1 : 0;
        entry[2] = record.held ? 1 : 0;
        entry[3] = record.down ? 1 : 0;
        entry[4] = record.up ? 1 : 0;
        entry[8] = static_cast<std::uint8_t>(code);
        ++count;
    }
    if (count > 0)
    {
        entries = g_changeTable;
        size = count * kChangeEntrySize;
    }
}

bool KeyboardImp::GetRecording(KeyCodeList& codes, KeyStateList& states)
{
    // Returns false, leaving the outputs untouched, when no key was down or released on the last
    // poll. The lists are filled only by a polling Update, so a fed keyboard always answers false
    // here.
    if (frameCodes.empty())
        return false;
    codes = frameCodes;
    states = frameStates;
    return true;
}

std::size_t KeyboardImp::SetFromRecording(const KeyCodeList& codes, const KeyStateList& states)
{
    ClearRecords();
    // A replay file may hold lists of different lengths.
    const std::size_t count = std::min(codes.size(), states.size());
    for (std::size_t i = 0; i < count; ++i)
        records[codes[i]] = states[i];
    return count;
}

Core::ObjectHandle<Keyboard> CreateKeyboard()
{
    // A second call replaces the global. The earlier keyboard's destructor then sees it is no
    // longer the global and leaves it alone.
    KeyboardImp* keyboard = CORE_NEW KeyboardImp(PollingMode);
    g_keyboard = keyboard;
    return Core::ObjectHandle<Keyboard>(keyboard);
}

Core::ObjectHandle<Keyboard> CreateVirtualKeyboard()
{
    // Not stored in the global, so GetKeyboard never answers it.
    return Core::ObjectHandle<Keyboard>(CORE_NEW KeyboardImp(FedMode));
}

Keyboard* GetKeyboard()
{
    return g_keyboard;
}

} // namespace Input

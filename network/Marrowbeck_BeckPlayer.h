#pragma once
// A participant of a multiplayer session, and the record in which it travels:
// id (4), host flag (1), the 16 address bytes, the name and its zero byte.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "network/Network_NetAddress.h"

#include <cstddef>
#include <cstdint>

namespace Marrowbeck
{

class BeckPlayer : public Core::Object
{
public:
    static constexpr std::size_t kRecordFixedSize = 21; // before the name
    static constexpr std::size_t kMinimumRecordSize = kRecordFixedSize + 1;

    BeckPlayer() = default;
    explicit BeckPlayer(lua_State*) {}
    BeckPlayer(const Core::String& name, bool local, bool host, const Network::NetAddress& address);

    // A userdata of the script name "BeckPlayer" (no reference is held).
    void PushToScript(lua_State* state) override;

    const Core::String& GetNameValue() const { return name; }
    std::uint32_t GetIDValue() const { return id; }
    void SetID(std::uint32_t value) { id = value; }
    // Takes the next id of the process-wide counter (the first is 1).
    void AssignNewId();
    bool IsLocalValue() const { return local; }
    bool IsHostValue() const { return host; }
    void SetAddress(const Network::NetAddress& value) { address = value; }
    const Network::NetAddress& GetAddress() const { return address; }

    std::uint32_t GetRecordSize() const { return name.Length() + static_cast<std::uint32_t>(kMinimumRecordSize); }
    // The caller provides GetRecordSize bytes.
    void WriteRecord(std::uint8_t* destination) const;
    // Refuses (false, player unchanged) a record shorter than its fixed part or whose name does
    // not end within `available` bytes. The local flag is never touched.
    bool ReadRecord(const std::uint8_t* source, std::size_t available);

    // The host's own player answers the devices of the local input source; every other player
    // its network devices, null when it has none.
    Input::Keyboard* GetKeyboard() const;
    Input::Mouse* GetMouse() const;
    // Makes the fed keyboard and mouse that carry a remote player's input on the host.
    void CreateNetworkInput();

    double GetPingTimeValue() const { return pingTime; }
    void SetPingTime(double milliseconds) { pingTime = milliseconds; }
    bool objectListReceived = false;

    // Where the host's own player reads its input from; the game installs it. Null functions
    // (the default) give no devices.
    using KeyboardSource = Input::Keyboard* (*)();
    using MouseSource = Input::Mouse* (*)();
    static void SetLocalInputSource(KeyboardSource keyboard, MouseSource mouse);

private:
    Core::ObjectHandle<Input::Keyboard> networkKeyboard;
    Core::ObjectHandle<Input::Mouse> networkMouse;
    Core::String name;
    std::uint32_t id = 0;
    bool local = false;
    bool host = false;
    Network::NetAddress address;
    double pingTime = 0.0;
};

} // namespace Marrowbeck

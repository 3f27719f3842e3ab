#pragma once
// One joinable LAN session as heard in a host's announcement, and the reading of an
// announcement payload: the server's 16 address bytes, maximum players (4), players (4),
// password flag (1), L (4), the session name in L bytes ending in zero, the network id and its zero.

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "network/Network_NetAddress.h"

#include <cstddef>
#include <cstdint>

struct lua_State;
class LuaScript;

namespace Marrowbeck
{

// A followed value: a handle to an entry the network layer lists reads as gone once the list drops
// or replaces it.
class BeckBroadcast : public Core::ScriptFollowedValue
{
public:
    static constexpr std::size_t kFixedSize = 29; // before the two texts

    BeckBroadcast() = default;
    explicit BeckBroadcast(lua_State*) {}
    BeckBroadcast(const BeckBroadcast&) = default;
    BeckBroadcast& operator=(const BeckBroadcast&) = default;
    virtual ~BeckBroadcast() = default;

    virtual LuaScript* GetScript() { return nullptr; }
    // The entry itself as a userdata of the script name "BeckBroadcast" (the entry must outlive
    // it; scripts get owned copies through PushBeckBroadcast).
    virtual void PushToScript(lua_State* state);

    const Core::String& GetHostNameValue() const { return hostName; }
    const Core::String& GetNetworkIDValue() const { return networkId; }
    Network::NetAddress GetAddress() const { return address; }
    std::uint32_t GetSessionMaxPlayersValue() const { return maximumPlayers; }
    std::uint32_t GetSessionPlayersNumberValue() const { return playersNumber; }
    bool IsPasswordProtectedValue() const { return passwordFlag != 0; }
    float GetAge() const { return age; }
    void SetAge(float seconds) { age = seconds; }

    // Fills `entry` from an announcement payload of `length` bytes; false (entry unchanged) for a
    // payload too short or whose texts do not end within it.
    static bool ReadAnnouncement(const std::uint8_t* payload, std::size_t length, BeckBroadcast& entry);

private:
    Core::String hostName;
    Core::String networkId;
    Network::NetAddress address;
    std::uint32_t maximumPlayers = 0;
    std::uint32_t playersNumber = 0;
    float age = 0.0f;
    std::uint8_t passwordFlag = 0;
};

} // namespace Marrowbeck

#pragma once
// A named set of players kept in ascending id order, with an optional owner. Group id 1 is
// always the default group "All_Players"; every other group draws 2, 3, ...

#include "network/Marrowbeck_BeckPlayer.h"

#include <cstdint>
#include <vector>

namespace Marrowbeck
{

class BeckGroup : public Core::Object
{
public:
    static constexpr std::uint32_t kDefaultGroupId = 1;
    static constexpr const char* kDefaultGroupName = "All_Players";

    BeckGroup(const Core::String& name, BeckPlayer* owner);
    // The script form: empty name, no owner, a fresh id.
    explicit BeckGroup(lua_State*);

    // A userdata of the script name "BeckGroup" (no reference is held).
    void PushToScript(lua_State* state) override;
    // The session's group of all players: id 1, no owner.
    static Core::ObjectHandle<BeckGroup> CreateDefaultGroup();

    // The player count.
    std::size_t GetSize() const override { return players.size(); }

    const Core::String& GetNameValue() const { return name; }
    std::uint32_t GetIDValue() const { return id; }
    void SetID(std::uint32_t value) { id = value; }
    void SetOwner(BeckPlayer* player) { owner = player; }
    BeckPlayer* GetOwnerPlayer() const { return owner.Get(); }

    // Refuses null and a second player with the same id.
    bool AddMember(BeckPlayer* player);
    bool RemovePlayerById(std::uint32_t playerId);
    // Names compare byte for byte.
    bool RemovePlayerByName(const Core::String& playerName);
    void RemoveAllPlayers() { players.clear(); }
    bool ContainsPlayer(const BeckPlayer* player) const;
    BeckPlayer* QueryPlayerById(std::uint32_t playerId) const;
    BeckPlayer* QueryPlayerByName(const Core::String& playerName) const;
    // Port and IPv4 address; the text does not count.
    BeckPlayer* QueryPlayerByAddress(const Network::NetAddress& address) const;
    void SortPlayers();
    std::vector<BeckPlayer*> GetPlayers() const;

private:
    struct DefaultTag
    {
    };
    explicit BeckGroup(DefaultTag);

    Core::String name;
    std::uint32_t id = 0;
    Core::ObjectHandle<BeckPlayer> owner;
    std::vector<Core::ObjectHandle<BeckPlayer>> players;
};

} // namespace Marrowbeck

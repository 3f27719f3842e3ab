/*
 * Keeps a group's members as handles in a vector sorted by player id. AddMember refuses a repeated
 * id and re-sorts, removals erase the first match by id or by name, and lookups scan the list from
 * the lowest id up. Every constructor but the default group's draws its id from one atomic counter
 * shared by all groups in the process, while the default group is given id 1 through a private
 * tag.
 */
#include "network/Marrowbeck_BeckGroup.h"

#include <algorithm>
#include <atomic>

namespace Marrowbeck
{
namespace
{
// Id 1 belongs to the default group, so the first drawn id is 2.
std::atomic<std::uint32_t> groupIdCounter{BeckGroup::kDefaultGroupId};
} // namespace

BeckGroup::BeckGroup(const Core::String& groupName, BeckPlayer* groupOwner)
    : name(groupName), id(++groupIdCounter), owner(groupOwner)
{
}

// The script form draws from the same counter, so each group made from a script also uses up an
// id.
BeckGroup::BeckGroup(lua_State*) : id(++groupIdCounter)
{
}

void BeckGroup::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "BeckGroup");
}

// Takes no id from the counter, so the ids of other groups are the same whether or not a default
// group exists.
BeckGroup::BeckGroup(DefaultTag) : name(kDefaultGroupName), id(kDefaultGroupId)
{
}

Core::ObjectHandle<BeckGroup> BeckGroup::CreateDefaultGroup()
{
    return Core::ObjectHandle<BeckGroup>(CORE_NEW BeckGroup(DefaultTag{}));
}

bool BeckGroup::AddMember(BeckPlayer* player)
{
    // Duplicates are judged by id alone: two players with the same name are both accepted.
    if (!player || QueryPlayerById(player->GetIDValue()))
        return false;
    players.emplace_back(player);
    // Appending and then sorting restores ascending id order, e.g. members 3 and 7 plus a new 5
    // become 3, 5, 7.
    SortPlayers();
    return true;
}

bool BeckGroup::RemovePlayerById(std::uint32_t playerId)
{
    const auto found = std::find_if(players.begin(), players.end(),
                                    [playerId](const auto& member) { return member->GetIDValue() == playerId; });
    if (found == players.end())
        return false;
    // Erasing keeps the order of the rest, so no sort is needed after a removal.
    players.erase(found);
    return true;
}

bool BeckGroup::RemovePlayerByName(const Core::String& playerName)
{
    // Names may repeat, so only the first match, the one with the lowest id, is removed.
    const auto found = std::find_if(players.begin(), players.end(),
                                    [&playerName](const auto& member) { return member->GetNameValue() == playerName; });
    if (found == players.end())
        return false;
    players.erase(found);
    return true;
}

bool BeckGroup::ContainsPlayer(const BeckPlayer* player) const
{
    return player && QueryPlayerById(player->GetIDValue());
}

BeckPlayer* BeckGroup::QueryPlayerById(std::uint32_t playerId) const
{
    for (const auto& member : players)
        if (member->GetIDValue() == playerId)
            return member.Get();
    return nullptr;
}

BeckPlayer* BeckGroup::QueryPlayerByName(const Core::String& playerName) const
{
    // With repeated names this gives the member with the lowest id.
    for (const auto& member : players)
        if (member->GetNameValue() == playerName)
            return member.Get();
    return nullptr;
}

BeckPlayer* BeckGroup::QueryPlayerByAddress(const Network::NetAddress& address) const
{
    for (const auto& member : players)
        if (member->GetAddress() == address)
            return member.Get();
    return nullptr;
}

void BeckGroup::SortPlayers()
{
    std::stable_sort(players.begin(), players.end(),
                     [](const auto& a, const auto& b) { return a->GetIDValue() < b->GetIDValue(); });
}

std::vector<BeckPlayer*> BeckGroup::GetPlayers() const
{
    // The list takes no reference of its own; it comes out in ascending id order.
    std::vector<BeckPlayer*> list;
    list.reserve(players.size());
    for (const auto& member : players)
        list.push_back(member.Get());
    return list;
}

} // namespace Marrowbeck

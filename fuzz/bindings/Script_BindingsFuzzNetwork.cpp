// The network's share: players, a group holding two of them, a LAN entry (itself and a copy) and
// a multiplayer layer that is never started, so nothing is ever sent.

#include "fuzz/bindings/Script_BindingsFuzzer.h"

#include "multiplayer/Marrowbeck_BeckNet.h"
#include "multiplayer/script/Marrowbeck_BeckNetScript.h"
#include "network/script/Marrowbeck_NetScript.h"

namespace
{

using namespace Marrowbeck;

// Owns everything the targets point into; the shared pointer that MakeNetwork returns keeps it
// alive while the lambdas hold raw pointers.
struct NetworkShare
{
    BeckNet layer;
    Core::ObjectHandle<BeckPlayer> players[3];
    Core::ObjectHandle<BeckGroup> group;
    BeckBroadcast entry;
};

std::shared_ptr<void> MakeNetwork(std::vector<BindingsFuzz::Target>& targets)
{
    RegisterMultiplayerScriptClasses();
    auto network = std::make_shared<NetworkShare>();
    const char* const names[] = {"Ann", "3", "Bo"};
    for (int i = 0; i < 3; ++i)
    {
        // Only the first player gets true for both flags; each player has a default address.
        network->players[i] = CORE_NEW BeckPlayer(names[i], i == 0, i == 0, Network::NetAddress());
        // IDs 2, 3 and 4.
        network->players[i]->SetID(static_cast<std::uint32_t>(i + 2));
    }
    // Player 0 is passed to the constructor, and the other two are added as members.
    network->group = CORE_NEW BeckGroup("Team", network->players[0].Get());
    network->group->AddMember(network->players[1].Get());
    network->group->AddMember(network->players[2].Get());
    for (auto& player : network->players)
    {
        BeckPlayer* raw = player.Get();
        targets.push_back({"BeckPlayer", [raw](lua_State* state) { PushBeckPlayer(state, raw); }});
    }
    BeckGroup* group = network->group.Get();
    targets.push_back({"BeckGroup", [group](lua_State* state) { PushBeckGroup(state, group); }});
    BeckBroadcast* entry = &network->entry;
    // Two targets for the same entry, one pushed through the object pusher and one through
    // PushBeckBroadcast.
    targets.push_back(
        {"BeckBroadcast", [entry](lua_State* state) { PushBeckBroadcastObject(state, entry); }});
    targets.push_back({"BeckBroadcast", [entry](lua_State* state) { PushBeckBroadcast(state, *entry); }});
    BeckNet* layer = &network->layer;
    targets.push_back({"BeckNet", [layer](lua_State* state) { PushBeckNet(state, layer); }});
    return network;
}

// Registers the part during static initialisation; AddPart always returns true.
const bool g_added = BindingsFuzz::AddPart(&MakeNetwork);

} // namespace

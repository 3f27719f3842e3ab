/*
 * Keeps slots in a map from a level-and-layer key to a vector indexed by creation order; only Slot
 * creates or grows entries, and Get, Clear and Count never do.
 */
#include "game/levels/Levels_BuildContext.h"

namespace Levels
{

Marrowbeck::GameObject*& ObjectSlots::Slot(std::uint32_t level, std::uint32_t layer, std::uint32_t k)
{
    std::vector<Marrowbeck::GameObject*>& list = slots[Key(level, layer)];
    if (list.size() <= k)
        list.resize(std::size_t(k) + 1, nullptr);
    return list[k];
}

Marrowbeck::GameObject* ObjectSlots::Get(std::uint32_t level, std::uint32_t layer, std::uint32_t k) const
{
    const auto found = slots.find(Key(level, layer));
    if (found == slots.end() || found->second.size() <= k)
        return nullptr;
    return found->second[k];
}

void ObjectSlots::Clear()
{
    for (auto& entry : slots)
        for (Marrowbeck::GameObject*& slot : entry.second)
            slot = nullptr;
}

std::size_t ObjectSlots::Count() const
{
    std::size_t count = 0;
    for (const auto& entry : slots)
        count += entry.second.empty() ? 0 : entry.second.size() - 1;
    return count;
}

} // namespace Levels

/*
 * Tracks byte ranges owned elsewhere for syncing: a tracked component keeps syncedCopy, the last
 * synced bytes, and savedCopy, local bytes set aside, while an untracked one only reads and writes
 * its range. BeckComponentManager and BeckObjectComponent collect components, skipping any whose
 * range start is already listed.
 */
#include "network/Marrowbeck_BeckComponent.h"

#include <cstring>

namespace Marrowbeck
{
namespace
{
template <class List> std::vector<BeckComponent*> Pointers(const List& components)
{
    std::vector<BeckComponent*> list;
    list.reserve(components.size());
    for (const auto& component : components)
        list.push_back(component.Get());
    return list;
}
} // namespace

BeckComponent::BeckComponent(std::uint8_t* range, std::uint32_t rangeSize, bool isTracked, std::int32_t value)
    : data(range), size(rangeSize), tracked(isTracked), userValue(value)
{
    if (tracked)
    {
        syncedCopy = std::make_unique<std::uint8_t[]>(size);
        savedCopy = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(syncedCopy.get(), data, size);
        std::memcpy(savedCopy.get(), data, size);
    }
}

bool BeckComponent::HasChanged() const
{
    // True only for a tracked range whose live bytes differ from the last synced or stored ones;
    // an untracked range never reports a change.
    return tracked && std::memcmp(data, syncedCopy.get(), size) != 0;
}

void BeckComponent::CopyDataTo(std::uint8_t* destination) const
{
    std::memcpy(destination, data, size);
}

void BeckComponent::SetData(const std::uint8_t* source)
{
    std::memcpy(data, source, size);
    if (tracked)
        std::memcpy(syncedCopy.get(), source, size);
}

void BeckComponent::StoreCopies()
{
    if (!tracked)
        return;
    std::memcpy(syncedCopy.get(), data, size);
    std::memcpy(savedCopy.get(), data, size);
}

void BeckComponent::LoadSyncedCopy()
{
    if (!tracked)
        return;
    // Sets the local bytes aside before overwriting them with the synced ones, so a later
    // RestoreSavedCopy can bring them back.
    std::memcpy(savedCopy.get(), data, size);
    std::memcpy(data, syncedCopy.get(), size);
}

void BeckComponent::RestoreSavedCopy()
{
    if (tracked)
        std::memcpy(data, savedCopy.get(), size);
}

void BeckComponentManager::AddComponent(BeckComponent* component)
{
    if (!component || !ranges.insert(component->GetDataPointer()).second)
        return;
    // The index is the component's position in the list; for example, the third component added
    // gets 2.
    component->SetIndex(static_cast<std::uint32_t>(components.size()));
    components.emplace_back(component);
}

std::vector<BeckComponent*> BeckComponentManager::GetComponents() const
{
    return Pointers(components);
}

void BeckObjectComponent::AddComponent(BeckComponent* component)
{
    if (!component || !ranges.insert(component->GetDataPointer()).second)
        return;
    components.emplace_back(component);
    // totalSize sums the sizes of the distinct ranges added, since a repeated range start returns
    // above.
    totalSize += static_cast<std::uint32_t>(component->GetSize());
}

std::vector<BeckComponent*> BeckObjectComponent::GetComponents() const
{
    return Pointers(components);
}

} // namespace Marrowbeck

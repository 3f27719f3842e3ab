#pragma once
// What the recipes read and write while a level is built: the factory's layer slots and
// collision actor slots, and one level object slot per row. Slots are plain pointers and hold
// no reference: the layer owns its objects, the Game's collision assets own the actors.

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Layer.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Levels
{

// One slot per object creator, addressed by level L, layer M and creation order k (from 1).
class ObjectSlots
{
public:
    // The slot of row k of layer M of level L, made (null) on first use.
    Marrowbeck::GameObject*& Slot(std::uint32_t level, std::uint32_t layer, std::uint32_t k);
    // The object in that slot, or null for a slot never written.
    Marrowbeck::GameObject* Get(std::uint32_t level, std::uint32_t layer, std::uint32_t k) const;
    // Every slot back to null.
    void Clear();
    // The slots made so far (written or not).
    std::size_t Count() const;

private:
    static std::uint64_t Key(std::uint32_t level, std::uint32_t layer) { return (std::uint64_t(level) << 32) | layer; }
    std::map<std::uint64_t, std::vector<Marrowbeck::GameObject*>> slots;
};

struct BuildContext
{
    static constexpr std::uint32_t kLayerSlots = 4;
    static constexpr std::uint32_t kActorSlots = 101;

    // Null for a slot out of range or never filled.
    Marrowbeck::Layer* LayerSlot(std::uint32_t m) const { return m < kLayerSlots ? layers[m] : nullptr; }
    Collision2D::CollisionActor* ActorSlot(std::int32_t i) const
    {
        return i >= 0 && static_cast<std::uint32_t>(i) < kActorSlots ? actors[static_cast<std::size_t>(i)] : nullptr;
    }

    std::array<Marrowbeck::Layer*, kLayerSlots> layers{};
    std::array<Collision2D::CollisionActor*, kActorSlots> actors{};
    ObjectSlots objects;
};

} // namespace Levels

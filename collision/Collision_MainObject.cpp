/*
 * Holds the shared sub-step cap, splits ids into index, z and layer, and maps an index to a kind
 * and slot by the base ranges.
 */
#include "collision/Collision_MainObject.h"

#include "core/Core_File.h"

namespace Collision2D
{

std::int32_t maximumInterpolationSteps = 20;

void DecodeCollisionId(CollisionId id, int& index, std::uint8_t& layer, std::uint8_t& z)
{
    // For example, an index of 9540 with z 1 and layer 3 decodes back to those three values.
    index = static_cast<int>(id & 0xFFFFu);
    z = static_cast<std::uint8_t>((id >> 16) & 0xFFu);
    layer = static_cast<std::uint8_t>((id >> 24) & 0xFFu);
}

CollisionSlot ClassifyCollisionIndex(int index)
{
    if (index < kStaticCircleBase || index > kLargestIndex)
        return {};
    if (index < kStaticLineSegmentBase)
        return {KindStaticCircle, index - kStaticCircleBase};
    if (index < kReservedABase)
        return {KindStaticLineSegment, index - kStaticLineSegmentBase};
    // Indices 6535 to 8534 fall in the two reserved ranges, so they classify as no kind.
    if (index < kTileMapBase)
        return {};
    if (index < kDynamicObjectBase)
        return {KindTileMap, index - kTileMapBase};
    // Index 9540 gives a dynamic object in slot 5.
    return {KindDynamicObject, index - kDynamicObjectBase};
}

MainCollisionObject* MainCollisionObject::Clone() const
{
    return new MainCollisionObject(*this);
}

void MainCollisionObject::Save(Core::File& file) const
{
    Core::WriteInt32(file, kind);
}

void MainCollisionObject::Load(Core::File& file)
{
    Core::ReadInt32(file, kind);
    // Only the kind is stored, so a loaded object has no owner until SetOwner.
    owner = nullptr;
}

} // namespace Collision2D

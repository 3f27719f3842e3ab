/*
 * Tests for the 32-bit CollisionId and the MainCollisionObject base. EncodeCollisionId puts layer
 * in the top byte, z in the next and a 16-bit index below, and DecodeCollisionId must reverse it
 * over each field's full range. ClassifyCollisionIndex is checked one value either side of every
 * range border, and the object tests cover defaults, Clone, assignment and the 4-byte kind stream.
 */
#include "collision/Collision_MainObject.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using namespace Collision2D;

TEST(CollisionIdTest, EncodeAndDecodeOverEachFieldsRange)
{
    struct Case
    {
        int index;
        std::uint8_t layer;
        std::uint8_t z;
        CollisionId id;
    };
    // 9536 is 0x2540 in the low half, z 7 sits in bits 16..23 and layer 2 in bits 24..31, giving
    // 0x02072540; index 535 (0x217) with z 128 gives 0x01800217.
    const Case cases[] = {
        {9536, 2, 7, 0x02072540u},
        {0, 0, 0, 0u},
        {65535, 0, 0, 0x0000FFFFu},
        {0, 0, 255, 0x00FF0000u},
        {0, 255, 0, 0xFF000000u},
        {0, 128, 0, 0x80000000u}, // a layer of 128 sets the top bit and still reads back
        {65535, 255, 255, 0xFFFFFFFFu},
        {535, 1, 128, 0x01800217u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(EncodeCollisionId(c.index, c.layer, c.z), c.id);
        int index = -1;
        std::uint8_t layer = 1;
        std::uint8_t z = 1;
        DecodeCollisionId(c.id, index, layer, z);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(layer, c.layer);
        EXPECT_EQ(z, c.z);
    }
}

TEST(CollisionIdTest, ClassificationAtEveryRangeBorder)
{
    struct Case
    {
        int index;
        CollisionSlot expected;
        bool namesObject;
    };
    // Static circles take 535..3534, segments 3535..6534, tile maps 8535..9534 and dynamic objects
    // 9535..65535, with slot = index minus range start (65535 - 9535 = 56000). Slot 0 of each
    // range has a kind but NamesObject is false; 6535..8534 and values outside 0..65535 classify
    // as nothing.
    const Case cases[] = {
        {0, {}, false},
        {400, {}, false},
        {534, {}, false},
        {535, {KindStaticCircle, 0}, false},
        {536, {KindStaticCircle, 1}, true},
        {3534, {KindStaticCircle, 2999}, true},
        {3535, {KindStaticLineSegment, 0}, false},
        {3536, {KindStaticLineSegment, 1}, true},
        {6534, {KindStaticLineSegment, 2999}, true},
        {6535, {}, false},
        {7000, {}, false},
        {7534, {}, false},
        {7535, {}, false},
        {8534, {}, false},
        {8535, {KindTileMap, 0}, false},
        {8536, {KindTileMap, 1}, true},
        {9534, {KindTileMap, 999}, true},
        {9535, {KindDynamicObject, 0}, false},
        {9536, {KindDynamicObject, 1}, true},
        {65535, {KindDynamicObject, 56000}, true},
        {65536, {}, false},
        {-1, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const CollisionSlot slot = ClassifyCollisionIndex(c.index);
        EXPECT_EQ(slot.kind, c.expected.kind);
        EXPECT_EQ(slot.slot, c.expected.slot);
        EXPECT_EQ(slot.NamesObject(), c.namesObject);
    }
}

TEST(MainCollisionObjectTest, DefaultsCloneAndCopy)
{
    MainCollisionObject object;
    EXPECT_EQ(object.kind, KindUnset);
    EXPECT_EQ(object.GetOwner(), nullptr);

    int owner = 0;
    object.kind = KindTileMap;
    object.SetOwner(&owner);
    // Clone returns a new heap object that the caller deletes.
    MainCollisionObject* clone = object.Clone();
    EXPECT_EQ(clone->kind, KindTileMap);
    EXPECT_EQ(clone->GetOwner(), &owner);
    delete clone;

    MainCollisionObject assigned;
    assigned = object;
    EXPECT_EQ(assigned.kind, KindTileMap);
    EXPECT_EQ(assigned.GetOwner(), &owner);
}

TEST(MainCollisionObjectTest, SaveWritesTheKindAndLoadForgetsTheOwner)
{
    MainCollisionObject object;
    object.kind = KindStaticLineSegment;
    int owner = 0;
    object.SetOwner(&owner);
    Core::MemoryFile file;
    object.Save(file);
    // Only the kind is written, as a little-endian int32 (3 for KindStaticLineSegment); the owner
    // pointer is not.
    const std::vector<std::uint8_t> expected = {3, 0, 0, 0};
    EXPECT_EQ(file.GetBuffer().bytes, expected);

    MainCollisionObject loaded;
    loaded.SetOwner(&owner);
    // Load overwrites the kind and clears the owner set just before it.
    loaded.Load(file);
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded.kind, KindStaticLineSegment);
    EXPECT_EQ(loaded.GetOwner(), nullptr);
}

TEST(MainCollisionObjectTest, SubStepCapStartsAtTwenty)
{
    EXPECT_EQ(maximumInterpolationSteps, 20);
}

} // namespace

#pragma once
// Collision ids, the kinds of collision objects with their index ranges, and the part every
// collision object shares.

#include "core/Core_Object.h"

#include <cstddef>
#include <cstdint>

namespace Core
{
class File;
}

namespace Collision2D
{

// Bits 0-15 index (slot plus the kind's base), 16-23 z, 24-31 layer.
using CollisionId = std::uint32_t;

enum CollisionObjectKind : std::int32_t
{
    KindUnset = -1,
    KindDynamicObject = 0,
    KindStaticCircle = 2,
    KindStaticLineSegment = 3,
    KindReservedA = 4,
    KindReservedB = 5,
    KindTileMap = 6
};

inline constexpr int kStaticCircleBase = 535;
inline constexpr int kStaticLineSegmentBase = 3535;
inline constexpr int kReservedABase = 6535;
inline constexpr int kReservedBBase = 7535;
inline constexpr int kTileMapBase = 8535;
inline constexpr int kDynamicObjectBase = 9535;
inline constexpr int kLargestIndex = 65535;

// The index is combined whole: callers keep it below 65536.
constexpr CollisionId EncodeCollisionId(int index, std::uint8_t layer, std::uint8_t z)
{
    return ((static_cast<std::uint32_t>(layer) << 8 | z) << 16) | static_cast<std::uint32_t>(index);
}

void DecodeCollisionId(CollisionId id, int& index, std::uint8_t& layer, std::uint8_t& z);

// What an index names: a kind and its slot; slot 0 and the unused ranges name no object.
struct CollisionSlot
{
    CollisionObjectKind kind = KindUnset;
    int slot = 0;

    bool NamesObject() const { return kind != KindUnset && slot > 0; }
    bool operator==(const CollisionSlot&) const = default;
};

// Below 535, 6535-8534: no kind. A kind's base itself gives that kind with slot 0.
CollisionSlot ClassifyCollisionIndex(int index);

// Pooled class allocation for the collision classes (they are not counted objects). Scripts get
// handles to them while the collision world owns them: they are followed values, whose handles
// read as gone once they go.
class PooledBase : public Core::Base, public Core::ScriptFollowedValue
{
public:
    static void* operator new(std::size_t size) { return Core::Object::operator new(size); }
    static void* operator new(std::size_t size, const char* file, int line)
    {
        return Core::Object::operator new(size, file, line);
    }
    static void operator delete(void* pointer, std::size_t size) { Core::Object::operator delete(pointer, size); }
    static void operator delete(void* pointer, const char* file, int line)
    {
        Core::Object::operator delete(pointer, file, line);
    }
};

// First base of every collision object: which kind it is and which game object owns it.
class MainCollisionObject : public PooledBase
{
public:
    MainCollisionObject() = default;
    MainCollisionObject(const MainCollisionObject&) = default;
    MainCollisionObject& operator=(const MainCollisionObject&) = default;

    // A new pooled copy of both fields; the caller deletes it.
    MainCollisionObject* Clone() const;

    void SetOwner(void* owner_) { owner = owner_; }
    void* GetOwner() const { return owner; }

    // The owner is never written; a load forgets it.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

    std::int32_t kind = KindUnset;
    void* owner = nullptr;
};

// Sub-step cap shared by every dynamic object.
extern std::int32_t maximumInterpolationSteps;

} // namespace Collision2D

#pragma once
// The collision shapes of a sprite's animations: an actor holds animations, an animation holds
// frames, a frame owns its rectangles and shapes in four flip variants.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_GeometricCollision.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <memory>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

class CollisionFrame final : public PooledBase
{
public:
    // Four rectangles and three zero counts.
    static constexpr std::int64_t kSmallestStreamBytes = 76;

    CollisionFrame() = default;
    CollisionFrame(const CollisionFrame&) = delete;
    CollisionFrame& operator=(const CollisionFrame&) = delete;
    ~CollisionFrame() { DeleteShapes(); }

    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    // With `mirror` the three flipped variants are derived from the rectangle, else copies of it.
    void SetBoundingRectangleValue(const BeckRect& rectangle, bool mirror);
    void AddLineSegmentData(const Math::Vector2D& a, const Math::Vector2D& b, std::uint32_t userId, bool mirror);
    void AddCircleData(const Math::Vector2D& center, float radius, std::uint32_t userId, bool mirror);
    void AddHotSpotData(const Math::Vector2D& point, bool mirror);
    void DeleteShapes();

    const BeckRect& GetBoundingRectangle(int variant) const { return boundingRectangles[variant]; }

    void Save(Core::File& file) const;
    // Counts are checked against the bytes left and the budget before anything is made.
    void Load(Core::File& file, LoadBudget& budget);

    // NoFlip, HVFlip, HFlip, VFlip.
    BeckRect boundingRectangles[kVariantCount];
    HeapVector<std::unique_ptr<DynamicCollisionLineSegment>> lineSegments;
    HeapVector<std::unique_ptr<DynamicCollisionCircle>> circles;
    HeapVector<std::unique_ptr<DynamicCollisionHotSpot>> hotSpots;
};

// Frames in order; does not own them.
class CollisionAnimation final : public PooledBase
{
public:
    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    void AppendCollisionFrame(CollisionFrame* frame) { frames.push_back(frame); }

    void Save(Core::File& file) const;
    // Appends new empty frames, then loads each in list order.
    void Load(Core::File& file, LoadBudget& budget);

    HeapVector<CollisionFrame*> frames;
};

// Animations in order; does not own them.
class CollisionActor final : public PooledBase
{
public:
    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    void AppendCollisionAnimation(CollisionAnimation* animation) { animations.push_back(animation); }

    // The frame `frameIndex` of animation `animationIndex`, or null when either is outside the actor.
    CollisionFrame* FindFrame(std::uint32_t animationIndex, std::uint32_t frameIndex) const;

    void Save(Core::File& file) const;
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

    HeapVector<CollisionAnimation*> animations;
    // The owner that frees the actor with its parts (a game's collision assets), or null: taken
    // once, by one owner, without searching the owner's list.
    const void* heldBy = nullptr;
};

// Frees an actor's tree innermost first: frames, then animations, then the actor; a part listed
// more than once is freed once.
void DeleteCollisionActorTree(CollisionActor* actor);

} // namespace Collision2D

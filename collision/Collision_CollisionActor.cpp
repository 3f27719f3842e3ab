/*
 * Builds and streams collision data as a tree: an actor holds animations, an animation holds
 * frames, and a frame holds its bounding rectangles and its line segment, circle and hot spot
 * shapes, each stored in four flip variants. Save writes each list as an int32 count followed by
 * its children. Load reads the same layout, checks each count against the bytes left and a
 * LoadBudget, appends to what is already there and stops at the first failure.
 * DeleteCollisionActorTree frees the raw animation and frame pointers.
 */
#include "collision/Collision_CollisionActor.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"

#include <unordered_set>

namespace Collision2D
{

LuaScript* CollisionFrame::GetScript()
{
    return nullptr;
}

int CollisionFrame::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionFrame");
}

void CollisionFrame::SetBoundingRectangleValue(const BeckRect& r, bool mirror)
{
    boundingRectangles[VariantNoFlip] = r;
    if (!mirror)
    {
        boundingRectangles[VariantHVFlip] = r;
        boundingRectangles[VariantHFlip] = r;
        boundingRectangles[VariantVFlip] = r;
        return;
    }
    // A flip negates the flipped axis and exchanges the matching edges; e.g. top 4, left -1, right
    // 3, bottom 0 under HFlip becomes left -3, right 1 with top and bottom kept.
    boundingRectangles[VariantHVFlip] = BeckRect(-r.bottom, -r.right, -r.left, -r.top);
    boundingRectangles[VariantHFlip] = BeckRect(r.top, -r.right, -r.left, r.bottom);
    boundingRectangles[VariantVFlip] = BeckRect(-r.bottom, r.left, r.right, -r.top);
}

void CollisionFrame::AddLineSegmentData(const Math::Vector2D& a, const Math::Vector2D& b, std::uint32_t userId,
                                        bool mirror)
{
    using Math::LineSegment2D;
    using Math::Vector2D;
    auto shape = std::make_unique<DynamicCollisionLineSegment>();
    shape->SetVariant(VariantNoFlip, new LineSegment2D(a, b));
    if (mirror)
    {
        // A half turn keeps the segment's orientation, so its one-sided normal still points out of
        // the body without exchanging the ends; a single mirror reverses it, and the exchange
        // restores it.
        shape->SetVariant(VariantHVFlip, new LineSegment2D(Vector2D(-a.x, -a.y), Vector2D(-b.x, -b.y)));
        shape->SetVariant(VariantHFlip, new LineSegment2D(Vector2D(-b.x, b.y), Vector2D(-a.x, a.y)));
        shape->SetVariant(VariantVFlip, new LineSegment2D(Vector2D(b.x, -b.y), Vector2D(a.x, -a.y)));
    }
    else
    {
        // Without mirroring, each other variant gets its own copy of the unchanged segment.
        for (int v = VariantHVFlip; v < kVariantCount; ++v)
            shape->SetVariant(v, new LineSegment2D(a, b));
    }
    shape->SetUserIdValue(userId);
    lineSegments.push_back(std::move(shape));
}

void CollisionFrame::AddCircleData(const Math::Vector2D& center, float radius, std::uint32_t userId, bool mirror)
{
    using Math::Circle2D;
    using Math::Vector2D;
    auto shape = std::make_unique<DynamicCollisionCircle>();
    shape->SetVariant(VariantNoFlip, new Circle2D(center, radius));
    // Indexed by variant: index 1 negates both axes, 2 only x and 3 only y, matching the rectangle
    // flips. A circle has no orientation, so only the centre moves and the radius is kept.
    const float sx[kVariantCount] = {1, -1, -1, 1};
    const float sy[kVariantCount] = {1, -1, 1, -1};
    for (int v = VariantHVFlip; v < kVariantCount; ++v)
    {
        const Vector2D c = mirror ? Vector2D(sx[v] * center.x, sy[v] * center.y) : center;
        shape->SetVariant(v, new Circle2D(c, radius));
    }
    shape->SetUserIdValue(userId);
    circles.push_back(std::move(shape));
}

void CollisionFrame::AddHotSpotData(const Math::Vector2D& point, bool mirror)
{
    using Math::Vector2D;
    // Same variant scheme for a single point; hot spots carry no user id.
    auto shape = std::make_unique<DynamicCollisionHotSpot>();
    shape->SetVariant(VariantNoFlip, new Vector2D(point));
    const float sx[kVariantCount] = {1, -1, -1, 1};
    const float sy[kVariantCount] = {1, -1, 1, -1};
    for (int v = VariantHVFlip; v < kVariantCount; ++v)
        shape->SetVariant(v, new Vector2D(mirror ? Vector2D(sx[v] * point.x, sy[v] * point.y) : point));
    hotSpots.push_back(std::move(shape));
}

void CollisionFrame::DeleteShapes()
{
    lineSegments.clear();
    circles.clear();
    hotSpots.clear();
}

namespace
{
template <class T> void SaveList(Core::File& file, const HeapVector<std::unique_ptr<T>>& list)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(list.size()));
    for (const auto& shape : list)
        shape->Save(file);
}

template <class T> bool LoadList(Core::File& file, LoadBudget& budget, HeapVector<std::unique_ptr<T>>& list)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return false;
    // A negative count, one needing more than kStreamBytes per item beyond the bytes left, or one
    // over the budget marks the file failed before anything is allocated.
    if (count < 0 || !file.CheckLength(count, static_cast<std::size_t>(T::kStreamBytes)) || !budget.Take(count, file))
    {
        file.MarkFailed();
        return false;
    }
    // New shapes go after any already present; all are allocated first, then loaded in order until
    // the file fails, and shapes a failure left unloaded stay in the list.
    const std::size_t first = list.size();
    for (std::int32_t i = 0; i < count; ++i)
        list.push_back(std::make_unique<T>());
    for (std::size_t i = first; i < list.size() && !file.HasFailed(); ++i)
        list[i]->Load(file);
    return !file.HasFailed();
}

bool ReadChildCount(Core::File& file, LoadBudget& budget, std::size_t smallestChild, std::int32_t& count)
{
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return false;
    // Same checks as LoadList, with the smallest child size supplied by the caller.
    if (count < 0 || !file.CheckLength(count, smallestChild) || !budget.Take(count, file))
    {
        file.MarkFailed();
        return false;
    }
    return true;
}
} // namespace

void CollisionFrame::Save(Core::File& file) const
{
    for (const BeckRect& rectangle : boundingRectangles)
        rectangle.Save(file);
    SaveList(file, lineSegments);
    SaveList(file, circles);
    SaveList(file, hotSpots);
}

void CollisionFrame::Load(Core::File& file, LoadBudget& budget)
{
    for (BeckRect& rectangle : boundingRectangles)
        rectangle.Load(file);
    // Shape lists are read only after the four rectangles, and each list only if the one before it
    // loaded, in the order Save wrote them.
    if (file.HasFailed())
        return;
    if (LoadList(file, budget, lineSegments) && LoadList(file, budget, circles))
        LoadList(file, budget, hotSpots);
}

LuaScript* CollisionAnimation::GetScript()
{
    return nullptr;
}

int CollisionAnimation::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionAnimation");
}

void CollisionAnimation::Save(Core::File& file) const
{
    Core::WriteInt32(file, static_cast<std::int32_t>(frames.size()));
    for (const CollisionFrame* frame : frames)
        frame->Save(file);
}

void CollisionAnimation::Load(Core::File& file, LoadBudget& budget)
{
    std::int32_t count = 0;
    if (!ReadChildCount(file, budget, static_cast<std::size_t>(CollisionFrame::kSmallestStreamBytes), count))
        return;
    // Frames take from the same budget as every other list in this load.
    const std::size_t first = frames.size();
    for (std::int32_t i = 0; i < count; ++i)
        frames.push_back(new CollisionFrame());
    for (std::size_t i = first; i < frames.size() && !file.HasFailed(); ++i)
        frames[i]->Load(file, budget);
}

LuaScript* CollisionActor::GetScript()
{
    return nullptr;
}

int CollisionActor::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionActor");
}

CollisionFrame* CollisionActor::FindFrame(std::uint32_t animationIndex, std::uint32_t frameIndex) const
{
    // Both indices are range checked; a missing animation gives nullptr, and a stored null frame
    // is returned as it is.
    if (animationIndex >= animations.size() || !animations[animationIndex])
        return nullptr;
    const CollisionAnimation& animation = *animations[animationIndex];
    if (frameIndex >= animation.frames.size())
        return nullptr;
    return animation.frames[frameIndex];
}

void CollisionActor::Save(Core::File& file) const
{
    Core::WriteInt32(file, static_cast<std::int32_t>(animations.size()));
    for (const CollisionAnimation* animation : animations)
        animation->Save(file);
}

void CollisionActor::Load(Core::File& file, LoadBudget& budget)
{
    std::int32_t count = 0;
    // Four bytes is the smallest animation: its int32 frame count.
    if (!ReadChildCount(file, budget, 4, count))
        return;
    const std::size_t first = animations.size();
    for (std::int32_t i = 0; i < count; ++i)
        animations.push_back(new CollisionAnimation());
    for (std::size_t i = first; i < animations.size() && !file.HasFailed(); ++i)
        animations[i]->Load(file, budget);
}

void CollisionActor::Load(Core::File& file)
{
    // Each call of this overload starts with a fresh default budget.
    LoadBudget budget;
    Load(file, budget);
}

void DeleteCollisionActorTree(CollisionActor* actor)
{
    if (!actor)
        return;
    // An animation listed twice, or a frame listed twice, is deleted once.
    std::unordered_set<const void*> deleted;
    // One set covers animations and frames alike, so a frame shared by two animations is freed
    // once; null entries are skipped and the actor is freed last.
    for (CollisionAnimation* animation : actor->animations)
    {
        if (!animation || !deleted.insert(animation).second)
            continue;
        for (CollisionFrame* frame : animation->frames)
            if (frame && deleted.insert(frame).second)
                delete frame;
        delete animation;
    }
    delete actor;
}

} // namespace Collision2D

/*
 * Turns the compiled-in collision data into heap-allocated actor trees. BuildCollisionActor walks
 * one actor's animations, frames and shapes and nests new objects in that same order.
 * CreateAllCollisionActors builds every index and hands each actor to both the context and the
 * Game. CollisionActorFrameCounts reads the same data without building anything.
 */
#include "game/levels/Levels_CollisionActors.h"

#include "collision/Collision_BeckRect.h"
#include "framework/Marrowbeck_Game.h"

namespace Levels
{

Collision2D::CollisionActor* BuildCollisionActor(std::uint32_t index)
{
    const std::span<const ActorData> actors = GetCollisionActorData();
    // An index at or past the data's size yields null before anything is allocated.
    if (index >= actors.size())
        return nullptr;
    auto* actor = new Collision2D::CollisionActor();
    for (const ActorAnimation& animationData : actors[index])
    {
        auto* animation = new Collision2D::CollisionAnimation();
        for (const ActorFrame& frameData : animationData)
        {
            auto* frame = new Collision2D::CollisionFrame();
            const ActorRect& r = frameData.rectangle;
            frame->SetBoundingRectangleValue(Collision2D::BeckRect(r.top, r.left, r.right, r.bottom), true);
            for (const ActorSegment& segment : frameData.segments)
                frame->AddLineSegmentData(segment.a, segment.b, static_cast<std::uint32_t>(segment.userId), true);
            for (const ActorCircle& circle : frameData.circles)
                frame->AddCircleData(circle.center, circle.radius, static_cast<std::uint32_t>(circle.userId), true);
            animation->AppendCollisionFrame(frame);
        }
        actor->AppendCollisionAnimation(animation);
    }
    return actor;
}

void CreateAllCollisionActors(BuildContext& context, Marrowbeck::Game& game)
{
    for (std::uint32_t i = 0; i < kCollisionActorCount; ++i)
    {
        Collision2D::CollisionActor* actor = BuildCollisionActor(i);
        // The same pointer goes to the context slot and to the Game, so both see one object.
        context.actors[i] = actor;
        game.AddCollisionActor(actor);
    }
}

std::vector<std::uint32_t> CollisionActorFrameCounts(std::uint32_t index)
{
    std::vector<std::uint32_t> counts;
    const std::span<const ActorData> actors = GetCollisionActorData();
    // An out-of-range index leaves the vector empty; an actor with two animations of 3 and 5
    // frames gives {3, 5}.
    if (index < actors.size())
        for (const ActorAnimation& animation : actors[index])
            counts.push_back(static_cast<std::uint32_t>(animation.size()));
    return counts;
}

} // namespace Levels

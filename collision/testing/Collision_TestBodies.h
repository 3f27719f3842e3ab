#pragma once
// Builds collision actors and dynamic objects from plain descriptions for tests.

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Collision2D::Testing
{

struct SegmentSpec
{
    Math::Vector2D a;
    Math::Vector2D b;
    std::uint32_t userId = 0;
};

struct CircleSpec
{
    Math::Vector2D center;
    float radius = 1.0f;
    std::uint32_t userId = 0;
};

// One frame: its rectangle, segments, circles and hot spots (mirroring on).
struct FrameSpec
{
    BeckRect rectangle;
    std::vector<SegmentSpec> segments;
    std::vector<CircleSpec> circles;
    std::vector<Math::Vector2D> hotSpots;
};

// An actor tree the test owns; freed innermost first.
class OwnedActor
{
public:
    explicit OwnedActor(const std::vector<std::vector<FrameSpec>>& animations);
    ~OwnedActor() { DeleteCollisionActorTree(actor); }
    OwnedActor(const OwnedActor&) = delete;
    OwnedActor& operator=(const OwnedActor&) = delete;

    CollisionActor* Get() const { return actor; }
    // Hands the tree over (to the Game's collision assets, say): nothing is freed here any more.
    CollisionActor* Release()
    {
        CollisionActor* released = actor;
        actor = nullptr;
        return released;
    }
    CollisionFrame* Frame(std::size_t animation, std::size_t frame) const
    {
        return actor->animations[animation]->frames[frame];
    }

private:
    CollisionActor* actor;
};

struct BodySpec
{
    std::uint8_t collisionType = 1;
    std::uint8_t z = 0;
    std::vector<std::uint8_t> collidesWith;
    float thickness = 0.0f;
    bool updateOnIdle = false;
    bool boundingRectangleCheckingTileMap = true;
};

struct DeleteBody
{
    void operator()(DynamicObject* body) const { delete body; }
};
using BodyPointer = std::unique_ptr<DynamicObject, DeleteBody>;

// A body with the actor attached at animation 0, frame 0 and the settings of `spec`.
BodyPointer MakeBody(CollisionActor* actor, const BodySpec& spec);

// The counts and valid records of a body's result buffers, for failure messages.
std::string DescribeResults(const DynamicObject& body);

} // namespace Collision2D::Testing

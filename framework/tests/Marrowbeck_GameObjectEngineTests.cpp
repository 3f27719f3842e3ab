// Game objects with the Game's real collision and physics engines: pose reaching the collision
// object and the body, rigid-body operations, the body's callbacks, the clone's own copies,
// the network queries through the recording layer, and the collision results.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Layer.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_GameObject.h"
#include "network/Marrowbeck_BeckPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Marrowbeck::CollisionResults;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::Testing::GameTest;
using Math::Vector2D;
using namespace Collision2D::Testing;

// Runs each test against a Game built by the base fixture, keeping raw pointers to that Game's
// collision and physics engines so tests can query them directly.
class GameObjectEngineTest : public GameTest
{
protected:
    // The base SetUp must run first; when it skipped the test, this returns before building, so
    // built, collision and physics stay null.
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        built = BuildGame();
        collision = built->GetCollisionEnginePtr();
        physics = built->GetPhysicsEnginePtr();
        // WithBody adds every collision object with layer argument 0, so the engine gets a layer
        // before any test makes an object.
        collision->AddLayer();
    }

    // An object at `at` with a 20-unit square dynamic body of collision type `type` in group `z`.
    GameObjectHandle WithBody(const char* name, Vector2D at, std::uint8_t type = 1, std::uint8_t z = 0,
                              std::vector<std::uint8_t> collidesWith = {0})
    {
        // The body is built from the fixture's actor with the spec fields taken from the
        // arguments; the default collidesWith of {0} pairs the default group 0 with itself.
        GameObjectHandle object(new GameObject());
        object->SetNameValue(name);
        object->SetPositionPoint(at);
        BodySpec spec;
        spec.collisionType = type;
        spec.z = z;
        spec.collidesWith = collidesWith;
        BodyPointer body = MakeBody(actor.Get(), spec);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void; a zero id means the engine did not take the collision object.
        EXPECT_NE(object->AddCollisionObject(body.get(), 0), 0u);
        body.release(); // the collision engine owns it now
        return object;
    }

    // Mass 2 with the centre of mass at the origin; the first test checks that the mass is still 2
    // after the centre moves.
    static Physics2D::MassProperties Mass() { return Physics2D::MassProperties(2.0f, 10.0f, Vector2D(0.0f, 0.0f)); }

    Marrowbeck::Game* built = nullptr;
    Collision2D::CollisionEngine* collision = nullptr;
    Physics2D::PhysicsEngine* physics = nullptr;
    // The single frame's rectangle is the shape of every body that WithBody makes.
    OwnedActor actor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
};

TEST_F(GameObjectEngineTest, PoseSettersReachTheCollisionObjectAndTheBody)
{
    GameObjectHandle object = WithBody("box", Vector2D(5.0f, 6.0f));
    // The rigid body is created after the collision object exists, so each setter below must reach
    // both engines from one call.
    ASSERT_TRUE(object->CreateRigidBody(Mass(), 0));
    Collision2D::DynamicObject* body = object->GetCollisionObjectPtr();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetOwner(), static_cast<void*>(object.Get()));
    EXPECT_EQ(body->GetPositionValue(), Vector2D(5.0f, 6.0f));

    object->SetPositionXY(30.0f, 40.0f);
    object->SetRotationAngleValue(45.0f);
    EXPECT_EQ(body->GetPositionValue(), Vector2D(30.0f, 40.0f));
    EXPECT_EQ(body->GetOrientationValue(), 45.0f);
    Vector2D bodyPosition;
    float bodyAngle = 0.0f;
    // Physics queries take a signed id, so the unsigned physics id is cast; the position query is
    // asserted because a false answer would leave bodyPosition unset.
    ASSERT_TRUE(physics->GetRigidBodyPositionValue(static_cast<std::int32_t>(object->GetPhysicsIdValue()), bodyPosition));
    physics->GetRigidBodyOrientationValue(static_cast<std::int32_t>(object->GetPhysicsIdValue()), bodyAngle);
    EXPECT_EQ(bodyPosition, Vector2D(30.0f, 40.0f));
    // The body's angle is compared within 1e-4, while the collision object's angle above is
    // compared exactly.
    EXPECT_NEAR(bodyAngle, 45.0f, 1e-4f);

    // Previous-frame setters reach the collision object's old pose only.
    object->SetOldPositionXY(31.0f, 41.0f);
    object->SetOldRotationAngleValue(50.0f);
    EXPECT_EQ(body->GetOldPositionValue(), Vector2D(31.0f, 41.0f));
    // The current position is still the 30, 40 set earlier, which shows the old-pose setter left
    // it alone.
    EXPECT_EQ(body->GetPositionValue(), Vector2D(30.0f, 40.0f));

    // The centre reaches the collision object and the body's centre of mass.
    object->SetCenterXY(3.0f, -2.0f);
    EXPECT_EQ(body->GetCenter(), Vector2D(3.0f, -2.0f));
    Physics2D::MassProperties properties;
    // The mass is still the 2 from Mass(), so moving the centre replaces only the centre of mass.
    ASSERT_TRUE(object->GetMassPropertiesValue(properties));
    EXPECT_EQ(properties.GetCenterOfMassValue(), Vector2D(3.0f, -2.0f));
    EXPECT_EQ(properties.GetMassValue(), 2.0f);
}

TEST_F(GameObjectEngineTest, RigidBodyOperationsWithAndWithoutBody)
{
    GameObjectHandle object(new GameObject());
    Vector2D v(1.0f, 1.0f);
    float w = 5.0f;
    float speed = -1.0f;
    // Without a body every operation answers false and leaves its out values alone.
    EXPECT_FALSE(object->SetVelocityVector(Vector2D(1.0f, 0.0f)));
    EXPECT_FALSE(object->GetVelocityVector(v));
    EXPECT_EQ(v, Vector2D(1.0f, 1.0f));
    EXPECT_FALSE(object->GetAngularVelocityValue(w));
    EXPECT_EQ(w, 5.0f);
    EXPECT_FALSE(object->SetMassPropertiesValue(Mass()));
    EXPECT_FALSE(object->GetSpeedValue(speed));
    EXPECT_FALSE(object->SetSpeedValue(3.0f));
    EXPECT_FALSE(object->DestroyRigidBody());
    EXPECT_FALSE(object->ClearForces());

    // A body can be created without any collision object; its physics id is nonzero, and 0 stands
    // for no body throughout.
    ASSERT_TRUE(object->CreateRigidBody(Mass(), 0));
    const std::uint32_t id = object->GetPhysicsIdValue();
    EXPECT_NE(id, 0u);
    // The refused second call also leaves the first id in place, as the next line checks.
    EXPECT_FALSE(object->CreateRigidBody(Mass(), 1)) << "a second body is refused";
    EXPECT_EQ(object->GetPhysicsIdValue(), id);

    ASSERT_TRUE(object->SetVelocityVector(Vector2D(3.0f, 4.0f)));
    // Velocity (3, 4) has speed sqrt(9 + 16) = 5.
    ASSERT_TRUE(object->GetSpeedValue(speed));
    EXPECT_NEAR(speed, 5.0f, 1e-4f);
    // Setting the speed keeps the direction: (3, 4) / 5 * 10 = (6, 8).
    ASSERT_TRUE(object->SetSpeedValue(10.0f));
    ASSERT_TRUE(object->GetVelocityVector(v));
    EXPECT_NEAR(v.x, 6.0f, 1e-4f);
    EXPECT_NEAR(v.y, 8.0f, 1e-4f);
    // The direction reads back as a unit vector: (0, -2) comes back as (0, -1).
    ASSERT_TRUE(object->SetVelocityDirectionVector(Vector2D(0.0f, -2.0f)));
    ASSERT_TRUE(object->GetVelocityDirectionVector(v));
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, -1.0f, 1e-4f);
    ASSERT_TRUE(object->SetAngularVelocityValue(90.0f));
    ASSERT_TRUE(object->GetAngularVelocityValue(w));
    EXPECT_NEAR(w, 90.0f, 1e-3f);

    // Destroying the body clears the physics id to 0. After that every operation gives the no-body
    // answers again, and a second destroy is refused.
    EXPECT_TRUE(object->DestroyRigidBody());
    EXPECT_EQ(object->GetPhysicsIdValue(), 0u);
    EXPECT_FALSE(object->SetVelocityVector(Vector2D(1.0f, 0.0f)));
    EXPECT_FALSE(object->DestroyRigidBody());
}

TEST_F(GameObjectEngineTest, APhysicsStepMovesTheObjectThroughItsCallbacksInTheSameFrame)
{
    GameObjectHandle object = WithBody("ball", Vector2D(0.0f, 0.0f));
    ASSERT_TRUE(object->CreateRigidBody(Mass(), 0));
    ASSERT_TRUE(object->SetVelocityVector(Vector2D(10.0f, 0.0f)));
    // One step of 0.1 at velocity 10 along x moves the body. The checks that follow make no
    // further call, so the body's update callback has already copied the new pose to the object,
    // its collision object and its scene group's matrix.
    physics->UpdateStep(0.1f);
    Vector2D bodyPosition;
    physics->GetRigidBodyPositionValue(static_cast<std::int32_t>(object->GetPhysicsIdValue()), bodyPosition);
    // Only the sign of the move is checked; the exact distance depends on how the engine
    // integrates the step.
    EXPECT_GT(object->GetPositionXValue(), 0.0f);
    EXPECT_EQ(object->GetPositionValue(), bodyPosition);
    EXPECT_EQ(object->GetCollisionObjectPtr()->GetPositionValue(), bodyPosition);
    // The matrix carries the object's local origin to the body's x, which shows the scene group
    // moved in the same frame.
    const Math::Vector3D placed =
        Math::TransformPoint(*object->GetSceneGroup()->GetTransformMatrix(), Math::Vector3D(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(placed.x, bodyPosition.x);

    // The second half's callback (run for bodies its contacts moved) sets the collision
    // object's previous-frame pose.
    auto moved = physics->GetRigidBodyHandle(static_cast<std::int32_t>(object->GetPhysicsIdValue()));
    // UpdateMatrices(true) is expected to run the post-collision callback at once, so no contact
    // is needed to reach it.
    moved->SetPositionValue(Vector2D(3.0f, 4.0f));
    moved->UpdateMatrices(true);
    EXPECT_EQ(object->GetCollisionObjectPtr()->GetOldPositionValue(), Vector2D(3.0f, 4.0f));
    // The same callback also sets the object's current position.
    EXPECT_EQ(object->GetPositionValue(), Vector2D(3.0f, 4.0f));

    // A loaded body has no callbacks until they are installed again.
    auto bodies = physics->GetRigidBodyVector();
    // Clearing both callbacks on every body gives the state the comment above describes for a
    // loaded body.
    for (auto& body : bodies)
        if (body)
        {
            body->SetUpdateCallback(nullptr);
            body->SetPostCollisionUpdateCallback(nullptr);
        }
    GameObject::RestoreRigidBodyCallbacks(bodies);
    // The vector is indexed with id - 1 because physics ids here count from 1, which leaves 0 free
    // to mean no body.
    EXPECT_EQ(bodies[object->GetPhysicsIdValue() - 1]->GetUpdateCallback(), &GameObject::OnRigidBodyUpdate);
    EXPECT_EQ(bodies[object->GetPhysicsIdValue() - 1]->GetPostCollisionUpdateCallback(),
              &GameObject::OnRigidBodyPostCollision);
}

TEST_F(GameObjectEngineTest, ReleaseFreesTheCollisionObjectAndTheBodyOnce)
{
    GameObjectHandle object = WithBody("box", Vector2D(0.0f, 0.0f));
    ASSERT_TRUE(object->CreateRigidBody(Mass(), 0));
    const Collision2D::CollisionId collisionId = object->GetCollisionIdValue();
    const std::int32_t bodyId = static_cast<std::int32_t>(object->GetPhysicsIdValue());
    // Removing the collision object zeroes the object's collision id, and the engine no longer
    // finds the old id; the repeated call after the check shows that a second removal is harmless.
    object->RemoveCollisionObject();
    EXPECT_EQ(object->GetCollisionIdValue(), 0u);
    EXPECT_EQ(collision->GetDynamicObject(collisionId), nullptr);
    object->RemoveCollisionObject();
    // Release frees the rigid body, so the old id no longer resolves, and it zeroes the physics
    // id.
    object->Release();
    EXPECT_FALSE(physics->GetRigidBodyHandle(bodyId));
    EXPECT_EQ(object->GetPhysicsIdValue(), 0u);

    // The destructor releases an object that was not released.
    GameObjectHandle other = WithBody("other", Vector2D(0.0f, 0.0f));
    ASSERT_TRUE(other->CreateRigidBody(Mass(), 0));
    const Collision2D::CollisionId otherCollision = other->GetCollisionIdValue();
    const std::int32_t otherBody = static_cast<std::int32_t>(other->GetPhysicsIdValue());
    // Dropping the last handle runs the destructor. Its release frees both the collision object
    // and the body, as the two checks below confirm.
    other = nullptr;
    EXPECT_EQ(collision->GetDynamicObject(otherCollision), nullptr);
    EXPECT_FALSE(physics->GetRigidBodyHandle(otherBody));
}

TEST_F(GameObjectEngineTest, ACloneOwnsCopiesOfTheCollisionObjectAndTheBody)
{
    GameObjectHandle source = WithBody("crate", Vector2D(7.0f, 8.0f));
    ASSERT_TRUE(source->CreateRigidBody(Mass(), 0));
    // Create makes the clone, which must get its own collision object and body rather than share
    // the source's.
    GameObjectHandle clone(source->Create());
    EXPECT_NE(clone->GetCollisionIdValue(), 0u);
    EXPECT_NE(clone->GetCollisionIdValue(), source->GetCollisionIdValue());
    // The layer is read from the clone's collision id alone through the engine's static call; 0 is
    // the layer the source was placed in.
    EXPECT_EQ(Collision2D::CollisionEngine::GetObjectLayerValue(clone->GetCollisionIdValue()), 0);
    ASSERT_NE(clone->GetCollisionObjectPtr(), nullptr);
    // Owner and callback data both point at the clone, so engine events about the copies name the
    // clone and not the source.
    EXPECT_EQ(clone->GetCollisionObjectPtr()->GetOwner(), static_cast<void*>(clone.Get()));
    EXPECT_EQ(clone->GetCollisionObjectPtr()->GetPositionValue(), Vector2D(7.0f, 8.0f));
    EXPECT_NE(clone->GetPhysicsIdValue(), 0u);
    EXPECT_NE(clone->GetPhysicsIdValue(), source->GetPhysicsIdValue());
    auto body = physics->GetRigidBodyHandle(static_cast<std::int32_t>(clone->GetPhysicsIdValue()));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetCallbackData(), static_cast<void*>(clone.Get()));
    // Moving the clone leaves the source's collision object where it was.
    clone->SetPositionXY(100.0f, 0.0f);
    EXPECT_EQ(source->GetCollisionObjectPtr()->GetPositionValue(), Vector2D(7.0f, 8.0f));

    // A source with neither a collision object nor a body gives a clone with both ids at 0.
    GameObjectHandle bare(new GameObject());
    GameObjectHandle bareClone(bare->Create());
    EXPECT_EQ(bareClone->GetCollisionIdValue(), 0u);
    EXPECT_EQ(bareClone->GetPhysicsIdValue(), 0u);
}

TEST_F(GameObjectEngineTest, OneCollisionUpdateOfOverlappingBodiesNamesThePartner)
{
    // The hero is in group 5 and collides with 6; the imp is in group 6 and collides with 5, so
    // each meets only the other. Both are 20-unit squares 5 units apart, so they overlap.
    GameObjectHandle hero = WithBody("hero", Vector2D(0.0f, 0.0f), 0, 5, {6});
    GameObjectHandle imp = WithBody("imp", Vector2D(5.0f, 0.0f), 0, 6, {5});
    hero->GetCollisionObjectPtr()->SetOldPositionValue(Vector2D(-1.0f, 0.0f));
    collision->Update(0.016f);
    const CollisionResults results = hero->GetCollisionResults();
    // Passing false counts partner records; true asks for geometry records, which type-0 bodies do
    // not produce, as the message below states.
    ASSERT_EQ(results.GetNumberOfCollidedSprites(false), 1);
    EXPECT_TRUE(hero->IsInCollision());
    EXPECT_EQ(results.GetCollidedSprite(0, false), imp.Get());
    EXPECT_TRUE(results.IsCollidedWithSprite("imp", false));
    // The hero's own name is absent, so the results list partners only.
    EXPECT_FALSE(results.IsCollidedWithSprite("hero", false));
    EXPECT_FALSE(results.IsCollidedWithSprite("imp", true)) << "no geometry records for type-0 bodies";
    // Results are kept on both sides of the pair.
    EXPECT_TRUE(imp->GetCollisionResults().IsCollidedWithSprite("hero", false));
}

TEST_F(GameObjectEngineTest, NetworkQueriesThroughTheLayer)
{
    GameObjectHandle object(new GameObject());
    // A fresh object has no network identity. It is therefore not remote controlled, cannot change
    // owner, has no owner, and reads the Game's own keyboard and mouse.
    EXPECT_FALSE(object->HasNetworkId());
    EXPECT_FALSE(object->IsRemoteControlled());
    EXPECT_FALSE(object->ChangeNetworkOwnerValue(nullptr));
    EXPECT_EQ(object->GetNetworkOwnerPtr(), nullptr);
    EXPECT_EQ(object->GetNetworkKeyboardPtr(), built->GetKeyboard().Get());
    EXPECT_EQ(object->GetNetworkMousePtr(), built->GetMouse().Get());

    // An identity (owner 7, object 99) arrives with a network load.
    Core::MemoryFile form;
    // The identity is spliced into a real saved form, so the rest of the layout comes from the
    // code under test.
    object->NetworkSave(form);
    std::vector<std::uint8_t> bytes(form.GetBuffer().GetData(), form.GetBuffer().GetData() + form.GetBuffer().GetSize());
    // The identity byte follows the reserved words: replace "0" with "1, 7, 99".
    const std::size_t identity = bytes.size() - 4 /*script name*/ - 3 /*flags*/ - 1;
    // In a form without identity this byte must be 0, followed by seven more bytes, so it sits at
    // size - 8.
    ASSERT_EQ(bytes[identity], 0);
    // Marker 1, then owner 7 and object 99 as little-endian 32-bit words; the form grows by eight
    // bytes.
    const std::uint8_t withId[] = {1, 7, 0, 0, 0, 99, 0, 0, 0};
    // Erasing before inserting at the same index replaces the single zero byte instead of leaving
    // it behind the identity.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(identity));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(identity), std::begin(withId), std::end(withId));
    Core::MemoryFile reader(bytes.data(), bytes.size());
    object->NetworkLoad(reader);
    ASSERT_FALSE(reader.HasFailed());
    ASSERT_TRUE(object->HasNetworkId());

    // The player's id 7 matches the spliced owner, which is how the object finds it in the
    // network's player list. CreateNetworkInput gives the player the keyboard and mouse that the
    // server case hands out below.
    Core::ObjectHandle<Marrowbeck::BeckPlayer> owner(
        new Marrowbeck::BeckPlayer("owner", false, false, Network::NetAddress()));
    owner->SetID(7);
    owner->CreateNetworkInput();
    Network()->players.push_back(owner);
    // On a client, an object owned by another player is remote controlled, yet its input still
    // comes from the local devices.
    Network()->server = false;
    EXPECT_TRUE(object->IsRemoteControlled());
    EXPECT_EQ(object->GetNetworkOwnerPtr(), owner.Get());
    EXPECT_EQ(object->GetNetworkKeyboardPtr(), built->GetKeyboard().Get()) << "a client reads its own devices";
    // On the server, the same object is not remote controlled and reads its owner's devices.
    Network()->server = true;
    EXPECT_FALSE(object->IsRemoteControlled());
    EXPECT_EQ(object->GetNetworkKeyboardPtr(), owner->GetKeyboard());
    EXPECT_EQ(object->GetNetworkMousePtr(), owner->GetMouse());

    // A new owner keeps the object id; null means the local player.
    Core::ObjectHandle<Marrowbeck::BeckPlayer> local(
        new Marrowbeck::BeckPlayer("me", true, true, Network::NetAddress()));
    local->SetID(3);
    // The local player, id 3, is the owner that a null argument stands for.
    Network()->localPlayer = local;
    EXPECT_TRUE(object->ChangeNetworkOwnerValue(nullptr));
    EXPECT_EQ(object->GetNetworkIdPtr()->GetOwnerID(), 3u);
    EXPECT_EQ(object->GetNetworkIdPtr()->GetID(), 99u);
    // Passing the player object sets owner 7 again; object id 99 is again kept.
    EXPECT_TRUE(object->ChangeNetworkOwnerValue(owner.Get()));
    EXPECT_EQ(object->GetNetworkIdPtr()->GetOwnerID(), 7u);

    object->CreateComponentManager();
    EXPECT_NE(object->GetComponentManager(), nullptr);
}

TEST_F(GameObjectEngineTest, ARemoteObjectOnAClientApproachesWhatTheHostSentByHalves)
{
    GameObjectHandle sender(new GameObject());
    // Three updates of 1 below would outlast a life time of 0.5, so the closing checks show that
    // the remote copy neither ages nor ends.
    sender->SetLifeTimeValue(0.5f);
    GameObjectHandle remote(new GameObject());
    Core::MemoryFile load;
    sender->NetworkSave(load);
    std::vector<std::uint8_t> bytes(load.GetBuffer().GetData(), load.GetBuffer().GetData() + load.GetBuffer().GetSize());
    // The same splice as the previous test, here for owner 2 and object 5.
    const std::size_t identity = bytes.size() - 8;
    const std::uint8_t withId[] = {1, 2, 0, 0, 0, 5, 0, 0, 0};
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(identity));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(identity), std::begin(withId), std::end(withId));
    Core::MemoryFile reader(bytes.data(), bytes.size());
    remote->NetworkLoad(reader);
    ASSERT_TRUE(remote->HasNetworkId());
    // A networked game on a client is the case in which an object with an identity follows the
    // states it receives.
    Network()->networkGame = true;
    Network()->server = false;

    // The first state snaps; then the object halves its distance each frame.
    sender->SetPositionXY(16.0f, 0.0f);
    sender->SetRotationAngleValue(80.0f);
    Core::MemoryFile first;
    sender->NetworkSyncSend(first);
    Core::MemoryFile firstReader(first.GetBuffer().GetData(), first.GetBuffer().GetSize());
    // The first state after the network load snaps straight to 16.
    remote->NetworkSyncReceive(firstReader);
    EXPECT_EQ(remote->GetPositionValue(), Vector2D(16.0f, 0.0f));
    sender->SetPositionXY(32.0f, 0.0f);
    sender->SetRotationAngleValue(0.0f);
    Core::MemoryFile second;
    sender->NetworkSyncSend(second);
    Core::MemoryFile secondReader(second.GetBuffer().GetData(), second.GetBuffer().GetSize());
    // The second state only sets a target of x 32 and angle 0.
    remote->NetworkSyncReceive(secondReader);
    // Each update of 1 halves the remaining gap: x goes 16 -> 24 -> 28 -> 30 toward 32, and the
    // angle goes 80 -> 40 -> 20 -> 10 toward 0. These halves are exact in float, so exact equality
    // holds.
    const float expectedX[] = {24.0f, 28.0f, 30.0f};
    const float expectedAngle[] = {40.0f, 20.0f, 10.0f};
    for (int frame = 0; frame < 3; ++frame)
    {
        remote->Update(1.0f);
        EXPECT_EQ(remote->GetPositionXValue(), expectedX[frame]);
        EXPECT_EQ(remote->GetRotationAngleValue(), expectedAngle[frame]);
    }
    EXPECT_EQ(remote->GetAgeValue(), 0.0f) << "no life time on a remote object";
    EXPECT_FALSE(remote->IsDestroyRequestedValue());
}

} // namespace

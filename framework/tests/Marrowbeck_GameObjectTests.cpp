// Game objects on their own (no Game: collision and physics are skipped): pose and matrix,
// mounts, life time, ids, release, the clone and the saved and network forms.

#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Game.h"

#include "math/Math_Matrix4x4.h"
#include "network/Marrowbeck_NetworkFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Math::Vector2D;
using Bytes = std::vector<std::uint8_t>;

// Where a local point of the object lands through its group's matrix.
Vector2D Place(const GameObject& object, Vector2D local, float* z = nullptr)
{
    // Transforms the point, with z 0, through the object's scene-group matrix; the optional z
    // output lets tests read the depth that the matrix applies.
    const Math::Vector3D p =
        Math::TransformPoint(*object.GetSceneGroup()->GetTransformMatrix(), Math::Vector3D(local.x, local.y, 0.0f));
    if (z)
        *z = p.z;
    return Vector2D(p.x, p.y);
}

// The actual value is evaluated once into point_, and each coordinate is compared within 1e-3; the
// do-while(0) makes the macro a single statement.
#define EXPECT_POINT(actual, ex, ey)                                                                               \
    do                                                                                                             \
    {                                                                                                              \
        const Vector2D point_ = (actual);                                                                          \
        EXPECT_NEAR(point_.x, (ex), 1e-3f);                                                                        \
        EXPECT_NEAR(point_.y, (ey), 1e-3f);                                                                        \
    } while (0)

class GameObjectTest : public ::testing::Test
{
protected:
    // Every test here needs that no Game instance exists, since these objects must run without
    // collision and physics; a Game left alive elsewhere fails this check.
    void SetUp() override { ASSERT_EQ(Marrowbeck::Game::GetInstance(), nullptr); }
    static GameObjectHandle Make() { return GameObjectHandle(new GameObject()); }
};

TEST_F(GameObjectTest, ALocalPointLandsAtPositionPlusTheTurnedScaledPointLessTheCentre)
{
    GameObjectHandle object = Make();
    object->SetCenterXY(10.0f, 0.0f);
    object->SetPositionXY(100.0f, 50.0f);
    object->SetRotationAngleValue(90.0f);
    struct Case
    {
        Vector2D local;
        Vector2D world;
    };
    // position + rotate(scale(v) - centre), turned by 90 degrees.
    const Case unscaled[] = {{{10, 0}, {100, 50}}, {{0, 0}, {100, 40}}, {{10, 5}, {95, 50}}, {{20, 0}, {100, 60}}};
    // Worked case: local (0, 0) minus the centre (10, 0) is (-10, 0). Turned by 90 degrees it
    // becomes (0, -10), and adding (100, 50) gives (100, 40). The centre itself lands exactly on
    // the position.
    for (const Case& c : unscaled)
        EXPECT_POINT(Place(*object, c.local), c.world.x, c.world.y);
    object->SetScaleXY(2.0f, 3.0f);
    // With scale (2, 3) the centre is not scaled. Local (10, 1) scales to (20, 3); minus (10, 0)
    // that is (10, 3), turned to (-3, 10), giving (97, 60). Local (5, 0) scales onto the centre
    // and lands on the position.
    const Case scaled[] = {{{5, 0}, {100, 50}}, {{10, 1}, {97, 60}}, {{0, 0}, {100, 40}}};
    for (const Case& c : scaled)
        EXPECT_POINT(Place(*object, c.local), c.world.x, c.world.y);
}

TEST_F(GameObjectTest, DirectionFollowsTheRotationBothWays)
{
    GameObjectHandle object = Make();
    // Direction (0, 1) is a quarter turn, 90 degrees; in the other direction, 180 degrees gives
    // direction (-1, 0).
    object->SetDirectionXY(0.0f, 1.0f);
    EXPECT_NEAR(object->GetRotationAngleValue(), 90.0f, 1e-4f);
    object->SetRotationAngleValue(180.0f);
    EXPECT_NEAR(object->GetDirectionXValue(), -1.0f, 1e-6f);
    EXPECT_NEAR(object->GetDirectionYValue(), 0.0f, 1e-6f);
    object->SetDirectionVector(Vector2D(-1.0f, -1.0f));
    // (-1, -1) yields -135 rather than 225, so angles taken from a direction fall between -180 and
    // 180.
    EXPECT_NEAR(object->GetRotationAngleValue(), -135.0f, 1e-4f);
    // One part changes, the other is kept from the current direction (not normalised first).
    object->SetRotationAngleValue(0.0f);
    // From angle 0 the direction is (1, 0); setting only y makes it (1, 1), which is 45 degrees.
    object->SetDirectionYValue(1.0f);
    EXPECT_NEAR(object->GetRotationAngleValue(), 45.0f, 1e-4f);
}

TEST_F(GameObjectTest, ZOrderWaitsForTheNextTransformScaleActsAtOnce)
{
    GameObjectHandle object = Make();
    // Setting the z order only stores the value; the matrix still places points at z 0 until it is
    // rebuilt.
    object->SetZOrderValue(7.0f);
    float z = 0.0f;
    Place(*object, Vector2D(0, 0), &z);
    EXPECT_EQ(z, 0.0f);
    // A scale change rebuilds the matrix at once: local (1, 1) lands at (2, 2), and the rebuild
    // takes in the stored z of 7.
    object->SetScaleXY(2.0f, 2.0f);
    EXPECT_POINT(Place(*object, Vector2D(1, 1), &z), 2.0f, 2.0f);
    EXPECT_EQ(z, 7.0f) << "the scale's rebuild took the stored z along";
    object->SetZOrderValue(-3.0f);
    // UpdateTransform is the explicit rebuild that applies the new z of -3.
    object->UpdateTransform();
    Place(*object, Vector2D(0, 0), &z);
    EXPECT_EQ(z, -3.0f);
}

TEST_F(GameObjectTest, AMountedChainFollowsMovesAndTurnsAboutTheRootsPivot)
{
    GameObjectHandle root = Make(), middle = Make(), tip = Make();
    root->SetPositionXY(10.0f, 0.0f);
    middle->SetPositionXY(20.0f, 0.0f);
    tip->SetPositionXY(30.0f, 5.0f);
    // Mounting makes the caller the support; in the chain root -> middle -> tip, each object keeps
    // the offset it had when mounted.
    root->MountObject(middle.Get());
    middle->MountObject(tip.Get());
    EXPECT_EQ(middle->GetMountSupportPtr(), root.Get());
    EXPECT_TRUE(tip->IsMountedValue());

    // Moving the root by (5, 2) moves both mounted objects by the same amount: middle from (20, 0)
    // to (25, 2), tip from (30, 5) to (35, 7).
    root->SetPositionXY(15.0f, 2.0f);
    EXPECT_POINT(middle->GetPositionValue(), 25.0f, 2.0f);
    EXPECT_POINT(tip->GetPositionValue(), 35.0f, 7.0f);

    // The turn is about the root's position (15, 2). Middle's offset (10, 0) turns to (0, 10),
    // giving (15, 12); tip's offset (20, 5) turns to (-5, 20), giving (10, 22). The mounted
    // objects take the root's angle as their own.
    root->SetRotationAngleValue(90.0f);
    EXPECT_POINT(root->GetPositionValue(), 15.0f, 2.0f);
    EXPECT_POINT(middle->GetPositionValue(), 15.0f, 12.0f);
    EXPECT_POINT(tip->GetPositionValue(), 10.0f, 22.0f);
    EXPECT_NEAR(middle->GetRotationAngleValue(), 90.0f, 1e-4f);
    EXPECT_NEAR(tip->GetRotationAngleValue(), 90.0f, 1e-4f);
    // The mounted objects' matrices follow too.
    EXPECT_POINT(Place(*tip, Vector2D(0, 0)), 10.0f, 22.0f);

    // The previous-frame setters move mounted objects to current poses as well.
    root->SetOldPositionXY(16.0f, 2.0f);
    // Once the root's old pose is (16, 2) at angle 0, middle sits at that pose plus its unturned
    // offset (10, 0), which is (26, 2), with angle 0.
    root->SetOldRotationAngleValue(0.0f);
    EXPECT_NEAR(middle->GetRotationAngleValue(), 0.0f, 1e-4f);
    EXPECT_POINT(middle->GetPositionValue(), 26.0f, 2.0f);
}

TEST_F(GameObjectTest, UnmountingAndReleasingEndMounts)
{
    GameObjectHandle support = Make(), a = Make(), b = Make();
    support->MountObject(a.Get());
    support->MountObject(b.Get());
    // Unmounting a leaves it at the origin when the support moves, while b follows to (5, 0).
    support->UnMountObject(a.Get());
    EXPECT_FALSE(a->IsMountedValue());
    EXPECT_EQ(support->GetMountsCountValue(), 1u);
    support->SetPositionXY(5.0f, 0.0f);
    EXPECT_POINT(a->GetPositionValue(), 0.0f, 0.0f);
    EXPECT_POINT(b->GetPositionValue(), 5.0f, 0.0f);
    // The list closes up after the removal: b is now entry 0, and an index past the end gives
    // null.
    EXPECT_EQ(support->GetMountPtr(0), b.Get());
    EXPECT_EQ(support->GetMountPtr(1), nullptr);

    // Releasing a mounted object takes it out of its support's list.
    b->Release();
    EXPECT_EQ(support->GetMountsCountValue(), 0u);

    // Releasing a support leaves its mounted objects where they are, without support.
    GameObjectHandle other = Make(), c = Make();
    other->MountObject(c.Get());
    other->Release();
    EXPECT_FALSE(c->IsMountedValue());
    EXPECT_EQ(other->GetMountsCountValue(), 0u);
    // Moving the released support afterwards leaves c at the origin, so no link survives the
    // release.
    other->SetPositionXY(50.0f, 50.0f);
    EXPECT_POINT(c->GetPositionValue(), 0.0f, 0.0f);
}

TEST_F(GameObjectTest, MountsThatWouldCloseACycleOrRepeatAreRefused)
{
    GameObjectHandle a = Make(), b = Make(), c = Make(), d = Make();
    // Mounting an object on itself is refused.
    a->MountObject(a.Get());
    EXPECT_EQ(a->GetMountsCountValue(), 0u);
    a->MountObject(b.Get());
    b->MountObject(c.Get());
    // c mounting a would close a -> b -> c -> a, and b mounting a would close a -> b -> a, so both
    // are refused and a stays without support.
    c->MountObject(a.Get());
    b->MountObject(a.Get());
    EXPECT_EQ(c->GetMountsCountValue(), 0u);
    EXPECT_EQ(b->GetMountsCountValue(), 1u);
    EXPECT_FALSE(a->IsMountedValue());
    // Mounting again, here or elsewhere, leaves the object in one list only.
    a->MountObject(b.Get());
    EXPECT_EQ(a->GetMountsCountValue(), 1u);
    d->MountObject(b.Get());
    EXPECT_EQ(a->GetMountsCountValue(), 0u);
    EXPECT_EQ(b->GetMountSupportPtr(), d.Get());
    // c now hangs from b, which is under d, so moving a leaves c at the origin.
    a->SetPositionXY(1.0f, 1.0f);
    EXPECT_POINT(c->GetPositionValue(), 0.0f, 0.0f);
}

// Logs which of the update's steps run.
class CountingObject : public GameObject
{
public:
    // Reports the derived class's size rather than GameObject's.
    std::size_t GetSize() const override { return sizeof(CountingObject); }
    // The update's script and kind steps each append one letter, so the order of steps can be
    // compared as a string.
    void UpdateScript(float) override { steps += "S"; }
    void UpdateKind(float) override { steps += "K"; }
    // Logs D before the base request runs, so a repeated request still logs even though the base
    // does nothing more.
    void RequestDestroy() override
    {
        steps += "D";
        GameObject::RequestDestroy();
    }
    std::string steps;
};

TEST_F(GameObjectTest, LifeTimeAgesAndEndsTheObjectStrictlyAfterIt)
{
    Core::ObjectHandle<CountingObject> object(new CountingObject());
    // Life time 2 with updates of 1: ages 1 and 2 are still within it. Only age 3, strictly past
    // 2, requests the end, and it does so after that frame's script and kind steps.
    object->SetLifeTimeValue(2.0f);
    const struct
    {
        float age;
        const char* steps;
    } frames[] = {{1.0f, "SK"}, {2.0f, "SKSK"}, {3.0f, "SKSKD"}};
    for (const auto& frame : frames)
    {
        object->Update(1.0f);
        EXPECT_EQ(object->GetAgeValue(), frame.age);
        EXPECT_EQ(object->steps, frame.steps);
    }
    EXPECT_TRUE(object->IsDestroyRequestedValue());
    // A request only marks the object; it is not destroyed yet.
    EXPECT_FALSE(object->IsDestroyedValue());
    object->RequestDestroy();
    EXPECT_EQ(object->steps, "SKSKDD") << "a second request does nothing more";

    // A life time of 0 or below means no limit: the age stays at 0 however many updates run, and
    // no request is made.
    for (float lifeTime : {0.0f, -1.0f})
    {
        Core::ObjectHandle<CountingObject> unlimited(new CountingObject());
        unlimited->SetLifeTimeValue(lifeTime);
        for (int i = 0; i < 5; ++i)
            unlimited->Update(10.0f);
        EXPECT_EQ(unlimited->GetAgeValue(), 0.0f);
        EXPECT_EQ(unlimited->steps, "SKSKSKSKSK");
    }
}

TEST_F(GameObjectTest, IdsCountAcrossConstructionsCopiesAndTheReset)
{
    // Each construction, including Create's copy, takes the next id from a shared counter; the
    // reset starts the counter at 0 again.
    GameObject::ResetNextId();
    GameObjectHandle first = Make();
    // The constructor that takes nullptr gives a scripted object.
    GameObjectHandle second(new GameObject(nullptr));
    GameObjectHandle copy(first->Create());
    EXPECT_EQ(first->GetIDValue(), 0u);
    EXPECT_EQ(second->GetIDValue(), 1u);
    EXPECT_TRUE(second->IsScripted());
    EXPECT_EQ(copy->GetIDValue(), 2u);
    EXPECT_EQ(GameObject::GetNextId(), 3u);
    GameObject::ResetNextId();
    EXPECT_EQ(Make()->GetIDValue(), 0u);
    // SetNextId sets where the counter continues.
    GameObject::SetNextId(40);
    EXPECT_EQ(Make()->GetIDValue(), 40u);
}

TEST_F(GameObjectTest, ACloneCopiesPoseAndLooksButNotMountsSupportLayerOrDeath)
{
    GameObjectHandle source = Make(), support = Make(), mounted = Make();
    source->SetNameValue("crate");
    source->SetPositionXY(3.0f, 4.0f);
    source->SetCenterXY(1.0f, 2.0f);
    source->SetRotationAngleValue(30.0f);
    source->SetScaleXY(2.0f, 0.5f);
    source->SetLifeTimeValue(9.0f);
    source->SetZOrderValue(4.0f);
    source->SetOpacityValue(0.25f);
    source->SetModulationColorValue(Color(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetVisibleValue(false);
    support->MountObject(source.Get());
    source->MountObject(mounted.Get());
    // The source is released before cloning, so the checks show which state is copied from a
    // torn-down object.
    source->Release();

    GameObjectHandle clone(source->Create());
    EXPECT_NE(clone->GetIDValue(), source->GetIDValue());
    EXPECT_EQ(clone->GetNameValue(), "crate");
    EXPECT_EQ(clone->GetPositionValue(), Vector2D(3.0f, 4.0f));
    EXPECT_EQ(clone->GetCenterValue(), Vector2D(1.0f, 2.0f));
    EXPECT_EQ(clone->GetRotationAngleValue(), 30.0f);
    EXPECT_EQ(clone->GetScaleXValue(), 2.0f);
    EXPECT_EQ(clone->GetLifeTimeValue(), 9.0f);
    EXPECT_EQ(clone->GetZOrderValue(), 4.0f);
    EXPECT_EQ(clone->GetOpacityValue(), 0.25f);
    EXPECT_EQ(clone->GetModulationColorValue(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(clone->GetVisibleValue());
    // The clone has its own scene group rather than the source's.
    EXPECT_NE(clone->GetSceneGroup(), source->GetSceneGroup());
    // Mounts, support and layer are not copied, and neither are the destroyed and released flags
    // or a network identity.
    EXPECT_EQ(clone->GetMountsCountValue(), 0u);
    EXPECT_FALSE(clone->IsMountedValue());
    EXPECT_EQ(clone->GetLayerPtr(), nullptr);
    EXPECT_FALSE(clone->IsDestroyedValue());
    EXPECT_FALSE(clone->IsReleasedValue());
    EXPECT_FALSE(clone->HasNetworkId());
    clone->RequestDestroy();
    EXPECT_TRUE(clone->IsDestroyRequestedValue()) << "a clone of a destroyed object can still be destroyed";
}

TEST_F(GameObjectTest, AHandleLetsGoOfItsCountNotTheObjectsRelease)
{
    // The object's own Release (its teardown) shares the name of the count's release.
    const int live = Core::Object::GetLiveObjectCount();
    {
        GameObjectHandle object = Make();
        GameObjectHandle second = object;
        // Clearing the second handle only lowers the count to 1; the object's teardown does not
        // run.
        second = nullptr;
        EXPECT_FALSE(object->IsReleasedValue());
        EXPECT_EQ(object->GetReferenceCount(), 1);
    }
    // Leaving the block drops the last handle, and the live object count returns to its earlier
    // value.
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), live);
}

TEST_F(GameObjectTest, ReleaseRunsOnceAlsoFromTheDestructor)
{
    GameObjectHandle support = Make();
    {
        GameObjectHandle mounted = Make();
        support->MountObject(mounted.Get());
        // Release marks the object both destroyed and released; the second call does nothing more,
        // and the support's list is already empty.
        mounted->Release();
        EXPECT_TRUE(mounted->IsDestroyedValue());
        EXPECT_TRUE(mounted->IsReleasedValue());
        mounted->Release();
        EXPECT_EQ(support->GetMountsCountValue(), 0u);
        // A released object is not mounted again: nothing would take it out of the list.
        support->MountObject(mounted.Get());
        EXPECT_EQ(support->GetMountsCountValue(), 0u);
        // kept stays in the support's list until its handle leaves the block.
        GameObjectHandle kept = Make();
        support->MountObject(kept.Get());
    }
    // The destructor's release took the last one out of its support's list.
    EXPECT_EQ(support->GetMountsCountValue(), 0u);
}

// Little-endian bytes as the file writes them.
struct ByteWriter
{
    Bytes bytes;
    ByteWriter& U8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Low byte first: 0x01020304 is written as 04 03 02 01.
    ByteWriter& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The float's bit pattern is copied into an integer and written like any U32.
    ByteWriter& F32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // A 32-bit length followed by the characters, with no terminator; an empty text is four zero
    // bytes.
    ByteWriter& Text(const char* text)
    {
        U32(static_cast<std::uint32_t>(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        return *this;
    }
};

// Copies the file's whole buffer for comparison with expected bytes.
Bytes Contents(const Core::MemoryFile& file)
{
    return Bytes(file.GetBuffer().GetData(), file.GetBuffer().GetData() + file.GetBuffer().GetSize());
}

// Sets the pose, looks, life time, z order and script name that the form tests read back.
GameObjectHandle Described()
{
    GameObjectHandle object(new GameObject());
    object->SetPositionXY(1.5f, -2.0f);
    object->SetCenterXY(0.5f, 0.25f);
    object->SetRotationAngleValue(45.0f);
    object->SetNameValue("door");
    object->SetScaleXY(2.0f, 3.0f);
    object->SetOpacityValue(0.5f);
    object->SetModulationColorValue(Color(0.25f, 0.5f, 0.75f, 1.0f));
    object->SetVisibleValue(false);
    object->SetLifeTimeValue(8.0f);
    object->SetZOrderValue(-1.0f);
    object->SetScriptName("door.lua");
    return object;
}

TEST_F(GameObjectTest, TheSavedFormByteForByte)
{
    GameObjectHandle object = Described();
    // Requesting destruction sets the destroy-requested flag, which the expected bytes show as 1.
    object->RequestDestroy();
    Core::MemoryFile file;
    object->Save(file);
    ByteWriter expected;
    // Position x and y, centre x and y, then the rotation angle.
    expected.F32(1.5f).F32(-2.0f).F32(0.5f).F32(0.25f).F32(45.0f);
    expected.U32(0).U8(0).U8(0); // no mounts, no support, no layer
    // The name as text, then scale x and y, then opacity.
    expected.Text("door").F32(2.0f).F32(3.0f).F32(0.5f);
    // The colour's four components in the order they were given.
    expected.F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
    expected.U8(0); // hidden
    // Life time 8, age 0 and z order -1.
    expected.F32(8.0f).F32(0.0f).F32(-1.0f);
    // The object's id, then two zero words.
    expected.U32(object->GetIDValue()).U32(0).U32(0);
    expected.U8(0).U8(1).U8(1).U8(0).U8(0); // destroyed, destroy requested, transform changed, released, scripted
    // The script name, then two zero bytes that close the form.
    expected.Text("door.lua").U8(0).U8(0);
    EXPECT_EQ(Contents(file), expected.bytes);
}

TEST_F(GameObjectTest, SavedAndLoadedThroughAFileWithMountsSupportAndVisibility)
{
    GameObjectHandle support = Make(), object = Described(), mounted = Make();
    support->SetNameValue("support");
    mounted->SetNameValue("mounted");
    support->MountObject(object.Get());
    object->MountObject(mounted.Get());
    Core::MemoryFile file;
    // Writing the object by reference also writes its support and its mounted object through their
    // links, so one read rebuilds all three.
    Core::WriteObjectReference(file, object.Get());

    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    // ReadObjectAs builds the object of the class named in the file.
    GameObjectHandle loaded(reader.ReadObjectAs<GameObject>());
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(reader.HasFailed());
    EXPECT_STREQ(loaded->GetClassName(), "Marrowbeck::GameObject");
    EXPECT_EQ(loaded->GetNameValue(), "door");
    EXPECT_EQ(loaded->GetIDValue(), object->GetIDValue());
    EXPECT_EQ(loaded->GetPositionValue(), object->GetPositionValue());
    EXPECT_EQ(loaded->GetCenterValue(), object->GetCenterValue());
    EXPECT_EQ(loaded->GetRotationAngleValue(), 45.0f);
    EXPECT_EQ(loaded->GetScaleYValue(), 3.0f);
    EXPECT_EQ(loaded->GetModulationColorValue(), object->GetModulationColorValue());
    EXPECT_EQ(loaded->GetLifeTimeValue(), 8.0f);
    EXPECT_EQ(loaded->GetScriptName(), "door.lua");
    EXPECT_FALSE(loaded->GetVisibleValue());
    ASSERT_EQ(loaded->GetMountsCountValue(), 1u);
    // The mount and support links are rebuilt in both directions, each one naming the loaded
    // object.
    GameObjectHandle loadedMount(loaded->GetMountPtr(0));
    GameObjectHandle loadedSupport(loaded->GetMountSupportPtr());
    ASSERT_TRUE(loadedSupport);
    EXPECT_EQ(loadedMount->GetNameValue(), "mounted");
    EXPECT_EQ(loadedMount->GetMountSupportPtr(), loaded.Get());
    EXPECT_EQ(loadedSupport->GetNameValue(), "support");
    EXPECT_EQ(loadedSupport->GetMountPtr(0), loaded.Get());
}

TEST_F(GameObjectTest, ASavedCycleOfMountsIsNotFollowed)
{
    // Object 1 carries object 2, whose list names object 1 again.
    ByteWriter w;
    // A reference is a marker byte of 1, the class name and the object id; a repeated id carries
    // no data after it.
    auto header = [&](std::uint32_t id) { w.U8(1).Text("Marrowbeck::GameObject").U32(id); };
    auto rest = [&] {
        w.U8(0).U8(0); // support, layer
        w.Text("x").F32(1).F32(1).F32(1).F32(1).F32(1).F32(1).F32(1).U8(1);
        w.F32(0).F32(0).F32(0).U32(0).U32(0).U32(0).U8(0).U8(0).U8(1).U8(0).U8(0).Text("").U8(0).U8(0);
    };
    header(1);
    // Object 1's pose, then a mount count of 1, after which its mounted object is read at once,
    // nested inside it.
    w.F32(0).F32(0).F32(0).F32(0).F32(0).U32(1);
    header(2);
    // Object 2 likewise lists one mount, and that mount names object 1 again.
    w.F32(0).F32(0).F32(0).F32(0).F32(0).U32(1);
    header(1); // back to object 1: no data
    // The first rest completes object 2 and the second completes object 1; no bytes remain
    // afterwards, so both were read in full.
    rest();
    rest();
    Core::MemoryFile reader(w.bytes.data(), w.bytes.size());
    GameObjectHandle first(reader.ReadObjectAs<GameObject>());
    ASSERT_TRUE(first);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    // The inner list was taken; the outer one would have closed the cycle.
    EXPECT_EQ(first->GetMountsCountValue(), 0u);
    GameObjectHandle second(first->GetMountSupportPtr());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetMountPtr(0), first.Get());
    // Moving the support carries the first object along, so the link that was taken works.
    second->SetPositionXY(1.0f, 0.0f);
    EXPECT_POINT(first->GetPositionValue(), 1.0f, 0.0f);
}

TEST_F(GameObjectTest, ASavedReleasedObjectKeepsNoMounts)
{
    GameObjectHandle support = Make(), mounted = Make();
    support->MountObject(mounted.Get());
    Core::MemoryFile file;
    Core::WriteObjectReference(file, support.Get());
    Bytes bytes = Contents(file);
    // The outer object's data ends the file: five flags (released the fourth), an empty
    // script name (4 bytes) and two flags.
    ASSERT_EQ(bytes[bytes.size() - 8], 0);
    // Setting that byte to 1 marks the support as released in the file, and it is then loaded
    // without the mount the file lists.
    bytes[bytes.size() - 8] = 1;
    Core::MemoryFile reader(bytes.data(), bytes.size());
    GameObjectHandle loaded(reader.ReadObjectAs<GameObject>());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsReleasedValue());
    EXPECT_EQ(loaded->GetMountsCountValue(), 0u);
}

TEST_F(GameObjectTest, NetworkFormRoundTripWithIdentity)
{
    GameObjectHandle object = Described();
    Core::MemoryFile file;
    object->NetworkSave(file);
    // A reserved pair of zero words sits after the colour, then the identity byte.
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    GameObjectHandle copy = Make();
    // Loading into a fresh object consumes the whole form.
    copy->NetworkLoad(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    EXPECT_EQ(copy->GetNameValue(), "door");
    EXPECT_EQ(copy->GetPositionValue(), object->GetPositionValue());
    // A network load sets the targets to the loaded pose and sets the snap flag, so the first
    // state after it is taken at once.
    EXPECT_EQ(copy->GetNetworkTargetPosition(), object->GetPositionValue());
    EXPECT_EQ(copy->GetNetworkTargetRotation(), 45.0f);
    EXPECT_TRUE(copy->IsNetworkSnapValue());
    EXPECT_FALSE(copy->GetVisibleValue());
    EXPECT_EQ(copy->GetModulationColorValue(), object->GetModulationColorValue());
    // A script name from a peer is read and dropped: the receiver keeps its own (none).
    EXPECT_EQ(copy->GetScriptName(), "");
    EXPECT_FALSE(copy->HasNetworkId());

    // With an identity: byte 1, owner, object.
    Core::MemoryFile withId;
    ByteWriter w;
    // A form built by hand: name, position (1, 2), centre, rotation 10, scale, visible, three zero
    // floats, the colour, the two reserved words, then the identity 1, 7, 99.
    w.Text("n").F32(1).F32(2).F32(0).F32(0).F32(10).F32(1).F32(1).U8(1).F32(0).F32(0).F32(0);
    w.F32(1).F32(1).F32(1).F32(1).U32(0).U32(0).U8(1).U32(7).U32(99).U8(0).U32(0).U8(0).U8(0);
    Core::MemoryFile identityReader(w.bytes.data(), w.bytes.size());
    // Loading again into an object that already holds data replaces its name as well.
    copy->NetworkLoad(identityReader);
    ASSERT_TRUE(copy->HasNetworkId());
    EXPECT_EQ(copy->GetNetworkIdPtr()->GetOwnerID(), 7u);
    EXPECT_EQ(copy->GetNetworkIdPtr()->GetID(), 99u);
    EXPECT_EQ(copy->GetNameValue(), "n");
}

TEST_F(GameObjectTest, NetworkFilesCarryGameObjectsAndRefuseShortOnes)
{
    GameObjectHandle object = Described();
    Marrowbeck::NetworkFile file;
    file.WriteNetworkObject(object.Get());
    Marrowbeck::NetworkFile reader(file.GetData(), file.GetSize());
    GameObjectHandle copy(reader.ReadObjectAs<GameObject>());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetNameValue(), "door");
    // Cutting one byte short, at half, or at 30 bytes each makes the reader return null and end in
    // a failed state.
    for (std::size_t cut : {file.GetSize() - 1, file.GetSize() / 2, std::size_t(30)})
    {
        Marrowbeck::NetworkFile shortReader(file.GetData(), cut);
        EXPECT_EQ(shortReader.ReadObjectAs<GameObject>(), nullptr) << cut;
        EXPECT_TRUE(shortReader.HasFailed()) << cut;
    }
}

TEST_F(GameObjectTest, PerFrameStateTakesTargetsAndSnapsOnce)
{
    GameObjectHandle sender = Described();
    sender->SetPositionXY(40.0f, 20.0f);
    sender->SetRotationAngleValue(60.0f);
    Core::MemoryFile state;
    sender->NetworkSyncSend(state);

    GameObjectHandle receiver = Make();
    // After a network load the first state is taken at once...
    Core::MemoryFile loadFile;
    // Saving and reloading the receiver's own form is just a way to perform a network load, which
    // sets the snap flag.
    receiver->NetworkSave(loadFile);
    Core::MemoryFile loadReader(loadFile.GetBuffer().GetData(), loadFile.GetBuffer().GetSize());
    receiver->NetworkLoad(loadReader);
    ASSERT_TRUE(receiver->IsNetworkSnapValue());
    Core::MemoryFile reader(state.GetBuffer().GetData(), state.GetBuffer().GetSize());
    // The state carries the name and visibility as well as the pose: the receiver takes "door" and
    // hidden from the sender.
    receiver->NetworkSyncReceive(reader);
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    EXPECT_EQ(receiver->GetPositionValue(), Vector2D(40.0f, 20.0f));
    EXPECT_EQ(receiver->GetRotationAngleValue(), 60.0f);
    // The snap is used only once.
    EXPECT_FALSE(receiver->IsNetworkSnapValue());
    EXPECT_EQ(receiver->GetNameValue(), "door");
    EXPECT_FALSE(receiver->GetVisibleValue());

    // ... later ones only set the targets.
    sender->SetPositionXY(60.0f, 20.0f);
    Core::MemoryFile second;
    sender->NetworkSyncSend(second);
    Core::MemoryFile secondReader(second.GetBuffer().GetData(), second.GetBuffer().GetSize());
    receiver->NetworkSyncReceive(secondReader);
    // Later states set only the target, and the object keeps its pose until updates move it.
    EXPECT_EQ(receiver->GetPositionValue(), Vector2D(40.0f, 20.0f));
    EXPECT_EQ(receiver->GetNetworkTargetPosition(), Vector2D(60.0f, 20.0f));
}

} // namespace

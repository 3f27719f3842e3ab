// The game object's and the Game's entries that meet the collision world: the collided records as
// the collision world's script tables, and the hand-over of dynamic objects and collision actors
// that scripts made.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"

#include <string>

namespace
{

using Marrowbeck::Testing::ScriptRow;
using namespace Collision2D::Testing;

// Record constructors that name their kind; the array globals fill their first argument.
const char* const RecordConstructors = R"(
for _, kind in ipairs({ 'COLLISION_C', 'BRECT_C', 'CIR_C', 'LNS_C', 'DGEO_C', 'TMAP_DATA_BASE', 'TMAP_DATA',
                        'TMAP_C' }) do
  _G['Create' .. kind] = function() return { kind = kind } end
end
function CreateArrayTable(t, a, b, c, d) t[1] = a t[2] = b t[3] = c t[4] = d end
function CreateArrayTableVar(t, ...) for i = 1, select('#', ...) do t[i] = select(i, ...) end end
)";

class CollisionScriptTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    void SetUp() override
    {
        ScriptTableTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(Call(RecordConstructors), "nil");
        engine = game->GetCollisionEnginePtr();
        ASSERT_NE(engine, nullptr);
        if (!engine->GetLayer(0))
            engine->AddLayer();
    }

    // A body of the fixture actor made as a script constructor would make one, as global `name`.
    Collision2D::DynamicObject* ScriptMadeBody(const char* name)
    {
        Collision2D::DynamicObject* body = MakeBody(actor.Get(), BodySpec{}).release();
        AdoptScriptMadeValue(body, [](void* made) { delete static_cast<Collision2D::DynamicObject*>(made); });
        body->PushToScript(Shared());
        lua_setglobal(Shared(), name);
        return body;
    }

    Collision2D::CollisionEngine* engine = nullptr;
    OwnedActor actor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
};

// Records written into the body's buffers come back as the script's record tables.
TEST_F(CollisionScriptTest, CollidedDataAnswersTheRecordsAsScriptTables)
{
    plain->AddCollisionObject(MakeBody(actor.Get(), BodySpec{}).release(), 0);
    ASSERT_NE(plain->GetCollisionObjectPtr(), nullptr);
    Collision2D::CollisionResultBuffers& buffers = plain->GetCollisionObjectPtr()->GetResultBuffers();
    buffers.Reset();
    buffers.AdvanceCIRCount();
    buffers.cirResults[0].userId = 7;
    buffers.cirResults[0].contactPosition = Math::Vector2D(1, 2);
    buffers.AdvanceLNSCount();
    buffers.lnsResults[0].userId = 8;
    buffers.AdvanceTMAPCount();
    buffers.tmapResults[0].penetrationDistance = 2.5f;
    buffers.AdvanceDGEOCount();
    buffers.dgeoResults[0].id = 41;
    buffers.AdvanceBoundingRectangleCount();
    buffers.boundingRectangleResults[0].id = 42;
    // Records of earlier frames beyond the count stay readable; beyond the buffers there is none.
    const std::string beyond = "return S(obj:GetCollidedCircleData(" + std::to_string(buffers.cirResults.size()) +
                               "), obj:GetCollidedCircleData(-1), obj:GetCollidedLineSegmentData(2^40), "
                               "obj:GetCollidedSpriteData(1e300, true), obj:GetCollidedSpriteData(-1, false))";
    ASSERT_TRUE(SetSharedGlobalObject("obj", plain));

    RunRows({
        {"", "local r = obj:GetCollidedCircleData(0) return S(r.kind, r.userId, r.contactPosition, #r.contactPoint)",
         "[CIR_C;7;P(1,2);4]"},
        {"", "local r = obj:GetCollidedLineSegmentData(0) return S(r.kind, r.userId, #r.myCircleUserId)", "[LNS_C;8;4]"},
        {"", "local r = obj:GetCollidedTileMapData(0) return S(r.kind, r.penetrationDistance, #r.newEntries > 0)",
         "[TMAP_C;2.5;true]"},
        {"", "local g, b = obj:GetCollidedSpriteData(0, true), obj:GetCollidedSpriteData(0, false) "
             "return S(g.kind, g.id, b.kind, b.id, type(b.rectangleIntersection))",
         "[DGEO_C;41;BRECT_C;42;table]"},
        {"", beyond.c_str(), "[nil;nil;nil;nil;nil]"},
        {"", "return S(obj:GetCollidedCircleData(0/0).userId)", "[7]"},
        {"", "return S(select('#', obj:GetCollidedCircleData()), select('#', obj:GetCollidedSpriteData(0)))", "[0;0]"},
        {"", "obj:GetCollidedTileMapData('x')", "error"},
        {"", "obj:GetCollidedSpriteData({}, true)", "error"},
        // An object without a collision object has no records.
        {"", "return S(mount:GetCollidedCircleData(0), mount:GetCollidedSpriteData(0, true))", "[nil;nil]"},
        // A missing record constructor is the calling script's error.
        {"", "local saved = CreateCIR_C CreateCIR_C = nil local ok = pcall(obj.GetCollidedCircleData, obj, 0) "
             "CreateCIR_C = saved return S(ok)",
         "[false]"},
    });
}

// The collision layer deletes what it stores: AddCollision takes a dynamic object that a script
// made, once, and only into a layer that exists.
TEST_F(CollisionScriptTest, AddCollisionTakesOnlyAScriptMadeDynamicObject)
{
    const int made = GetScriptMadeValueCount();
    Collision2D::DynamicObject* body = ScriptMadeBody("body");
    ASSERT_EQ(GetScriptMadeValueCount(), made + 1);
    RunRows({
        {"", "plain:AddCollision(body, 9) plain:AddCollision(body) return S(plain:GetCollisionId())", "[0]"},
        {"", "plain:AddCollision(body, 'x')", "error"},
        {"", "plain:AddCollision(body, 256) return S(plain:GetCollisionId() ~= 0)", "[true]"},
        // Handed over: neither again nor a second owner.
        {"", "mount:AddCollision(body, 0) return S(mount:GetCollisionId())", "[0]"},
        {"", "mount:AddCollision(plain:GetCollisionObject(), 0) return S(mount:GetCollisionId())", "[0]"},
    });
    EXPECT_EQ(plain->GetCollisionObjectPtr(), body);
    EXPECT_EQ(body->GetOwner(), static_cast<void*>(plain));
    EXPECT_EQ(GetScriptMadeValueCount(), made);
    // The level switch clears the engine (which deletes the body) and frees nothing twice.
    game->GoToLevelByIndex(1);
    Frame();
    EXPECT_EQ(GetScriptMadeValueCount(), 0);
}

// A script-made actor handed to the Game goes with its animations and frames when the Game frees
// its assets; parts added afterwards, and parts added to actors the level built, as well.
TEST_F(CollisionScriptTest, AddCollisionAssetsTakesAScriptMadeActorWithItsParts)
{
    game->AddCollisionActor(new Collision2D::CollisionActor());
    const int made = GetScriptMadeValueCount();
    RunRows({
        {"", "local f = CollisionFrame() local a = CollisionAnimation() a:AddCollisionFrame(f) a:AddCollisionFrame(f) "
             "actor = CollisionActor() actor:AddCollisionAnimation(a) actor:AddCollisionAnimation(a) "
             "Game:AddCollisionAssets(actor) return S(#Game:GetCollisionAssets())",
         "[2]"},
        {"", "Game:AddCollisionAssets(actor) Game:AddCollisionAssets(Game:GetCollisionAssets()[1]) "
             "return S(#Game:GetCollisionAssets())",
         "[2]"},
        {"", "local b = CollisionAnimation() b:AddCollisionFrame(CollisionFrame()) actor:AddCollisionAnimation(b) "
             "Game:GetCollisionAssets()[1]:AddCollisionAnimation(CollisionAnimation()) return S(1)",
         "[1]"},
        {"", "loose = CollisionActor() return S(#Game:GetCollisionAssets())", "[2]"},
    });
    EXPECT_EQ(GetScriptMadeValueCount(), made + 4);
    game->GoToLevelByIndex(1);
    Frame();
    EXPECT_EQ(GetScriptMadeValueCount(), 0);
    EXPECT_TRUE(game->GetCollisionAssetsList().empty());
    EXPECT_EQ(Call("return S(#Game:GetCollisionAssets())"), "[0]");
}

} // namespace

/*
 * Checks the Lua bindings of the collision classes through a script host fixture. SetUp builds a
 * small engine world, publishes its objects as Lua globals, and defines checked wrappers around
 * them. Each test then runs Lua chunks and compares their printed results, or error texts, with
 * expected strings. Some tests also read the C++ objects afterwards to confirm that a script call
 * reached them. MethodNames and MemberNames read the registered class tables, so the exact script
 * surface of each class is pinned in order.
 */
#include "collision/Collision_Engine.h"
#include "collision/Collision_Layer.h"
#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;
using ScriptTesting::ResultRow;

// Walks the registered method array until an entry with a null name. An unknown class name yields
// an empty list, so a table mismatch fails the comparison instead of crashing.
std::vector<std::string> MethodNames(const char* className)
{
    std::vector<std::string> names;
    const ScriptClass* scriptClass = FindScriptClass(className);
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        names.push_back(method->name);
    return names;
}

// Same walk as MethodNames, over the property array of the class.
std::vector<std::string> MemberNames(const char* className)
{
    std::vector<std::string> names;
    const ScriptClass* scriptClass = FindScriptClass(className);
    for (const ScriptProperty* member = scriptClass ? scriptClass->properties : nullptr; member && member->name;
         ++member)
        names.push_back(member->name);
    return names;
}

// A layer-0 world after one real update: two bodies of the actor running into each other, three
// static circles (the second removed again), a tile map; layer 1 holds one static segment.
class CollisionScriptTest : public ScriptTesting::ScriptHostTest
{
protected:
    // The collision classes are registered before the base host SetUp. DefineCheckedCalls uses
    // Global(), so it must follow that SetUp.
    void SetUp() override
    {
        RegisterCollisionScriptClasses();
        ScriptTesting::ScriptHostTest::SetUp();
        ScriptTesting::DefineCheckedCalls(Global());
        // The interpolation maximum is engine-wide static state that EngineMethodsById changes.
        // TearDown restores this saved value so later tests start from it.
        interpolation = CollisionEngine::GetMaximumInterpolationSteps();
        // Clearing first drops anything an earlier test left. The two AddLayer calls create layers
        // 0 and 1, which are used below.
        engine.Clear();
        engine.AddLayer();
        engine.AddLayer();

        // Frame 0,0 holds one segment with user id 11, one circle of radius 4 with user id 12 and
        // one hot spot at (3, 4). Frame 0,1 holds two circles and no segment. The bare frame 1,0
        // has no shapes, which later yields the empty lists.
        FrameSpec first;
        first.rectangle = BeckRect(5, -5, 5, -5);
        first.segments = {{Vector2D(-5, 0), Vector2D(5, 0), 11}};
        first.circles = {{Vector2D(0, 0), 4.0f, 12}};
        first.hotSpots = {Vector2D(3, 4)};
        FrameSpec second;
        second.rectangle = BeckRect(5, -5, 5, -5);
        second.circles = {{Vector2D(1, 0), 2.0f, 21}, {Vector2D(-1, 0), 2.0f, 22}};
        FrameSpec bare;
        bare.rectangle = BeckRect(1, -1, 1, -1);
        // Animation 0 has frames {first, second} and animation 1 has {bare}. Frame(a, f) in the
        // tests indexes this nesting.
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{first, second}, {bare}});

        // Three static circles of radius 5 at y = 200 go onto layer 0. They receive ids 1, 2 and 3
        // in order.
        for (float x : {10.0f, 40.0f, 70.0f})
        {
            auto* circle = new StaticCollisionCircle();
            circle->SetCircleValue(new Math::Circle2D(Vector2D(x, 200), 5.0f));
            engine.AddObject(circle, 0, Vector2D());
        }
        // Removing the id built from slot kStaticCircleBase + 2 leaves ids 1 and 3.
        // GetStaticCircles therefore returns two entries, the second centred at (70, 200).
        engine.RemoveObject(EncodeCollisionId(kStaticCircleBase + 2, 0, 0));
        // Layer 1 gets the only static segment, from (0, 0) to (10, 0). The layer tests read its
        // point B as (10, 0).
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(Vector2D(0, 0), Vector2D(10, 0)));
        engine.AddObject(segment, 1, Vector2D());

        // The map has 4 columns, 3 rows and tiles of size 10. Only cell (1, 1) is marked used,
        // with tile index 0, so GetCell(1, 1) reports id 7 and image 1.
        InformationSpec spec;
        spec.columns = 4;
        spec.rows = 3;
        spec.tileSize = 10;
        spec.tiles = {{{{100.0f, 1, 7}, {100.0f, 2, 8}}}};
        spec.usedCells = {{1, 1, 0}};
        map = NewTileMap(spec);
        map->SetBoundingRectangleValue(30, 0, 40, 0);
        // The map is placed at (500, 500), so the point (515, 515) used by GetCollidedCellId lies
        // inside it.
        mapId = engine.AddObject(map, 0, Vector2D(500, 500));

        // Both moving bodies collide with layer 0. A sweeps from (-20, 0) to (-2, 0) and B from
        // (20, 0) to (2, 0), so the single update brings them into each other. C uses type 2 and
        // does not move, and ObjectInCollision reports false for it.
        BodySpec bodySpec;
        bodySpec.collidesWith = {0};
        idA = AddBody(bodySpec, Vector2D(-20, 0), Vector2D(-2, 0));
        idB = AddBody(bodySpec, Vector2D(20, 0), Vector2D(2, 0));
        bodySpec.collisionType = 2;
        idC = AddBody(bodySpec, Vector2D(300, 300), Vector2D(300, 300));
        engine.Update(0.016f);

        // The loose body is never added to the engine and the fixture keeps ownership. Tests drive
        // it directly with PrepareUpdate and read its fields without an engine update.
        loose = MakeBody(actor->Get(), BodySpec{});
        SetGlobal("engine", engine);
        SetGlobal("layer0", *engine.GetLayer(0));
        SetGlobal("layer1", *engine.GetLayer(1));
        SetGlobal("map", *map);
        SetGlobal("a", *engine.GetDynamicObject(idA));
        SetGlobal("body", *loose);
        SetGlobal("actor", *actor->Get());
        SetGlobal("frame", *actor->Frame(0, 0));
        // The ids go to Lua as plain numbers so scripts can pass them back to the engine methods.
        // Arithmetic such as idA + 3 * 65536 also works on them.
        for (const auto& [name, id] : {std::pair{"idA", idA}, {"idB", idB}, {"idC", idC}, {"mapId", mapId}})
        {
            lua_pushnumber(Global(), id);
            lua_setglobal(Global(), name);
        }
        // circle5 and segment5 are copies of A's first current shapes after the update. segment5
        // runs from (-5, 0) shifted by A's position (-2, 0), which is why rows read its point A as
        // (-7, 0). circle5 starts with radius 4.
        RunShared("e = checked(engine) d = checked(body) m = checked(map) "
                  "circle5 = e:GetCurrentDynamicObjectCircles(idA)[1] segment5 = e:GetCurrentDynamicObjectLineSegments(idA)[1]");
    }

    // Teardown runs in this order: the base fixture, then freeing objects made by scripts, then
    // the loose body, then the engine. Last, the saved interpolation maximum is restored.
    void TearDown() override
    {
        ScriptTesting::ScriptHostTest::TearDown();
        FreeScriptMadeObjects();
        loose.reset();
        engine.Clear();
        CollisionEngine::SetMaximumInterpolationSteps(interpolation);
    }

    // The body is added at its target position and then given its start position as the old one.
    // Update then moves it from `from` to `to`. release() hands the body to the engine.
    CollisionId AddBody(const BodySpec& spec, Vector2D from, Vector2D to)
    {
        BodyPointer made = MakeBody(actor->Get(), spec);
        const CollisionId id = engine.AddObject(made.release(), 0, to);
        engine.SetObjectOldPosition(id, from);
        return id;
    }

    // Pushes the object as userdata and binds it to a global name. The object has to outlive every
    // script use of that global.
    template <class T> void SetGlobal(const char* name, T& object)
    {
        object.PushToScript(Global());
        lua_setglobal(Global(), name);
    }

    // Each row runs a chunk and compares its returned values as text. An empty string means the
    // chunk returned nothing, and an "error:" prefix names the expected error message.
    void ExpectRows(const std::vector<ResultRow>& rows) { ScriptTesting::ExpectResults(Global(), rows); }

    int interpolation = 0;
    CollisionEngine engine;
    std::unique_ptr<OwnedActor> actor;
    TileMap* map = nullptr;
    BodyPointer loose;
    CollisionId idA = 0;
    CollisionId idB = 0;
    CollisionId idC = 0;
    CollisionId mapId = 0;
};

// Pins every registered class table to an exact ordered list of methods and properties. Renaming,
// adding or reordering a binding breaks this test on purpose.
TEST_F(CollisionScriptTest, TablesListTheMethodsAndMembersInOrder)
{
    struct Table
    {
        const char* name;
        std::vector<std::string> methods;
        std::vector<std::string> members;
    };
    const std::vector<std::string> userIds{"SetUserId", "GetUserId"};
    const Table tables[] = {
        {"CollisionFrame", {"AddCollisionData", "SetBoundingRectangle"}, {}},
        {"CollisionAnimation", {"AddCollisionFrame"}, {}},
        {"CollisionActor", {"AddCollisionAnimation"}, {}},
        {"DynamicCollisionCircle", userIds, {"circleNoFlip", "circleHVFlip", "circleHFlip", "circleVFlip"}},
        {"DynamicCollisionLineSegment",
         userIds,
         {"lineSegmentNoFlip", "lineSegmentHVFlip", "lineSegmentHFlip", "lineSegmentVFlip"}},
        {"DynamicCollisionHotSpot",
         {"GetHotSpotNoFlip", "GetHotSpotHVFlip", "GetHotSpotHFlip", "GetHotSpotVFlip", "SetHotSpotNoFlip",
          "SetHotSpotHVFlip", "SetHotSpotHFlip", "SetHotSpotVFlip"},
         {}},
        {"StaticCollisionCircle",
         {"SetZCollision", "SetCircle", "GetCircle", "GetId", "SetUserId", "GetUserId", "GetZ_Collision"},
         {"circle"}},
        {"StaticCollisionLineSegment",
         {"SetZCollision", "SetLineSegment", "GetLineSegment", "GetId", "SetUserId", "GetUserId", "GetZ_Collision"},
         {"lineSegment"}},
        {"DynamicObject",
         {"SetZCollision", "SetPosition", "SetOldPosition", "SetOrientation", "SetOldOrientation", "SetUpdateOnIdle",
          "AddCollisionData", "SetBoundingRectangle", "SetCollisionType", "SetCanCollid", "SetCollisionActor",
          "SetCurrentCollisionFrame", "SetCollisionThickness", "SetBoundingRectangleCheckingTileMap",
          "GetCurrentHotSpot", "GetBoundingRectangle", "GetBoundingRectangleCheckingTileMap", "GetCanCollid",
          "GetCircles", "GetCurrentBoundingRectangle", "GetCurrentCircles", "GetCurrentHotSpots",
          "GetCurrentLineSegments", "GetHotSpots", "GetLineSegments"},
         {}},
        {"CollisionEngine",
         {"SetMaximumInterpolationValue",
          "GetMaximumInterpolationValue",
          "ObjectInCollision",
          "SetObjectZCollision",
          "GetObjectZCollision",
          "SetDynamicObjectCanCollid",
          "GetDynamicObjectCanCollid",
          "SetDynamicObjectCollisionType",
          "GetDynamicObjectCollisionType",
          "SetDynamicObjectUpdateOnIdle",
          "GetDynamicObjectUpdateOnIdle",
          "SetDynamicObjectCollisionThickness",
          "GetDynamicObjectCollisionThickness",
          "SetDynamicObjectBoundingRectangleCheckingTileMap",
          "GetDynamicObjectBoundingRectangleCheckingTileMap",
          "GetStaticLineSegments",
          "GetStaticCircles",
          "GetStaticLineSegmentsNumber",
          "GetStaticCirclesNumber",
          "GetDynamicObjectLineSegments",
          "GetDynamicObjectCircles",
          "GetDynamicObjectHotSpots",
          "GetCurrentDynamicObjectLineSegments",
          "GetCurrentDynamicObjectCircles",
          "GetCurrentDynamicObjectHotSpots",
          "SetObjectBoundingRectangle",
          "GetObjectBoundingRectangle",
          "GetCurrentObjectBoundingRectangle"},
         {}},
        {"CollisionLayer", {"GetLineSegments", "GetCircles", "GetLineSegmentsNumber", "GetCirclesNumber"}, {}},
        {"CollisionTileMap",
         {"ReadInformation", "SetPosition", "SetZCollision", "Dimension", "Width", "Height", "NumberOfRows",
          "NumberOfColumns", "SetBoundingRectangle", "GetBoundingRectangle", "GetCell", "GetCellUsed",
          "GetCollidedCellId", "GetCollidedCellsIDWithBoundingRectangle", "GetCollidedCellsIDWithHotSpots",
          "GetCurrentBoundingRectangle"},
         {}},
        {"Tile", {"CurrentId", "CurrentImage"}, {"isActivated"}},
        {"Cell", {"Id", "MyImage"}, {"MyTile", "isUsed", "myTileIndex"}},
    };
    // The class name is streamed into each failure so a mismatch names its table.
    for (const Table& table : tables)
    {
        EXPECT_EQ(MethodNames(table.name), table.methods) << table.name;
        EXPECT_EQ(MemberNames(table.name), table.members) << table.name;
    }
    // The first eight have script constructors; so do tiles, cells and rectangles.
    for (const char* name : {"CollisionFrame", "CollisionAnimation", "CollisionActor", "DynamicCollisionCircle",
                             "DynamicCollisionLineSegment", "DynamicCollisionHotSpot", "StaticCollisionCircle",
                             "StaticCollisionLineSegment", "Tile", "Cell", "BeckRect"})
        EXPECT_EQ(ScriptTesting::Evaluate(Global(), std::string("type(") + name + ")"), "function") << name;
    // These four classes expose no global constructor. Scripts only reach them through objects
    // pushed from C++.
    for (const char* name : {"DynamicObject", "CollisionEngine", "CollisionLayer", "CollisionTileMap"})
        EXPECT_EQ(ScriptTesting::Evaluate(Global(), std::string("type(") + name + ")"), "nil") << name;
}

TEST_F(CollisionScriptTest, EngineMethodsById)
{
    // The starting maximum is read here so the first row can show that 1 is refused and the value
    // stays unchanged.
    const int steps = CollisionEngine::GetMaximumInterpolationSteps();
    // Z collision lives in the id above 65536, so idA + 3 * 65536 reads 3, and SetObjectZCollision
    // returns the re-encoded id. A missing argument makes a method return nothing, while a wrong
    // type raises an error. The current hot spot (1, 4) is the frame's (3, 4) moved by A's
    // position (-2, 0). Unknown ids, the map id and missing layers all return nothing.
    ExpectRows({
        {"e:SetMaximumInterpolationValue(1) return e:GetMaximumInterpolationValue()", std::to_string(steps)},
        {"e:SetMaximumInterpolationValue(7) return e:GetMaximumInterpolationValue()", "7"},
        // Above the bound loads keep to, the setter ignores the value as it ignores one below 2.
        {"e:SetMaximumInterpolationValue(2147483647) return e:GetMaximumInterpolationValue()", "7"},
        {"e:SetMaximumInterpolationValue(1e300) return e:GetMaximumInterpolationValue()", "7"},
        {"e:SetMaximumInterpolationValue(1001) return e:GetMaximumInterpolationValue()", "7"},
        {"e:SetMaximumInterpolationValue(1000) return e:GetMaximumInterpolationValue()", "1000"},
        {"e:SetMaximumInterpolationValue(7) return e:GetMaximumInterpolationValue()", "7"},
        {"return e:SetMaximumInterpolationValue()", ""},
        {"return e:ObjectInCollision(idA), e:ObjectInCollision(idC), e:ObjectInCollision(12345)",
         "true, false, false"},
        {"return e:ObjectInCollision()", ""},
        {"return e:ObjectInCollision('x')", "error:number expected"},
        {"return e:GetObjectZCollision(idA), e:GetObjectZCollision(idA + 3 * 65536)", "0, 3"},
        {"return e:SetObjectZCollision(idC, 3) == idC + 3 * 65536", "true"},
        {"return e:SetObjectZCollision(idC)", ""},
        {"e:SetDynamicObjectCanCollid(idA, 5, true) e:SetDynamicObjectCanCollid(idA, 6) "
         "return e:GetDynamicObjectCanCollid(idA, 5), e:GetDynamicObjectCanCollid(idA, 6)",
         "true, false"},
        {"return e:GetDynamicObjectCanCollid(idA)", ""},
        // A number is true as a flag, 0 included; only nil and false select type 0.
        {"e:SetDynamicObjectCollisionType(idA, false) return e:GetDynamicObjectCollisionType(idA)", "false"},
        {"e:SetDynamicObjectCollisionType(idA, 0) return e:GetDynamicObjectCollisionType(idA)", "true"},
        {"e:SetDynamicObjectCollisionType(idA) return e:GetDynamicObjectCollisionType(idA)", "true"},
        {"return e:GetDynamicObjectCollisionType(idB)", "true"},
        {"e:SetDynamicObjectUpdateOnIdle(idA, true) local on = e:GetDynamicObjectUpdateOnIdle(idA) "
         "e:SetDynamicObjectUpdateOnIdle(idA) return on, e:GetDynamicObjectUpdateOnIdle(idA)",
         "true, false"},
        {"e:SetDynamicObjectCollisionThickness(idA, 2.5) e:SetDynamicObjectCollisionThickness(idA) "
         "return e:GetDynamicObjectCollisionThickness(idA)",
         "2.5"},
        {"e:SetDynamicObjectBoundingRectangleCheckingTileMap(idA, false) "
         "return e:GetDynamicObjectBoundingRectangleCheckingTileMap(idA)",
         "false"},
        {"return e:GetDynamicObjectBoundingRectangleCheckingTileMap()", ""},
        // Slots 1 and 3 hold circles, slot 2 was emptied.
        {"local l = e:GetStaticCircles(0) return #l, l[1]:GetId(), l[2]:GetId(), l[2]:GetCircle():GetCenter()",
         "2, 1, 3, (70, 200)"},
        {"return #e:GetStaticCircles(256)", "2"},
        {"return e:GetStaticCirclesNumber(0), e:GetStaticLineSegmentsNumber(1)", "4, 2"},
        {"local l = e:GetStaticLineSegments(1) return #l, l[1]", "1, <StaticCollisionLineSegment>"},
        // A layer that does not exist: nothing.
        {"return e:GetStaticCircles(7)", ""},
        {"return e:GetStaticLineSegments(2)", ""},
        {"return e:GetStaticCirclesNumber(9)", ""},
        {"return e:GetStaticLineSegmentsNumber(9)", ""},
        {"return e:GetStaticCircles()", ""},
        {"return e:GetDynamicObjectLineSegments(idA), e:GetDynamicObjectCircles(idA)[1]:GetUserId()",
         "{<DynamicCollisionLineSegment>}, 12"},
        {"return e:GetDynamicObjectHotSpots(idA)", "{<DynamicCollisionHotSpot>}"},
        {"return e:GetDynamicObjectCircles(999)", ""},
        {"return e:GetDynamicObjectCircles(mapId)", ""},
        // The current pose holds as many shapes as the actor's largest frame: copies.
        {"return e:GetCurrentDynamicObjectCircles(idA)", "{<Circle2D>, <Circle2D>}"},
        {"return e:GetCurrentDynamicObjectLineSegments(idA)", "{<LineSegment2D>}"},
        {"return e:GetCurrentDynamicObjectHotSpots(idA)", "{(1, 4)}"},
        {"return e:GetCurrentDynamicObjectHotSpots(999)", ""},
        {"return e:GetObjectBoundingRectangle(idA), e:GetCurrentObjectBoundingRectangle(idA)",
         "<BeckRect>, <BeckRect>"},
        {"return e:GetCurrentObjectBoundingRectangle()", ""},
        {"e:SetObjectBoundingRectangle(idA, BeckRect(8, -8, 8, -8))", ""},
        {"return e:SetObjectBoundingRectangle(idA, 5)", ""},
        {"return e:SetObjectBoundingRectangle(idA, frame)", "error:BeckRect expected"},
        {"return engine.GetObjectZCollision(map, idA)", "error:CollisionEngine expected"},
    });
    // Confirms that the script's SetObjectBoundingRectangle reached the C++ body behind idA.
    EXPECT_EQ(engine.GetObjectBoundingRectangleValue(idA), BeckRect(8, -8, 8, -8));
}

TEST_F(CollisionScriptTest, LayerAndStaticShapes)
{
    // Z values wrap modulo 256 here: 511 and -1 both read 255, and 300 reads 44. User ids keep the
    // low 32 bits, so 2^32 + 5 reads 5, and 12.7 is cut to 12. A missing argument leaves the value
    // unchanged. Storing into the circle property keeps a reference, so a later radius change
    // shows through (99). The setter copies instead.
    ExpectRows({
        {"return #layer0:GetCircles(), layer0:GetCirclesNumber(), layer1:GetLineSegmentsNumber()", "2, 4, 2"},
        {"return layer1:GetLineSegments()[1]:GetLineSegment():GetPointB()", "(10, 0)"},
        {"return layer1:GetCircles()", "{}"},
        {"local s = layer0:GetCircles()[1] s:SetZCollision(511) s:SetUserId(2^32 + 5) "
         "return s:GetZ_Collision(), s:GetUserId(), s:GetId()",
         "255, 5, 1"},
        {"local s = layer0:GetCircles()[1] s:SetZCollision() s:SetUserId() return s:GetZ_Collision()", "255"},
        {"return layer0:GetCircles()[1]:SetUserId('x')", "error:number expected"},
        // Set copies the given shape: the script's shape stays its own.
        {"local s = layer0:GetCircles()[1] s:SetCircle(circle5) circle5:SetRadius(99) "
         "return s:GetCircle():GetRadius(), s.circle:GetRadius()",
         "4, 4"},
        {"local s = layer0:GetCircles()[1] s.circle = circle5 return s:GetCircle():GetRadius()", "99"},
        {"return layer0:GetCircles()[1]:SetCircle(5)", ""},
        {"return layer0:GetCircles()[1]:SetCircle(segment5)", "error:Circle2D expected"},
        {"layer0:GetCircles()[1].circle = 5", "error:Circle2D expected"},
        {"layer0:GetCircles()[1].radius = 5", "error:has no property radius"},
        // Made by scripts: no shape until one is set; owned by their userdata.
        {"local s = StaticCollisionCircle() local before = s:GetCircle() s:SetCircle(circle5) "
         "return before, s.circle:GetRadius()",
         "nil, 99"},
        {"local s = StaticCollisionLineSegment() local before = s.lineSegment s.lineSegment = segment5 "
         "s:SetZCollision(300) return before, s:GetLineSegment():GetPointA(), s:GetZ_Collision()",
         "nil, (-7, 0), 44"},
        {"local s = StaticCollisionLineSegment() s:SetLineSegment(segment5) return s:GetLineSegment() ~= nil", "true"},
        {"local s = layer1:GetLineSegments()[1] s:SetUserId(12.7) s:SetZCollision(-1) "
         "return s:GetUserId(), s:GetZ_Collision(), s:GetId(), s.lineSegment:GetPointA()",
         "12, 255, 1, (0, 0)"},
        {"return layer1:GetLineSegments()[1]:SetLineSegment(5)", ""},
        {"return StaticCollisionLineSegment():SetLineSegment(circle5)", "error:LineSegment2D expected"},
    });
}

// Builds a frame, animation and actor entirely in Lua and attaches them to the loose body. It then
// checks the shapes, the bounding-rectangle variants and the cleanup of script-made objects.
TEST_F(CollisionScriptTest, FramesAnimationsAndActorsMadeByScripts)
{
    // The count of script-made values is taken first so the rise can be checked as a difference.
    const int before = GetScriptMadeValueCount();
    // AddCollisionData selects its shape by its arguments: a point and a flag make a hot spot, and
    // two points with an id make a segment. A point with a radius and an id makes a circle. Calls
    // that match no form are ignored. The hot spot (3, 4) gets H, V and HV variants of (-3, 4),
    // (3, -4) and (-3, -4).
    ExpectRows({
        {"f = CollisionFrame() f:AddCollisionData({X = 3, Y = 4}, true) "
         "f:AddCollisionData({X = -5, Y = 0}, {X = 5, Y = 0}, 5, true) "
         "f:AddCollisionData({X = 0, Y = 0}, 2, 6, false) f:AddCollisionData(1, 2, 3) f:AddCollisionData() "
         "f:SetBoundingRectangle(BeckRect(10, -2, 6, -4)) "
         "anim = CollisionAnimation() anim:AddCollisionFrame(f) anim:AddCollisionFrame(5) "
         "act = CollisionActor() act:AddCollisionAnimation(anim) act:AddCollisionAnimation() "
         "return f, anim, act",
         "<CollisionFrame>, <CollisionAnimation>, <CollisionActor>"},
        {"return anim:AddCollisionFrame(act)", "error:CollisionFrame expected"},
        {"return act:AddCollisionAnimation(f)", "error:CollisionAnimation expected"},
        {"return f:AddCollisionData({X = 0, Y = 0}, 'big', 1, true)", "error:number expected"},
        {"d:SetCollisionActor(act, 0, 0) return #d:GetHotSpots(), #d:GetLineSegments(), #d:GetCircles()", "1, 1, 1"},
        {"local h = d:GetHotSpots()[1] return h:GetHotSpotNoFlip(), h:GetHotSpotHFlip(), h:GetHotSpotVFlip(), "
         "h:GetHotSpotHVFlip()",
         "(3, 4), (-3, 4), (3, -4), (-3, -4)"},
        {"return d:GetLineSegments()[1]:GetUserId(), d:GetLineSegments()[1].lineSegmentHFlip:GetPointA()", "5, (-5, 0)"},
        {"local c = d:GetCircles()[1] return c:GetUserId(), c.circleNoFlip:GetRadius(), c.circleHFlip", "6, 2, <Circle2D>"},
    });
    // After SetCollisionActor(act, 0, 0) the loose body's current frame is the script-made frame
    // f.
    ASSERT_NE(loose->GetCurrentCollisionFrame(), nullptr);
    const CollisionFrame& made = *loose->GetCurrentCollisionFrame();
    // With the rectangle alone the flipped variants are mirrored, as the frame itself does it.
    CollisionFrame mirrored;
    // A reference frame built in C++ with the mirror flag gives the variants the script frame
    // should match.
    mirrored.SetBoundingRectangleValue(BeckRect(10, -2, 6, -4), true);
    for (int v = 0; v < kVariantCount; ++v)
        EXPECT_EQ(made.boundingRectangles[v], mirrored.boundingRectangles[v]) << v;
    // Guards the loop above. It shows mirroring really produced a different H-flip rectangle, so
    // the match is not four identical copies.
    EXPECT_NE(made.boundingRectangles[VariantHFlip], made.boundingRectangles[VariantNoFlip]);
    ExpectRows({
        // Without the flag the rectangle is copied four times; a third argument changes nothing.
        {"f:SetBoundingRectangle(BeckRect(1, 2, 3, 4), false) f:SetBoundingRectangle(BeckRect(9, 9, 9, 9), false, 1) "
         "f:SetBoundingRectangle(5)",
         ""},
    });
    // Only the first call of the last row counts. The call with a third argument and the one with
    // a number left all four variants at (1, 2, 3, 4).
    for (int v = 0; v < kVariantCount; ++v)
        EXPECT_EQ(made.boundingRectangles[v], BeckRect(1, 2, 3, 4)) << v;
    // The count rose by three, one each for the frame, animation and actor made in the first row.
    EXPECT_EQ(GetScriptMadeValueCount(), before + 3);
    // The clean-up frees them and empties their userdata; the body lets go of the actor first.
    loose->DetachCollisionData();
    // After freeing, the count is zero. The Lua userdata still exist but are emptied, so calls on
    // them raise "object no longer exists".
    FreeScriptMadeObjects();
    EXPECT_EQ(GetScriptMadeValueCount(), 0);
    ExpectRows({{"return f:AddCollisionData({X = 1, Y = 1}, true)", "error:object no longer exists"},
                {"return anim:AddCollisionFrame(frame)", "error:object no longer exists"}});
}

TEST_F(CollisionScriptTest, FrameShapesAndTheirVariants)
{
    // A non-table argument stores (0, 0), and a missing one changes nothing and returns nothing.
    // User ids wrap to 32 bits, so -1 reads 4294967295, printed as 4.29497e+09. Storing circle5
    // into a variant keeps the radius it had then (99), so the later change to 1 does not show.
    // Objects made by the constructors have no variant storage, so they read nil.
    ExpectRows({
        {"local h = e:GetDynamicObjectHotSpots(idA)[1] h:SetHotSpotVFlip({X = 9, Y = 8}) local set = h:GetHotSpotVFlip() "
         "h:SetHotSpotVFlip(5) return set, h:GetHotSpotVFlip(), h:SetHotSpotVFlip()",
         "(9, 8), (0, 0)"},
        {"local h = e:GetDynamicObjectHotSpots(idA)[1] h:SetHotSpotNoFlip({X = 1, Y = 2}) h:SetHotSpotHVFlip({X = 3, Y = 4}) "
         "h:SetHotSpotHFlip({X = 5, Y = 6}) h:SetHotSpotNoFlip() "
         "return h:GetHotSpotNoFlip(), h:GetHotSpotHVFlip(), h:GetHotSpotHFlip()",
         "(1, 2), (3, 4), (5, 6)"},
        {"local c = e:GetDynamicObjectCircles(idA)[1] c:SetUserId(2^32 + 9) c:SetUserId() return c:GetUserId()", "9"},
        {"local s = e:GetDynamicObjectLineSegments(idA)[1] s:SetUserId(-1) local v = s:GetUserId() s:SetUserId(11) return v",
         "4.29497e+09"},
        {"return e:GetDynamicObjectLineSegments(idA)[1]:SetUserId({})", "error:number expected"},
        {"circle5:SetRadius(99) local c = e:GetDynamicObjectCircles(idA)[1] c.circleVFlip = circle5 circle5:SetRadius(1) "
         "return c.circleVFlip:GetRadius()",
         "99"},
        {"local s = e:GetDynamicObjectLineSegments(idA)[1] s.lineSegmentHVFlip = segment5 "
         "return s.lineSegmentHVFlip:GetPointA(), s:GetUserId()",
         "(-7, 0), 11"},
        {"e:GetDynamicObjectLineSegments(idA)[1].lineSegmentNoFlip = circle5", "error:LineSegment2D expected"},
        // Made by the constructor: no variants yet, so members read nil and stores change nothing.
        {"local c = DynamicCollisionCircle() c.circleNoFlip = circle5 c:SetUserId(4) "
         "return c.circleNoFlip, c.circleHVFlip, c:GetUserId()",
         "nil, nil, 4"},
        {"local s = DynamicCollisionLineSegment() s.lineSegmentVFlip = segment5 return s.lineSegmentVFlip", "nil"},
        {"local h = DynamicCollisionHotSpot() h:SetHotSpotNoFlip({X = 1, Y = 1}) "
         "return h:GetHotSpotNoFlip(), h:GetHotSpotHVFlip(), h:GetHotSpotHFlip(), h:GetHotSpotVFlip()",
         "nil, nil, nil, nil"},
    });
}

// Drives every DynamicObject setter on the loose body, then reads the C++ fields to confirm what
// each call stored.
TEST_F(CollisionScriptTest, DynamicObjectSetters)
{
    ExpectRows({
        {"d:SetZCollision(-1)", ""},
        {"d:SetPosition({X = 1, Y = 2}) d:SetOldPosition(7, {X = 3, Y = 4}) d:SetOrientation(30) "
         "d:SetOldOrientation(10) d:SetUpdateOnIdle(1) d:SetCollisionThickness(1.5)",
         ""},
        {"return d:SetPosition(5)", "error:table expected"},
        {"return d:SetPosition({X = 'a', Y = 0})", "error:number expected"},
        {"return d:SetPosition()", ""},
        {"return d:SetOldPosition()", ""},
        {"return d:SetOrientation()", ""},
        {"return d:SetOldOrientation()", ""},
        {"return d:SetOrientation('left')", "error:number expected"},
    });
    // The -1 passed to SetZCollision in the first row is stored as 254.
    EXPECT_EQ(loose->GetZCollisionValue(), 254);
    EXPECT_EQ(loose->GetPositionValue(), Vector2D(1, 2));
    // SetOldPosition takes its point as the second argument, after the 7, and stores (3, 4).
    EXPECT_EQ(loose->GetOldPositionValue(), Vector2D(3, 4));
    EXPECT_EQ(loose->GetOrientationValue(), 30.0f);
    EXPECT_EQ(loose->GetOldOrientationValue(), 10.0f);
    EXPECT_TRUE(loose->GetUpdateOnIdleValue());
    EXPECT_EQ(loose->GetCollisionThicknessValue(), 1.5f);

    struct ZCase
    {
        const char* value;
        int stored;
    };
    // Traced values: 300 becomes 44 and 2.9 is cut to 2. 255 is stored as 254, and 0/0 (NaN)
    // becomes 0.
    for (const ZCase& c : {ZCase{"300", 44}, ZCase{"2.9", 2}, ZCase{"255", 254}, ZCase{"0/0", 0}})
    {
        EXPECT_EQ(ScriptTesting::RunChunk(Global(), std::string("d:SetZCollision(") + c.value + ")"), "");
        EXPECT_EQ(loose->GetZCollisionValue(), c.stored) << c.value;
    }

    // Shapes (any value but nil and false) or rectangles only.
    for (const auto& [value, type] : {std::pair{"0", 1}, {"false", 0}, {"'x'", 1}, {"nil", 0}, {"true", 1}})
    {
        // Lua truthiness picks the type: 0 and 'x' count as true and give type 1, while nil and
        // false give 0.
        EXPECT_EQ(ScriptTesting::RunChunk(Global(), std::string("d:SetCollisionType(") + value + ")"), "");
        EXPECT_EQ(loose->GetCollisionTypeValue(), type) << value;
    }
    // SetCanCollid without a flag clears the entry, and the number 1 counts as true. Because any
    // number is truthy in Lua, SetBoundingRectangleCheckingTileMap(0) turns checking back on.
    ExpectRows({
        {"d:SetCanCollid(3) return d:GetCanCollid(3)", "false"},
        {"d:SetCanCollid(3, true) d:SetCanCollid(259, 1) return d:GetCanCollid(3), d:GetCanCollid(259)", "true, true"},
        {"return d:GetCanCollid()", ""},
        {"d:SetBoundingRectangleCheckingTileMap(false) local off = d:GetBoundingRectangleCheckingTileMap() "
         "d:SetBoundingRectangleCheckingTileMap(0) return off, d:GetBoundingRectangleCheckingTileMap()",
         "false, true"},
    });
}

// Runs a table of frame selection and attachment calls on the loose body. It then checks the
// current shapes after PrepareUpdate and the owned count of values handed to scripts.
TEST_F(CollisionScriptTest, DynamicObjectFramesAndActors)
{
    CollisionActor* owned = actor->Get();
    struct Case
    {
        const char* code;
        const char* expected;
        int animation;
        int frame;
        // Selections are recorded as indices and take effect at the next update; attachments
        // change the current frame at once.
        bool selection;
    };
    // Each row runs on the body as the row before left it.
    const Case cases[] = {
        {"d:AddCollisionData(actor, 0, 1)", "", 0, 1, false},
        {"d:AddCollisionData(actor)", "", 0, 0, false},
        {"d:AddCollisionData(actor, 1)", "", 1, 0, false},
        {"d:AddCollisionData(actor, 0, 1)", "", 0, 1, false},
        // An animation or frame the actor does not have changes nothing.
        {"d:AddCollisionData(actor, 2)", "", 0, 1, false},
        {"d:AddCollisionData(actor, 1, 1)", "", 0, 1, false},
        {"d:AddCollisionData(actor, -1, 0)", "", 0, 1, false},
        {"d:AddCollisionData(3, 1)", "", 0, 1, false},
        {"d:AddCollisionData(3, 'x')", "error:number expected", 0, 1, false},
        {"d:AddCollisionData(engine)", "error:CollisionActor expected", 0, 1, false},
        {"d:SetCollisionActor(actor, 0, 0)", "", 0, 0, false},
        {"d:SetCollisionActor(actor, 1)", "", 0, 0, false},
        {"d:SetCollisionActor(actor, 0, 5)", "", 0, 0, false},
        {"d:SetCollisionActor(5, 1, 0)", "", 0, 0, false},
        {"d:SetCollisionActor(actor, 1, 0)", "", 1, 0, false},
        {"d:SetCurrentCollisionFrame(0, 1, true, false)", "", 0, 1, true},
        {"d:SetCurrentCollisionFrame(1, 0, true)", "", 0, 1, true},
        {"d:SetCurrentCollisionFrame(3, 0, true, true)", "", 0, 1, true},
        {"d:SetCurrentCollisionFrame(0, 2, true, true)", "", 0, 1, true},
        {"d:SetCurrentCollisionFrame(0, 0, false, false)", "", 0, 0, true},
    };
    // Each row first runs its chunk, then checks that the actor is unchanged. It then compares
    // either the recorded indices or the current frame pointer.
    for (const Case& c : cases)
    {
        ScriptTesting::ExpectResults(Global(), {{c.code, c.expected}});
        // Every row either uses the fixture actor or fails, so the attached actor never changes.
        EXPECT_EQ(loose->GetCollisionActor(), owned) << c.code;
        if (c.selection)
        {
            EXPECT_EQ(loose->animationIndex, c.animation) << c.code;
            EXPECT_EQ(loose->frameIndex, c.frame) << c.code;
        }
        else
            EXPECT_EQ(loose->GetCurrentCollisionFrame(), actor->Frame(c.animation, c.frame)) << c.code;
    }
    // Traced: frame 0,0 with the H flag at (100, 50) turns the hot spot (3, 4) into (-3, 4), so
    // the current hot spot is (97, 54). Index 9 is out of range and reads (0, 0). The current
    // circle list has two entries because the pose is sized to the largest frame, while the
    // frame's own list has one.
    loose->SelectCollisionFrame(0, 0, true, false);
    loose->SetPositionValue(Vector2D(100, 50));
    loose->PrepareUpdate();
    ExpectRows({
        {"return d:GetCurrentHotSpot(0), d:GetCurrentHotSpot(9)", "(97, 54), (0, 0)"},
        {"return d:GetCurrentHotSpot()", ""},
        {"return d:GetHotSpots()[1]:GetHotSpotNoFlip(), d:GetLineSegments()[1]:GetUserId(), #d:GetCircles()",
         "(3, 4), 11, 1"},
        {"return d:GetCurrentHotSpots(), #d:GetCurrentCircles(), d:GetCurrentLineSegments()",
         "{(97, 54)}, 2, {<LineSegment2D>}"},
        {"return d:GetBoundingRectangle(), d:GetCurrentBoundingRectangle()", "<BeckRect>, <BeckRect>"},
    });
    // A frame with no circles: an empty table.
    ExpectRows({{"d:SetCurrentCollisionFrame(1, 0, false, false)", ""}});
    // The bare frame 1,0 only takes effect at PrepareUpdate, after which its lists are empty
    // tables.
    loose->PrepareUpdate();
    ExpectRows({{"return d:GetCircles(), d:GetLineSegments()", "{}, {}"}});
    // Two full collections settle earlier garbage so the owned count below reflects only the two
    // values kept here.
    RunShared("collectgarbage() collectgarbage()");
    const int owned_before = GetOwnedScriptValueCount();
    ExpectRows({{"kept = { d:GetBoundingRectangle(), d:GetCurrentLineSegments()[1] }", ""}});
    // The rectangle and the segment handed to the script each raise the owned count by one while
    // the table refers to them.
    EXPECT_EQ(GetOwnedScriptValueCount(), owned_before + 2);
    RunShared("kept = nil collectgarbage() collectgarbage()");
    // Dropping the table and collecting returns the count to its earlier value, so the owned
    // values were released.
    EXPECT_EQ(GetOwnedScriptValueCount(), owned_before);

    // The shared frame's rectangles: mirrored with the rectangle alone, four copies with false.
    ExpectRows({{"d:SetCurrentCollisionFrame(0, 0, false, false)", ""}});
    // The selection of frame 0,0 only takes effect here. Only after that does SetBoundingRectangle
    // on the body write into the actor's shared frame 0,0.
    loose->PrepareUpdate();
    ExpectRows({{"d:SetBoundingRectangle(BeckRect(10, -2, 6, -4))", ""}});
    // The frame is compared with a C++ frame given the same rectangle and the mirror flag.
    CollisionFrame mirrored;
    mirrored.SetBoundingRectangleValue(BeckRect(10, -2, 6, -4), true);
    for (int v = 0; v < kVariantCount; ++v)
        EXPECT_EQ(actor->Frame(0, 0)->boundingRectangles[v], mirrored.boundingRectangles[v]) << v;
    // A non-rectangle argument such as 7 is ignored, and a wrong userdata type raises an error.
    // Only the false call's copies remain.
    ExpectRows({{"d:SetBoundingRectangle(BeckRect(1, 2, 3, 4), false) d:SetBoundingRectangle(7)", ""},
                {"d:SetBoundingRectangle(frame)", "error:BeckRect expected"}});
    for (int v = 0; v < kVariantCount; ++v)
        EXPECT_EQ(actor->Frame(0, 0)->boundingRectangles[v], BeckRect(1, 2, 3, 4)) << v;

    // Without a frame the frame lists answer nothing.
    loose->DetachCollisionData();
    // With the collision data detached, the frame list getters return nothing instead of empty
    // tables.
    ExpectRows({{"return d:GetCircles()", ""}, {"return d:GetHotSpots()", ""}, {"return d:GetLineSegments()", ""}});
}

TEST_F(CollisionScriptTest, TileMapTilesAndCells)
{
    // The expected cell ids come from the C++ map itself, so the script answers are compared with
    // the engine rather than with fixed numbers.
    DynamicObject* body = engine.GetDynamicObject(idA);
    HeapVector<std::uint8_t> byRectangle;
    map->CollectCellsWithBoundingRectangle(*body, 0, byRectangle);
    const std::string cellId = std::to_string(map->GetCellIdAtPoint(Vector2D(515, 515), 0));
    // Cells outside 4 by 3 read unused, and GetCell returns nothing for them. Property stores
    // convert their values: isUsed = 1 is true and 2.9 is cut to 2. The store reaches the map, so
    // GetCellUsed(0, 0) then reads true. A cell without a tile reports id 255 and image 0, the
    // same defaults as a fresh Tile(). A fresh Cell() has tile index -1.
    ExpectRows({
        {"return m:Dimension(), m:Width(), m:Height(), m:NumberOfRows(), m:NumberOfColumns()",
         std::to_string(map->GetTileSize()) + ", " + std::to_string(map->GetWidthValue()) + ", " +
             std::to_string(map->GetHeightValue()) + ", 3, 4"},
        {"return m:GetCellUsed(1, 1), m:GetCellUsed(0, 0), m:GetCellUsed(99, 0), m:GetCellUsed(-1, -1)",
         "true, false, false, false"},
        {"return m:GetCellUsed(1)", ""},
        {"local c = m:GetCell(1, 1) return c, c:Id(), c:MyImage(), c.isUsed, c.myTileIndex, c.MyTile:CurrentId(), "
         "c.MyTile:CurrentImage(), c.MyTile.isActivated",
         "<Cell>, 7, 1, true, 0, 7, 1, true"},
        // A cell outside the map: nothing.
        {"return m:GetCell(-1, 0)", ""},
        {"return m:GetCell(4, 0)", ""},
        {"return m:GetCell(1)", ""},
        {"return m:GetCell('a', 1)", "error:number expected"},
        {"local c = m:GetCell(0, 0) c.isUsed = 1 c.myTileIndex = 2.9 return c.isUsed, c.myTileIndex, m:GetCellUsed(0, 0)",
         "true, 2, true"},
        {"local c = m:GetCell(0, 0) c.MyTile = m:GetCell(1, 1).MyTile return c:Id()", "7"},
        {"local c = m:GetCell(0, 0) c.MyTile = nil return c:Id(), c:MyImage(), c.MyTile", "255, 0, nil"},
        {"m:GetCell(0, 0).MyTile = frame", "error:Tile expected"},
        {"m:GetCell(0, 0).colour = 1", "error:has no property colour"},
        {"return m:GetCollidedCellId({X = 515, Y = 515}, 0)", cellId},
        {"return m:GetCollidedCellId({X = 515, Y = 515})", ""},
        {"return #m:GetCollidedCellsIDWithBoundingRectangle(a, 0)", std::to_string(byRectangle.size())},
        {"return m:GetCollidedCellsIDWithHotSpots(a, 0)", "{}"},
        {"return m:GetCollidedCellsIDWithHotSpots(a)", ""},
        {"return m:GetCollidedCellsIDWithHotSpots(5, 0)", ""},
        {"return m:GetCollidedCellsIDWithHotSpots(frame, 0)", "error:DynamicObject expected"},
        {"m:SetZCollision(300) m:SetZCollision() m:SetPosition({X = 5, Y = 6}) m:SetPosition(9) "
         "m:SetBoundingRectangle(40, 1, 50, 2) m:SetBoundingRectangle(1, 2, 3)",
         ""},
        {"return m:GetBoundingRectangle(), m:GetCurrentBoundingRectangle()", "<BeckRect>, <BeckRect>"},
        // Made by scripts.
        {"local t = Tile() t.isActivated = true return t:CurrentId(), t:CurrentImage(), t.isActivated", "255, 0, true"},
        {"local c = Cell() c.MyTile = Tile() return c:Id(), c:MyImage(), c.isUsed, c.myTileIndex, c.MyTile",
         "255, 0, false, -1, <Tile>"},
    });
    // SetZCollision(300) wrapped to 44, and the later call without an argument left it there.
    EXPECT_EQ(map->GetZCollisionValue(), 44);
    // SetPosition works from the map's centre: the stored position is the given point minus
    // GetCenterValue(). SetPosition(9) was ignored.
    EXPECT_EQ(map->GetPositionValue(), Vector2D(5, 6).Subtract(map->GetCenterValue()));
    // The three-argument SetBoundingRectangle was ignored, so the four-argument rectangle remains.
    EXPECT_EQ(map->GetBoundingRectangleValue(), BeckRect(40, 1, 50, 2));
    // The earlier isUsed store on cell (0, 0) persists in the C++ map.
    EXPECT_TRUE(map->IsCellUsed(0, 0));
}

// Writes a 6 by 2 map file with tile size 16 and reads it through the binding. It also checks that
// failed or malformed calls keep the map as it was.
TEST_F(CollisionScriptTest, TileMapReadsAnInformationFile)
{
    InformationSpec spec;
    spec.columns = 6;
    spec.rows = 2;
    spec.tileSize = 16;
    spec.tiles = {{{{1.0f, 3, 9}}}};
    spec.usedCells = {{5, 1, 0}};
    // The file goes into the host's scripts folder, and the host resolves the path scripts must
    // use to open it.
    ASSERT_TRUE(WriteInformationFile(host->ScriptsFolder() + "/map.txt", spec));
    const std::string path = host->ScriptPath("map.txt");
    // Each backslash is doubled so that a path with backslashes survives inside a single-quoted
    // Lua string literal.
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The successful read replaces the setup map's size, so the failed read afterwards must keep 6
    // columns, not restore 4.
    ExpectRows({
        {"m:ReadInformation('" + escaped + "') return m:NumberOfColumns(), m:NumberOfRows(), m:Dimension(), "
                                           "m:GetCell(5, 1):Id()",
         "6, 2, 16, 9"},
        // A file that cannot be read leaves the map as it was.
        {"m:ReadInformation('no such file') return m:NumberOfColumns()", "6"},
        {"return m:ReadInformation()", ""},
        {"return m:ReadInformation({})", "error:string expected"},
    });
}

} // namespace

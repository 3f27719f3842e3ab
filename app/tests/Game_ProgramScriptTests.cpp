// Scripts on a Game prepared as the game's program prepares it: the tables of the foundation
// (keyboard, mouse, shapes), the collision world, the physics engine, the framework, the GUI and
// the LAN session are all there before the Game starts the script host.

#include "app/GameProgram.h"
#include "collision/Collision_Engine.h"
#include "collision/Collision_GeometricCollision.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "script/Script_Bindings.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace
{

class ProgramScriptTest : public Marrowbeck::Testing::GameTest
{
protected:
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        PrepareGameProgram();
    }
};

TEST_F(ProgramScriptTest, AScriptReachesEveryModulesTables)
{
    Marrowbeck::Game* built = BuildGame();
    Collision2D::CollisionEngine* engine = built->GetCollisionEnginePtr();
    ASSERT_NE(engine, nullptr);
    if (!engine->GetLayer(0))
        engine->AddLayer();
    auto* circle = new Collision2D::StaticCollisionCircle();
    circle->SetCircleValue(new Math::Circle2D(Math::Vector2D(10, 20), 5.0f));
    engine->AddObject(circle, 0, Math::Vector2D());
    auto* segment = new Collision2D::StaticCollisionLineSegment();
    segment->SetLineSegmentValue(new Math::LineSegment2D(Math::Vector2D(0, 0), Math::Vector2D(3, 4)));
    engine->AddObject(segment, 0, Math::Vector2D());

    lua_State* state = ScriptEngine::GetLuaState();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(ScriptTesting::RunChunk(state, ScriptTesting::ValueConstructors), "");
    const struct
    {
        const char* module;
        const char* expression;
        const char* expected;
    } rows[] = {
        {"input", "type(Game:GetKeyboard():IsPressed(0)) .. type(Game:GetMouse():IsMoved())", "booleanboolean"},
        {"math", "Game:GetCollisionEngine():GetStaticCircles(0)[1]:GetCircle():GetRadius()", "5"},
        {"math", "Game:GetCollisionEngine():GetStaticLineSegments(0)[1]:GetLineSegment():GetPointB().Y", "4"},
        {"collision", "Game:GetCollisionEngine():GetStaticCircles(0)[1]:GetZ_Collision()", "0"},
        {"collision", "type(CollisionFrame())", "userdata"},
        {"physics", "Game:GetPhysicsEngine():GetAccuracy() > 0", "true"},
        {"physics", "GravityForce():GetTimeToLive() ~= nil", "true"},
        {"framework", "Game:GetLevelsCount()", "19"},
        {"network", "BeckBroadcast():GetSessionPlayersNumber()", "0"},
    };
    for (const auto& row : rows)
    {
        const int top = lua_gettop(state);
        EXPECT_EQ(ScriptTesting::Evaluate(state, row.expression), row.expected) << row.module << ": " << row.expression;
        EXPECT_EQ(lua_gettop(state), top);
    }
    // Forms, controls, HUD layers and the LAN layer reach scripts as their own tables.
    for (const char* name : {"Control", "Form", "Label", "Button", "TextBox", "RadioButton", "NRectangle", "HUD",
                             "BeckNet", "BeckPlayer", "BeckGroup"})
        EXPECT_NE(FindScriptClass(name), nullptr) << name;
}

// Every class the program registers reaches its objects only through the host's dispatch, whose
// call scope keeps what a call uses alive until the call ends.
TEST_F(ProgramScriptTest, EveryRegisteredClassReachesItsObjectsOnlyThroughTheDispatch)
{
    BuildGame();
    lua_State* state = ScriptEngine::GetLuaState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ScriptTesting::EntriesOutsideTheDispatch(state), std::vector<std::string>{});
}

} // namespace

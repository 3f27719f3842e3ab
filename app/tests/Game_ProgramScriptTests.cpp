// Scripts on a Game prepared as the game's program prepares it: the tables of the foundation
// (keyboard, mouse, shapes), the collision world, the physics engine, the framework, the GUI and
// the LAN session are all there before the Game starts the script host.

#include "app/GameProgram.h"
#include "collision/Collision_Engine.h"
#include "collision/Collision_GeometricCollision.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "script/Script_Bindings.h"
#include "script/Script_LuaScript.h"
#include "script/Script_Ownership.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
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

// What a test hands a script in each way the engine hands out values: owned by its userdata, lent,
// followed, counted.
struct Sample
{
    explicit Sample(int value) : mark(value) { ++live; }
    Sample(const Sample& other) : mark(other.mark) { ++live; }
    Sample& operator=(const Sample&) = delete;
    ~Sample() { --live; }

    int mark;
    static inline int live = 0;
};

class Followed final : public Core::ScriptFollowedValue
{
};

class Counted final : public Core::Object
{
};

LuaScript* g_receiver = nullptr;
// Pass(name, count, values...): ObjectFunction into the receiving script.
int Pass(lua_State* state)
{
    return LuaObjectFunction(state, g_receiver);
}

class ValuesBetweenScriptsTest : public ProgramScriptTest
{
protected:
    void SetUp() override
    {
        ProgramScriptTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(BuildGame(), nullptr);
        ASSERT_NE(ScriptEngine::GetLuaState(), nullptr);
        ASSERT_EQ(ScriptTesting::RunChunk(ScriptEngine::GetLuaState(), ScriptTesting::ValueConstructors), "");
        sender = ScriptEngine::CreateScript();
        g_receiver = ScriptEngine::CreateScript();
        ASSERT_TRUE(sender && g_receiver);
        from = sender->GetLuaState();
        to = g_receiver->GetLuaState();
        lua_register(ScriptEngine::GetLuaState(), "Pass", &Pass);
        ASSERT_EQ(ScriptTesting::RunChunk(to, "function Keep(v) kept = v end function Give() return kept end"), "");
        names = GetScriptClassNames();
        // The program's own tables are there (the walk covers whatever else is registered).
        for (const char* name : {"BeckRect", "BeckBroadcast", "CollisionLayer", "DynamicCollisionCircle", "GameObject",
                                 "NRectangle", "MassProperties", "Circle2D"})
            ASSERT_NE(std::find_if(names.begin(), names.end(), [&](const char* n) { return std::string(n) == name; }),
                      names.end())
                << name;
    }

    void TearDown() override
    {
        g_receiver = nullptr;
        ProgramScriptTest::TearDown();
    }

    void* Held(lua_State* state, const char* global)
    {
        lua_getfield(state, LUA_GLOBALSINDEX, global);
        void* block = lua_type(state, -1) == LUA_TUSERDATA ? lua_touserdata(state, -1) : nullptr;
        lua_pop(state, 1);
        return block;
    }

    void SetGlobal(lua_State* state, const char* global)
    {
        lua_setfield(state, LUA_GLOBALSINDEX, global);
    }

    void Collect() { lua_gc(ScriptEngine::GetLuaState(), LUA_GCCOLLECT, 0); }

    LuaScript* sender = nullptr;
    lua_State* from = nullptr;
    lua_State* to = nullptr;
    std::vector<const char*> names;
};

// Every registered class, with a value of each kind pushed under its name: a followed or counted
// handle arrives as itself and reads as gone with its value, an owned value arrives as a new copy
// that outlives the sender's, a lent one is refused. Never a value treated as a counted object it
// is not.
TEST_F(ValuesBetweenScriptsTest, EveryRegisteredClassCrossesAsItsKindAllows)
{
    const int liveBefore = Sample::live;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // Followed and counted handles: handles of the same value.
        auto* followed = new Followed();
        followed->PushHandleToScript(from, followed, name);
        SetGlobal(from, "v");
        auto* counted = new Counted();
        Core::PushObjectToScript(from, counted, counted, name);
        SetGlobal(from, "w");
        ASSERT_EQ(ScriptTesting::RunChunk(from, "Pass('Keep', 0, v) first = Pass('Give', 1) Pass('Keep', 0, w)"), "");
        EXPECT_EQ(*static_cast<void**>(Held(from, "first")), followed);
        EXPECT_EQ(*static_cast<void**>(Held(to, "kept")), counted);
        delete followed;
        delete counted;
        EXPECT_EQ(*static_cast<void**>(Held(from, "first")), nullptr);
        EXPECT_EQ(*static_cast<void**>(Held(to, "kept")), nullptr);

        // An owned value: a new copy each way, each freed once with its own userdata.
        LuaPushOwnedValue(from, new Sample(7), name, [](void* value) { delete static_cast<Sample*>(value); },
                          ScriptValueCopier<Sample>());
        SetGlobal(from, "v");
        ASSERT_EQ(ScriptTesting::RunChunk(from, "Pass('Keep', 0, v) v = nil first = nil"), "");
        Collect();
        EXPECT_EQ(Sample::live, liveBefore + 1);
        void* kept = Held(to, "kept");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(static_cast<Sample*>(*static_cast<void**>(kept))->mark, 7);
        ASSERT_EQ(ScriptTesting::RunChunk(from, "back = Pass('Give', 1)"), "");
        EXPECT_EQ(Sample::live, liveBefore + 2);
        EXPECT_NE(Held(from, "back"), kept);

        // A lent value: refused in the sender, the receiver keeps what it had.
        Sample lent(9);
        Core::PushUnfollowedPointerToScript(from, &lent, name);
        SetGlobal(from, "v");
        const std::string refused = ScriptTesting::RunChunk(from, "Pass('Keep', 0, v)");
        EXPECT_NE(refused.find(std::string("a ") + name + " lent by the engine cannot be passed to another script"),
                  std::string::npos)
            << refused;
        EXPECT_EQ(Held(to, "kept"), kept);

        ASSERT_EQ(ScriptTesting::RunChunk(from, "v = nil w = nil back = nil"), "");
        ASSERT_EQ(ScriptTesting::RunChunk(to, "kept = nil"), "");
        Collect();
        // Only the lent sample is left.
        EXPECT_EQ(Sample::live, liveBefore + 1);
    }
    EXPECT_EQ(Sample::live, liveBefore);
}

// Every registered class that scripts can make: the made value crosses and stays whole after the
// sender let its own go, whatever it is.
TEST_F(ValuesBetweenScriptsTest, EveryClassAScriptMakesCrossesAndOutlivesTheSendersValue)
{
    int made = 0;
    for (const char* name : names)
    {
        const ScriptClass* scriptClass = FindScriptClass(name);
        if (!scriptClass || !scriptClass->constructor)
            continue;
        SCOPED_TRACE(name);
        ++made;
        const std::string chunk = std::string("local v = ") + name + "() local mt = getmetatable(v) "
                                  "Pass('Keep', 0, v) v = nil collectgarbage() collectgarbage() "
                                  "local back = Pass('Give', 1) "
                                  "assert(type(back) == 'userdata' and getmetatable(back) == mt, 'not the same class') "
                                  "back = nil collectgarbage()";
        EXPECT_EQ(ScriptTesting::RunChunk(from, chunk), "");
        ASSERT_EQ(ScriptTesting::RunChunk(to, "kept = nil"), "");
        Collect();
    }
    EXPECT_GT(made, 0);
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

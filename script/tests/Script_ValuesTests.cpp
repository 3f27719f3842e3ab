#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include "core/Core_Object.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace
{

using ScriptTesting::RunChunk;

class Thing : public Core::Object
{
public:
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Thing"); }
};

// Describes the values on a stack from `first` on, one word each.
std::string Describe(lua_State* state, int first = 1)
{
    std::string text;
    for (int index = first; index <= lua_gettop(state); ++index)
    {
        if (!text.empty())
            text += " ";
        switch (lua_type(state, index))
        {
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(state, index) ? "true" : "false";
            break;
        case LUA_TNUMBER:
        case LUA_TSTRING:
            text += lua_tostring(state, index);
            break;
        case LUA_TLIGHTUSERDATA:
            text += "light";
            break;
        case LUA_TTABLE:
        {
            lua_getfield(state, index, "className");
            text += lua_tostring(state, -1) ? lua_tostring(state, -1) : "table";
            lua_pop(state, 1);
            for (const char* field : {"X", "Y", "R", "G", "B", "A"})
            {
                lua_getfield(state, index, field);
                if (lua_isnumber(state, -1))
                    text += std::string(":") + lua_tostring(state, -1);
                lua_pop(state, 1);
            }
            break;
        }
        case LUA_TUSERDATA:
        {
            luaL_getmetatable(state, "Thing");
            lua_getmetatable(state, index);
            text += lua_rawequal(state, -1, -2) ? "Thing" : "userdata";
            lua_pop(state, 2);
            break;
        }
        default:
            text += lua_typename(state, lua_type(state, index));
        }
    }
    return text;
}

class ScriptValuesTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        ScriptTesting::ScriptHostTest::SetUp();
        source = ScriptEngine::CreateScript()->GetLuaState();
        destination = ScriptEngine::CreateScript()->GetLuaState();
    }

    // Pushes one value of every kind onto the source stack.
    void PushEveryKind()
    {
        lua_settop(source, 0);
        ASSERT_EQ(RunChunk(source, "values = { n = 13, nil, true, false, 2.5, 'ab\\0cd',"
                                   " CreatePoint(), CreateVector(), CreateColor(), { 1 }, { className = 'Other' },"
                                   " print, coroutine.create(function() end), io.stdout }\n"
                                   "values[6].X = 3 values[6].Y = 4 values[7].X = -1 values[8].R = 0.5"),
                  "");
        lua_getfield(source, LUA_GLOBALSINDEX, "values");
        const int table = lua_gettop(source);
        for (int i = 1; i <= 13; ++i)
            lua_rawgeti(source, table, i);
        lua_remove(source, table);
        lua_pushlightuserdata(source, &thing);
        thing.PushToScript(source);
        Core::PushUnfollowedPointerToScript(source, nullptr, "Thing");
    }

    lua_State* source = nullptr;
    lua_State* destination = nullptr;
    Thing thing;
};

const char* const EveryKindCopied = "nil true false 2.5 ab Point2D:3:4 Vector2D:-1:0 Color:0.5:0:0:1 nil nil nil "
                                    "light Thing nil";

TEST_F(ScriptValuesTest, EveryKindOfValueCrossesAsTheHostDefines)
{
    PushEveryKind();
    ASSERT_EQ(lua_gettop(source), 16);
    // From position 1 on (b reaches the top): functions and threads are skipped and not counted.
    EXPECT_EQ(ScriptEngine::CopyValues(source, destination, 0, 16), 14);
    EXPECT_EQ(Describe(destination), EveryKindCopied);
    EXPECT_EQ(lua_gettop(source), 16);
    // The pushed object is the same object, with its class's metatable.
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(destination, 13)), &thing);
}

TEST_F(ScriptValuesTest, PositionsFollowTheArgumentRules)
{
    struct Case
    {
        const char* what;
        int values;
        int a;
        int b;
        const char* copied;
    };
    const Case cases[] = {
        {"a = 1 skips a name and a count", 5, 1, 0, "3 4 5"},
        {"a = 1 with only a name", 1, 1, 0, ""},
        {"a = 1 with a name and a count", 2, 1, 0, ""},
        {"a = 2 from position 4", 5, 2, 0, "4 5"},
        {"b = 0 copies nothing", 5, 0, 0, ""},
        {"b below the count: the last b", 5, 0, 2, "4 5"},
        {"b at the count: all", 3, 0, 3, "1 2 3"},
        {"b above the count: all there is", 3, 0, 7, "1 2 3"},
        {"negative b copies nothing", 3, 0, -2, ""},
        {"empty source", 0, 0, 3, ""},
    };
    for (const Case& c : cases)
    {
        lua_settop(source, 0);
        lua_settop(destination, 0);
        for (int i = 1; i <= c.values; ++i)
            lua_pushinteger(source, i);
        const int count = ScriptEngine::CopyValues(source, destination, c.a, c.b);
        EXPECT_EQ(Describe(destination), c.copied) << c.what;
        EXPECT_EQ(count, lua_gettop(destination)) << c.what;
        EXPECT_EQ(lua_gettop(source), c.values) << c.what;
    }
}

TEST_F(ScriptValuesTest, MoveValuesCopiesARangeAndEmptiesAnotherSource)
{
    PushEveryKind();
    EXPECT_EQ(ScriptEngine::MoveValues(source, destination, 1, -1), 14);
    EXPECT_EQ(Describe(destination), EveryKindCopied);
    EXPECT_EQ(lua_gettop(source), 0);

    struct Case
    {
        const char* what;
        bool sameState;
        int first;
        int last;
        const char* copied;
        int sourceLeft;
    };
    const Case cases[] = {
        {"to the top", false, 2, -1, "2 3 4", 0},
        {"another state stops before last", false, 1, 3, "1 2", 0},
        {"the same state copies last too", true, 1, 3, "1 2 3 4 1 2 3", 7},
        {"beyond the top", false, 3, 9, "3 4", 0},
    };
    for (const Case& c : cases)
    {
        lua_settop(source, 0);
        lua_settop(destination, 0);
        for (int i = 1; i <= 4; ++i)
            lua_pushinteger(source, i);
        lua_State* target = c.sameState ? source : destination;
        const int before = lua_gettop(target);
        const int count = ScriptEngine::MoveValues(source, target, c.first, c.last);
        EXPECT_EQ(count, lua_gettop(target) - before) << c.what;
        EXPECT_EQ(Describe(target, c.sameState ? 1 : before + 1), c.copied) << c.what;
        EXPECT_EQ(lua_gettop(source), c.sourceLeft) << c.what;
    }
}

TEST_F(ScriptValuesTest, AMissingConstructorGivesNilAndABadFieldCopiesNothing)
{
    ASSERT_EQ(RunChunk(destination, "function CreatePoint() error('none') end function CreateColor() return 5 end"), "");
    PushEveryKind();
    // The destination's own globals: the point and the colour cannot be made there.
    EXPECT_EQ(ScriptEngine::CopyValues(source, destination, 0, 16), 14);
    EXPECT_EQ(Describe(destination), "nil true false 2.5 ab nil Vector2D:-1:0 nil nil nil nil light Thing nil");

    lua_settop(source, 0);
    lua_settop(destination, 0);
    ASSERT_EQ(RunChunk(source, "bad = CreatePoint() bad.X = 'not a number'"), "");
    lua_pushinteger(source, 1);
    lua_getfield(source, LUA_GLOBALSINDEX, "bad");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ScriptEngine::CopyValues(source, destination, 0, 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lua_gettop(destination), 0);
    EXPECT_EQ(lua_gettop(source), 2);
}

TEST_F(ScriptValuesTest, ValuesCrossBetweenTheSharedStateAndAScript)
{
    lua_State* global = Global();
    lua_pushstring(global, "from shared");
    lua_pushnumber(global, 7);
    EXPECT_EQ(ScriptEngine::CopyValues(global, destination, 0, 2), 2);
    EXPECT_EQ(Describe(destination), "from shared 7");
    lua_settop(global, 0);
    EXPECT_EQ(ScriptEngine::CopyValues(destination, global, 0, 1), 1);
    EXPECT_EQ(Describe(global), "7");
    lua_settop(global, 0);
}

} // namespace

/*
 * Tests how ScriptEngine carries Lua values from one lua_State to another: plain values as
 * themselves, Point2D, Vector2D and Color tables rebuilt with the destination's own constructors,
 * engine userdata as its kind allows, and functions and threads skipped. Each test pushes values
 * onto a source script's stack, calls CopyValues, MoveValues or ObjectFunction, and reads the
 * destination back through Describe, which flattens a stack to one word per value. The fixture
 * makes two scripts from the engine once the host fixture is set up. Sample counts its live
 * instances so owned copies and their release by collection can be checked, and HeldBy reads the
 * pointer a userdata holds so shared handles can be told from copies.
 */
#include "script/Script_Bindings.h"
#include "script/Script_LuaScript.h"
#include "script/Script_Ownership.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include "core/Core_Object.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <string>
#include <vector>

namespace
{

using ScriptTesting::RunChunk;

// A counted object whose script form is a pointer userdata with the Thing metatable; it is the
// kind of value that crosses as the same userdata.
class Thing : public Core::Object
{
public:
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Thing"); }
};

// Describes the values on a stack from `first` on, one word each.
std::string Describe(lua_State* state, int first = 1)
{
    // Words are joined by single spaces, so an empty stack, or first past the top, gives the empty
    // string.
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
            // lua_tostring yields a C string, so a string is cut at its first zero byte: 'ab\0cd'
            // describes as ab.
            text += lua_tostring(state, index);
            break;
        case LUA_TLIGHTUSERDATA:
            text += "light";
            break;
        case LUA_TTABLE:
        {
            // A table reads as its className, or table without one, then each of X, Y, R, G, B and
            // A that holds a number, in that order: a point with X 3 and Y 4 gives Point2D:3:4.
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
            // Named Thing only when its metatable is the one registered under Thing; both pushes
            // are popped so the top, which bounds the loop, stays put.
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
        // Both scripts are made only after the host fixture is set up; each test then reads and
        // clears their stacks directly.
        source = ScriptEngine::CreateScript()->GetLuaState();
        destination = ScriptEngine::CreateScript()->GetLuaState();
    }

    // Pushes one value of every kind onto the source stack.
    void PushEveryKind()
    {
        // Emptied first so the sixteen values pushed below sit at positions 1 to 16.
        lua_settop(source, 0);
        // RunChunk returns the error text, empty when the chunk ran. The loop below reads entries
        // 1 to 13 with rawgeti, which takes the leading nil like any other entry.
        ASSERT_EQ(RunChunk(source, "values = { n = 13, nil, true, false, 2.5, 'ab\\0cd',"
                                   " CreatePoint(), CreateVector(), CreateColor(), { 1 }, { className = 'Other' },"
                                   " print, coroutine.create(function() end), io.stdout }\n"
                                   "values[6].X = 3 values[6].Y = 4 values[7].X = -1 values[8].R = 0.5"),
                  "");
        lua_getfield(source, LUA_GLOBALSINDEX, "values");
        const int table = lua_gettop(source);
        for (int i = 1; i <= 13; ++i)
            lua_rawgeti(source, table, i);
        // Removing the table moves the 13 entries down to positions 1 to 13.
        lua_remove(source, table);
        // Positions 14 to 16: a light userdata, the fixture's Thing, and a null pointer pushed as
        // a Thing, which crosses as nil.
        lua_pushlightuserdata(source, &thing);
        thing.PushToScript(source);
        Core::PushUnfollowedPointerToScript(source, nullptr, "Thing");
    }

    lua_State* source = nullptr;
    lua_State* destination = nullptr;
    Thing thing;
};

// Positions 9, 10 and 13 (a plain table, a table of an unknown class and io.stdout) arrive as nil
// and still count; print and the coroutine at 11 and 12 leave no word, so 16 values give 14.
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
    // With a = 0, b counts back from the top: b = 2 over 1..5 copies 4 5, and a b past the count
    // copies all. With a = 1 copying starts at position 3, with a = 2 at position 4, and b = 0
    // then reaches the top.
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
        // The returned count is exactly what was pushed onto the destination, and the source keeps
        // every value.
        EXPECT_EQ(count, lua_gettop(destination)) << c.what;
        EXPECT_EQ(lua_gettop(source), c.values) << c.what;
    }
}

TEST_F(ScriptValuesTest, MoveValuesCopiesARangeAndEmptiesAnotherSource)
{
    PushEveryKind();
    // first = 1 and last = -1 take the whole stack; moving to another state empties the source.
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
    // Between two states the range stops before last and the whole source is emptied, even below
    // first; within one state last is included and nothing is removed, so copying 1..3 onto 1 2 3
    // 4 leaves seven values.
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
        // In the same state the whole stack is described, the four originals then the copies;
        // otherwise only what was pushed after before.
        EXPECT_EQ(Describe(target, c.sameState ? 1 : before + 1), c.copied) << c.what;
        EXPECT_EQ(lua_gettop(source), c.sourceLeft) << c.what;
    }
}

TEST_F(ScriptValuesTest, AMissingConstructorGivesNilAndABadFieldCopiesNothing)
{
    // The destination's CreatePoint raises and its CreateColor returns a number, so the point and
    // the colour arrive as nil yet are still counted.
    ASSERT_EQ(RunChunk(destination, "function CreatePoint() error('none') end function CreateColor() return 5 end"), "");
    PushEveryKind();
    // The destination's own globals: the point and the colour cannot be made there.
    EXPECT_EQ(ScriptEngine::CopyValues(source, destination, 0, 16), 14);
    EXPECT_EQ(Describe(destination), "nil true false 2.5 ab nil Vector2D:-1:0 nil nil nil nil light Thing nil");

    lua_settop(source, 0);
    lua_settop(destination, 0);
    // A point whose X is not a number fails the whole copy: nothing reaches the destination, not
    // even the integer before it, the count is 0 and a message goes to stderr.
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
    // The host fixture's shared state takes and gives values like any script; its stack is emptied
    // after each direction so the next copy starts from an empty stack.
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

// A value scripts get handed in the ways the engine hands them out: owned by its userdata, lent.
struct Sample
{
    // Each construction, the copy made by ScriptValueCopier included, raises live and each
    // destruction lowers it, so live is the number of Samples in existence.
    explicit Sample(int value) : mark(value) { ++live; }
    Sample(const Sample& other) : mark(other.mark) { ++live; }
    Sample& operator=(const Sample&) = delete;
    ~Sample() { --live; }

    int mark;
    static inline int live = 0;
};

// The release handed to LuaPushOwnedValue; the live count shows every owned Sample passes through
// it once its userdata is collected.
void ReleaseSample(void* value)
{
    delete static_cast<Sample*>(value);
}

// A value something else owns whose handles are followed.
class Followed final : public Core::ScriptFollowedValue
{
};

// Reads the pointer stored at the start of a userdata block; for a followed handle it reads
// nullptr once the value is destroyed.
void* HeldBy(lua_State* state, int index)
{
    return *static_cast<void**>(lua_touserdata(state, index));
}

// Every kind of engine userdata crosses as its kind allows: a followed handle as itself, an owned
// value as a new copy, anything else refused; never as a counted object it is not.
TEST_F(ScriptValuesTest, EngineUserdataCrossAsTheirKindAllows)
{
    Sample lent(3);
    Followed followed;
    // Taken after lent exists, so the final check counts only the Samples the cases push.
    const int liveBefore = Sample::live;
    struct Case
    {
        const char* what;
        std::function<void()> push;
        const char* expected; // "shared", "copy", "nil" or the refusal's words
    };
    const std::vector<Case> cases = {
        {"a counted object", [&] { thing.PushToScript(source); }, "shared"},
        {"a followed value", [&] { followed.PushHandleToScript(source, &followed, "Thing"); }, "shared"},
        {"an owned value with a copy",
         [&] { LuaPushOwnedValue(source, new Sample(5), "Thing", &ReleaseSample, ScriptValueCopier<Sample>()); },
         "copy"},
        {"an owned value without a copy",
         [&] { LuaPushOwnedValue(source, new Sample(6), "Thing", &ReleaseSample, nullptr); },
         "a Thing cannot be copied for another script (value 1)"},
        {"a value the engine lends", [&] { Core::PushUnfollowedPointerToScript(source, &lent, "Thing"); },
         "a Thing lent by the engine cannot be passed to another script (value 1)"},
        {"a handle whose value went",
         [&] {
             // gone is destroyed as the lambda returns, leaving a handle whose value went; it
             // crosses as nil and still counts 1.
             Followed gone;
             gone.PushHandleToScript(source, &gone, "Thing");
         },
         "nil"},
    };
    for (const Case& c : cases)
    {
        lua_settop(source, 0);
        lua_settop(destination, 0);
        c.push();
        ASSERT_EQ(lua_gettop(source), 1) << c.what;
        // Measured per case so a copy shows as exactly one more Sample and a refusal as none.
        const int liveBeforeCopy = Sample::live;
        testing::internal::CaptureStderr();
        const int count = ScriptEngine::CopyValues(source, destination, 0, 1);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string expected = c.expected;
        EXPECT_EQ(lua_gettop(source), 1) << c.what;
        if (expected == "shared")
        {
            // A handle of the one value, followed (the same userdata).
            ASSERT_EQ(count, 1) << c.what;
            ASSERT_EQ(lua_type(destination, 1), LUA_TUSERDATA) << c.what;
            EXPECT_EQ(HeldBy(destination, 1), HeldBy(source, 1)) << c.what;
            EXPECT_EQ(Describe(destination), "Thing") << c.what;
            EXPECT_EQ(errors, "") << c.what;
        }
        else if (expected == "copy")
        {
            ASSERT_EQ(count, 1) << c.what;
            ASSERT_EQ(lua_type(destination, 1), LUA_TUSERDATA) << c.what;
            EXPECT_NE(lua_touserdata(destination, 1), lua_touserdata(source, 1)) << c.what;
            EXPECT_NE(HeldBy(destination, 1), HeldBy(source, 1)) << c.what;
            EXPECT_EQ(static_cast<Sample*>(HeldBy(destination, 1))->mark, 5) << c.what;
            EXPECT_EQ(Sample::live, liveBeforeCopy + 1) << c.what;
            EXPECT_EQ(Describe(destination), "Thing") << c.what;
        }
        else if (expected == "nil")
        {
            EXPECT_EQ(count, 1) << c.what;
            EXPECT_EQ(Describe(destination), "nil") << c.what;
        }
        else
        {
            // A refusal copies nothing, counts 0, and names the kind and the value's position on
            // stderr.
            EXPECT_EQ(count, 0) << c.what;
            EXPECT_EQ(lua_gettop(destination), 0) << c.what;
            EXPECT_NE(errors.find(expected), std::string::npos) << c.what << ": " << errors;
            EXPECT_EQ(Sample::live, liveBeforeCopy) << c.what;
        }
    }
    lua_settop(source, 0);
    lua_settop(destination, 0);
    // Collecting through the shared state frees the owned Samples both scripts still held, the one
    // that could not be copied included, bringing live back to its start.
    lua_gc(Global(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Sample::live, liveBefore);
}

TEST_F(ScriptValuesTest, AnOwnedCopyOutlivesTheOriginalAndAFollowedValueGoesForBoth)
{
    const int liveBefore = Sample::live;
    // An owned Sample with a copier at position 1, a followed handle at position 2.
    LuaPushOwnedValue(source, new Sample(8), "Thing", &ReleaseSample, ScriptValueCopier<Sample>());
    auto* followed = new Followed();
    followed->PushHandleToScript(source, followed, "Thing");
    ASSERT_EQ(ScriptEngine::CopyValues(source, destination, 0, 2), 2);
    // The first script lets its copy go: the other's stays whole.
    lua_settop(source, 0);
    lua_gc(Global(), LUA_GCCOLLECT, 0);
    // The original is released by collection while the destination's copy remains, so one Sample
    // beyond the start is left.
    EXPECT_EQ(Sample::live, liveBefore + 1);
    EXPECT_EQ(static_cast<Sample*>(HeldBy(destination, 1))->mark, 8);
    // Back again: a new copy once more.
    ASSERT_EQ(ScriptEngine::CopyValues(destination, source, 0, 2), 2);
    EXPECT_EQ(Sample::live, liveBefore + 2);
    // The followed handle crosses as the same pointer each way, while the owned value is copied
    // again.
    EXPECT_EQ(HeldBy(source, 2), HeldBy(destination, 2));
    // The followed value goes: every script's handle reads as gone.
    delete followed;
    // Deleting the followed value clears the pointer in every handle to it, in both scripts.
    EXPECT_EQ(HeldBy(destination, 2), nullptr);
    EXPECT_EQ(HeldBy(source, 2), nullptr);
    lua_settop(source, 0);
    lua_settop(destination, 0);
    lua_gc(Global(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Sample::live, liveBefore);
}

// lua_register takes a plain C function, so the script ObjectFunction calls into is reached
// through this global, set before any call and cleared at the test's end.
LuaScript* g_called = nullptr;
int CallOtherScript(lua_State* state)
{
    return LuaObjectFunction(state, g_called);
}

// ObjectFunction refuses a value that cannot cross as an error of the calling script, in both
// directions; the function is not called with a value missing.
TEST_F(ScriptValuesTest, ObjectFunctionRaisesARefusalInTheCallingScript)
{
    LuaScript* called = ScriptEngine::CreateScript();
    g_called = called;
    lua_register(Global(), "ObjectFunction", &CallOtherScript);
    lua_State* other = called->GetLuaState();
    ASSERT_EQ(RunChunk(other, "calls = 0 function Keep(v) calls = calls + 1 kept = v end "
                              "function Give() return lentHere end"),
              "");
    Sample lent(4);
    Core::PushUnfollowedPointerToScript(source, &lent, "Thing");
    lua_setfield(source, LUA_GLOBALSINDEX, "lent");
    Core::PushUnfollowedPointerToScript(other, &lent, "Thing");
    lua_setfield(other, LUA_GLOBALSINDEX, "lentHere");
    thing.PushToScript(source);
    lua_setfield(source, LUA_GLOBALSINDEX, "counted");

    // Values are numbered from the first after the name and the number, so lent, the fourth
    // argument, is value 2; the refusal comes back as the source script's error text from
    // RunChunk.
    const std::string refused = RunChunk(source, "ObjectFunction('Keep', 0, 1, lent)");
    EXPECT_NE(refused.find("ObjectFunction('Keep'): a Thing lent by the engine cannot be passed to another script "
                           "(value 2)"),
              std::string::npos)
        << refused;
    // Keep never ran: the call is refused before it is made, not made with the value missing.
    EXPECT_EQ(ScriptTesting::Evaluate(other, "calls"), "0");
    // A lent value among the results is refused the same way, on its way back into the calling
    // script.
    const std::string results = RunChunk(source, "ObjectFunction('Give', 1)");
    EXPECT_NE(results.find("ObjectFunction('Give') results: a Thing lent by the engine"), std::string::npos)
        << results;
    // What may cross still does, as the same userdata.
    EXPECT_EQ(RunChunk(source, "ObjectFunction('Keep', 0, counted)"), "");
    EXPECT_EQ(ScriptTesting::Evaluate(other, "calls"), "1");
    lua_getfield(source, LUA_GLOBALSINDEX, "counted");
    lua_getfield(other, LUA_GLOBALSINDEX, "kept");
    ASSERT_EQ(lua_type(other, -1), LUA_TUSERDATA);
    // kept in the other script holds the same Thing pointer as counted here.
    EXPECT_EQ(HeldBy(source, -1), HeldBy(other, -1));
    lua_settop(source, 0);
    lua_settop(other, 0);
    // Calls between scripts leave nothing on the shared state's stack.
    EXPECT_EQ(lua_gettop(Global()), 0);
    g_called = nullptr;
}

} // namespace

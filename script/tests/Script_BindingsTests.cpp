#include "script/Script_Bindings.h"
#include "script/Script_LuaScript.h"
#include "script/Script_Ownership.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ScriptTesting::Evaluate;
using ScriptTesting::RunChunk;

// A small class tree: "Probe" objects also answer to "ProbeBase".
class ProbeBase : public Core::Object
{
public:
    ProbeBase() = default;
    explicit ProbeBase(lua_State*) { made = true; }
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "ProbeBase"); }

    int GetValue(lua_State* state)
    {
        lua_pushnumber(state, value);
        return 1;
    }

    double value = 7;
    bool made = false;
};

class Probe : public ProbeBase
{
public:
    Probe() = default;
    explicit Probe(lua_State* state) : ProbeBase(state) {}
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Probe"); }

    // Argument count, then every argument's type name.
    int Echo(lua_State* state)
    {
        const int count = lua_gettop(state);
        lua_pushinteger(state, count);
        for (int i = 1; i <= count; ++i)
            lua_pushstring(state, luaL_typename(state, i));
        return count + 1;
    }

    int SetValue(lua_State* state)
    {
        if (lua_gettop(state) < 1)
            return 0;
        value = luaL_checknumber(state, 1);
        return 0;
    }

    // Takes a "ProbeBase" argument, the usual way of the bindings.
    int Adopt(lua_State* state)
    {
        if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
            return 0;
        other = LuaToObject<ProbeBase>(state, 1, "ProbeBase");
        lua_pushboolean(state, 1);
        return 1;
    }

    int GetOther(lua_State* state) { return LuaPushObject(state, other); }

    ProbeBase* other = nullptr;
};

const ScriptMethod ProbeBaseMethods[] = {SCRIPT_METHOD(ProbeBase, GetValue), SCRIPT_METHODS_END};
const ScriptClass ProbeBaseClass{"ProbeBase", ProbeBaseMethods, nullptr, nullptr, &ScriptConstruct<ProbeBase>};

const ScriptMethod ProbeMethods[] = {SCRIPT_METHOD(Probe, Echo),   SCRIPT_METHOD(Probe, SetValue),
                                     SCRIPT_METHOD(Probe, Adopt),  SCRIPT_METHOD(Probe, GetOther),
                                     SCRIPT_METHOD_AS(ProbeBase, "Value", GetValue), SCRIPT_METHODS_END};
const char* const ProbeAnswersTo[] = {"ProbeBase", nullptr};
const ScriptClass ProbeClass{"Probe", ProbeMethods, nullptr, ProbeAnswersTo, &ScriptConstruct<Probe>};

// How an object went, seen from outside it (its memory goes back to the pool).
struct Watch
{
    std::atomic<bool> destroyed{false};
    std::thread::id destroyedOn; // written before `destroyed`
};

// Lets a thread of its own drop the last count of `dropped` during the call (the call waits for
// it), then answers what it reads: its own value, that of its first argument (read before the
// drop), that of its second (read after it), -1 for one not given, and whether `dropped` is still
// whole at the end of the call.
class Dropper : public ProbeBase
{
public:
    ~Dropper() override
    {
        value = -1;
        if (watch)
        {
            watch->destroyedOn = std::this_thread::get_id();
            watch->destroyed.store(true);
        }
    }
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Dropper"); }

    int Drop(lua_State* state)
    {
        const int count = lua_gettop(state);
        ProbeBase* before = count >= 1 && LuaIsObject(state, 1, "ProbeBase") ? LuaToObject<ProbeBase>(state, 1, "ProbeBase") : nullptr;
        std::thread([object = dropped] { object->Release(); }).join();
        ProbeBase* after = count >= 2 ? LuaToObject<ProbeBase>(state, 2, "ProbeBase") : nullptr;
        lua_pushnumber(state, value);
        lua_pushnumber(state, before ? before->value : -1);
        lua_pushnumber(state, after ? after->value : -1);
        lua_pushboolean(state, !droppedWatch->destroyed.load());
        return 4;
    }

    // Keeps a counted handle to its argument, as a holder does; without one lets go of it.
    int Keep(lua_State* state)
    {
        kept = lua_gettop(state) >= 1 ? LuaToObject<ProbeBase>(state, 1, "ProbeBase") : nullptr;
        return 0;
    }

    Core::Object* dropped = nullptr;
    Watch* droppedWatch = nullptr;
    Watch* watch = nullptr;
    Core::ObjectHandle<ProbeBase> kept;
};

const ScriptMethod DropperMethods[] = {SCRIPT_METHOD(Dropper, Drop), SCRIPT_METHOD(Dropper, Keep),
                                       SCRIPT_METHOD_AS(ProbeBase, "Value", GetValue),
                                       SCRIPT_METHODS_END};
const char* const DropperAnswersTo[] = {"ProbeBase", nullptr};
const ScriptClass DropperClass{"Dropper", DropperMethods, nullptr, DropperAnswersTo};

// A value handed to scripts as a copy its userdata owns; Collect runs a full collection during the
// call, then reads the value.
struct OwnedCopy
{
    OwnedCopy() { ++live; }
    OwnedCopy(const OwnedCopy& other) : value(other.value) { ++live; }
    OwnedCopy& operator=(const OwnedCopy&) = delete;
    ~OwnedCopy()
    {
        value = -1;
        --live;
    }
    int Collect(lua_State* state)
    {
        lua_gc(state, LUA_GCCOLLECT, 0);
        lua_pushnumber(state, value);
        return 1;
    }
    double value = 42;
    static inline int live = 0;
};

int CountLiveOwnedCopies(lua_State* state)
{
    lua_pushinteger(state, OwnedCopy::live);
    return 1;
}

const ScriptMethod OwnedCopyMethods[] = {SCRIPT_METHOD(OwnedCopy, Collect), SCRIPT_METHODS_END};
const ScriptClass OwnedCopyClass{"OwnedCopy", OwnedCopyMethods, nullptr};

int MakeOwnedCopy(lua_State* state)
{
    return LuaPushOwnedCopy(state, OwnedCopy(), "OwnedCopy");
}

// A record read and written field by field.
struct Record
{
    float number = 1.5f;
    std::uint8_t byte = 3;
    Core::String text = "abc";
    bool flag = false;
    std::int32_t integer = -4;
    Core::Object* object = nullptr;
};

const ScriptMethod RecordMethods[] = {SCRIPT_METHODS_END};
const ScriptProperty RecordProperties[] = {
    {"number", &LuaPropertySetFloat, &LuaPropertyGetFloat, offsetof(Record, number)},
    {"byte", &LuaPropertySetByte, &LuaPropertyGetByte, offsetof(Record, byte)},
    {"text", &LuaPropertySetString, &LuaPropertyGetString, offsetof(Record, text)},
    {"flag", &LuaPropertySetBool, &LuaPropertyGetBool, offsetof(Record, flag)},
    {"integer", &LuaPropertySetInt, &LuaPropertyGetInt, offsetof(Record, integer)},
    {"object", &LuaPropertySetObject, &LuaPropertyGetObject, offsetof(Record, object)},
    {nullptr, nullptr, nullptr, 0}};
const ScriptClass RecordClass{"Record", RecordMethods, RecordProperties};

class ScriptBindingsTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        RegisterScriptClasses({&ProbeBaseClass, &ProbeClass, &RecordClass, &DropperClass, &OwnedCopyClass});
        DeclareScriptObjectClasses({"ProbeBase"});
        ScriptTesting::ScriptHostTest::SetUp();
        lua_register(Global(), "LuaToInteger", &LuaToInteger);
        SetSharedGlobalObject("probe", &probe);
        SetSharedGlobalObject("base", &base);
        Core::PushUnfollowedPointerToScript(Global(), &record, "Record"); // the fixture owns it
        lua_setglobal(Global(), "record");
        lua_pushlightuserdata(Global(), &probe);
        lua_setglobal(Global(), "light");
        Core::PushUnfollowedPointerToScript(Global(), nullptr, "Probe");
        lua_setglobal(Global(), "null");
    }

    void TearDown() override
    {
        ScriptTesting::ScriptHostTest::TearDown();
        FreeScriptMadeObjects();
    }

    std::string Run(const std::string& code) { return RunChunk(Global(), code); }
    std::string Eval(const std::string& expression) { return Evaluate(Global(), expression); }

    Probe probe;
    ProbeBase base;
    Record record;
};

TEST_F(ScriptBindingsTest, MethodsGetTheirArgumentsFromPositionOne)
{
    EXPECT_EQ(Run("results = { probe:Echo(1, 'two', nil, {}) }"), "");
    EXPECT_EQ(Eval("table.concat(results, ' ', 1, 4)"), "4 number string nil");
    EXPECT_EQ(Eval("results[5]"), "table");
    EXPECT_EQ(Eval("select('#', probe:Echo())"), "1");
    EXPECT_EQ(Run("probe:SetValue(2.5)"), "");
    EXPECT_EQ(probe.value, 2.5);
    EXPECT_EQ(Eval("probe:Value()"), "2.5");
    EXPECT_EQ(Eval("select('#', probe:SetValue())"), "0"); // too few arguments: nothing
    EXPECT_EQ(probe.value, 2.5);
    EXPECT_NE(Run("probe:SetValue('x')").find("number expected"), std::string::npos);
    // The tables are the dispatch: a name outside them is nil.
    EXPECT_EQ(Eval("probe.Missing"), "nil");
    EXPECT_EQ(Eval("base.Echo"), "nil");
    EXPECT_EQ(lua_gettop(Global()), 0);
}

TEST_F(ScriptBindingsTest, TheObjectOfAMethodIsChecked)
{
    struct Case
    {
        const char* call;
        const char* error; // "" when the call works
    };
    const Case cases[] = {
        {"probe.Echo(probe)", ""},
        {"probe.Echo(base)", "Probe expected"},
        {"probe.Echo(light)", "Probe expected, got userdata"},
        {"probe.Echo(null)", "object no longer exists"}, // its object went
        {"probe.Echo(5)", "Probe expected, got number"},
        {"probe.Echo(io.stdout)", "Probe expected"},
        {"probe.Echo()", "Probe expected, got no value"},
        {"base.GetValue(probe)", ""}, // a Probe answers to ProbeBase
        {"record.number", ""},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(std::string("local _ = ") + c.call);
        if (std::string(c.error).empty())
            EXPECT_EQ(error, "") << c.call;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
}

TEST_F(ScriptBindingsTest, ObjectArgumentsAnswerToTheExpectedClass)
{
    struct Case
    {
        const char* argument;
        const char* result; // "error: <part of the message>" for a Lua argument error
        ProbeBase* taken;
    };
    const Case cases[] = {
        {"base", "true", &base},     {"probe", "true", &probe}, // a Probe also answers to ProbeBase
        {"record", "error: ProbeBase expected", nullptr}, {"light", "error: ProbeBase expected", nullptr},
        {"null", "error: object no longer exists", nullptr},  {"io.stdout", "error: ProbeBase expected", nullptr},
        {"5", "nil", nullptr}, // not a userdata: the method does nothing
        {"'text'", "nil", nullptr},
    };
    for (const Case& c : cases)
    {
        probe.other = nullptr;
        const std::string result = Eval(std::string("(probe:Adopt(") + c.argument + "))");
        const std::string expected = c.result;
        if (expected.rfind("error: ", 0) == 0)
            EXPECT_NE(result.find(expected.substr(7)), std::string::npos) << c.argument << ": " << result;
        else
            EXPECT_EQ(result, c.result) << c.argument;
        EXPECT_EQ(probe.other, c.taken) << c.argument;
    }
    probe.other = &probe;
    EXPECT_EQ(Run("local other = probe:GetOther() assert(other == nil or other:Value() == probe:Value())"), "");
    probe.other = nullptr;
    EXPECT_EQ(Eval("probe:GetOther()"), "nil"); // never a userdata holding null
}

TEST_F(ScriptBindingsTest, PropertiesReadAndWriteTheirFields)
{
    struct Case
    {
        const char* assignment;
        const char* read;
        const char* expected;
    };
    const Case cases[] = {
        {"record.number = 2.25", "record.number", "2.25"},
        {"record.byte = 300.7", "record.byte", "44"},
        {"record.byte = -1", "record.byte", "255"},
        {"record.byte = 0/0", "record.byte", "0"},
        {"record.byte = 1e300", "record.byte", "255"},
        {"record.text = 'a\\0b'", "#record.text", "3"},
        {"record.flag = 1", "record.flag", "true"},
        {"record.flag = nil", "record.flag", "false"},
        {"record.integer = -7.9", "record.integer", "-7"},
        {"record.integer = 2^32 + 5", "record.integer", "5"},
        {"record.integer = -1e300", "record.integer", "0"},
        {"record.integer = 0/0", "record.integer", "0"},
        {"record.object = probe", "record.object:Value()", "7"},
        {"record.object = nil", "record.object", "nil"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.assignment), "") << c.assignment;
        EXPECT_EQ(Eval(c.read), c.expected) << c.assignment;
    }
    EXPECT_EQ(record.byte, 255);
    EXPECT_EQ(record.text, Core::String("a\0b", 3));
    EXPECT_NE(Run("record.number = 'x'").find("number expected"), std::string::npos);
    EXPECT_NE(Run("record.object = light").find("object expected"), std::string::npos);
    // A record is no counted object: it is never kept as one.
    EXPECT_EQ(Run("record.object = probe"), "");
    EXPECT_NE(Run("record.object = record").find("engine object expected"), std::string::npos);
    EXPECT_EQ(record.object, &probe);
    EXPECT_EQ(Run("record.object = nil"), "");
    EXPECT_NE(Run("record.missing = 1").find("no property missing"), std::string::npos);
    EXPECT_EQ(Eval("record.missing"), "nil");
    EXPECT_EQ(lua_gettop(Global()), 0);
}

TEST_F(ScriptBindingsTest, NumbersBecomeIntegersForEveryNumber)
{
    struct Case
    {
        double number;
        std::int64_t integer;
        std::int32_t int32;
        std::uint8_t byte;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {2.7, 2, 2, 2},          {-2.7, -2, -2, 254},           {300.7, 300, 300, 44},
        {nan, 0, 0, 0},          {infinity, top, -1, 255},      {-infinity, bottom, 0, 0},
        {1e300, top, -1, 255},   {-9.3e18, bottom, 0, 0},       {4294967301.0, 4294967301, 5, 5},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LuaNumberToInt64(c.number), c.integer) << c.number;
        EXPECT_EQ(LuaNumberToInt32(c.number), c.int32) << c.number;
        EXPECT_EQ(LuaNumberToByte(c.number), c.byte) << c.number;
    }
    EXPECT_EQ(Eval("LuaToInteger(-2.7)"), "-2");
    EXPECT_EQ(Eval("LuaToInteger(0/0)"), "0");
    EXPECT_EQ(Eval("select('#', LuaToInteger(5))"), "1");
    EXPECT_NE(Eval("LuaToInteger('x')").find("number expected"), std::string::npos);
}

// Runs a conversion inside a protected call, as bindings do.
std::string Convert(lua_State* state, lua_CFunction function, const char* argument)
{
    lua_pushcfunction(state, function);
    lua_setglobal(state, "Convert");
    return Evaluate(state, std::string("Convert(") + argument + ")");
}

int PushText(lua_State* state, std::initializer_list<float> values)
{
    std::string text;
    for (float value : values)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%s%.6f", text.empty() ? "" : ",", value);
        text += buffer;
    }
    lua_pushstring(state, text.c_str());
    return 1;
}

int ReadPoint(lua_State* state)
{
    const int top = lua_gettop(state);
    const Math::Vector2D point = LuaReadPoint2D(state, 1);
    if (lua_gettop(state) != top)
        return luaL_error(state, "stack moved");
    return PushText(state, {point.x, point.y});
}

int ReadColor(lua_State* state)
{
    const int top = lua_gettop(state);
    const Color color = LuaReadColor(state, 1);
    if (lua_gettop(state) != top)
        return luaL_error(state, "stack moved");
    return PushText(state, {color.r, color.g, color.b, color.a});
}

int PushValues(lua_State* state)
{
    lua_pushnumber(state, 99);
    const int point = LuaPushPoint2D(state, 1.5f, -2.0f);
    const int vector = LuaPushVector2D(state, Math::Vector2D(3.0f, 4.0f));
    const int color = LuaPushColor(state, Color(0.25f, 0.5f, 0.75f, 1.0f));
    const int second = LuaPushPoint2D(state, Math::Vector2D(5.0f, 6.0f));
    if (point != 2 || vector != 3 || color != 4 || second != 5 || lua_gettop(state) != 5)
        return luaL_error(state, "positions %d %d %d %d", point, vector, color, second);
    return 4;
}

TEST_F(ScriptBindingsTest, ValuesConvertBetweenTablesAndEngineValues)
{
    lua_State* state = Global();
    EXPECT_EQ(Convert(state, &ReadPoint, "{ X = 1.5, Y = -2 }"), "1.500000,-2.000000");
    EXPECT_EQ(Convert(state, &ReadPoint, "nil"), "0.000000,0.000000");
    EXPECT_EQ(Convert(state, &ReadPoint, "5"), "0.000000,0.000000");
    EXPECT_NE(Convert(state, &ReadPoint, "{ X = 'a', Y = 1 }").find("number expected"), std::string::npos);
    EXPECT_EQ(Convert(state, &ReadColor, "{ R = 0.5, G = 0.25, B = 1, A = 0 }"), "0.500000,0.250000,1.000000,0.000000");
    EXPECT_EQ(Convert(state, &ReadColor, "7"), "0.000000,0.000000,0.000000,1.000000");

    lua_pushcfunction(state, &PushValues);
    lua_setglobal(state, "PushValues");
    EXPECT_EQ(Run("local p, v, c, q = PushValues()\n"
                  "assert(p.className == 'Point2D' and p.X == 1.5 and p.Y == -2)\n"
                  "assert(v.className == 'Vector2D' and v.X == 3 and v.Y == 4)\n"
                  "assert(c.className == 'Color' and c.R == 0.25 and c.G == 0.5 and c.B == 0.75 and c.A == 1)\n"
                  "assert(q.X == 5 and q.Y == 6)"),
              "");
    // Without a working constructor the calling script gets an error.
    LuaScript* script = LoadScript("noctor.lua", "function CreatePoint() error('gone') end\n"
                                                 "function CreateVector() return 1 end");
    EXPECT_NE(RunChunk(script->GetLuaState(), "PushValues()").find("CreatePoint failed"), std::string::npos);
    EXPECT_EQ(Run("CreatePoint = nil"), "");
    EXPECT_NE(Run("PushValues()").find("CreatePoint failed"), std::string::npos);
    EXPECT_EQ(lua_gettop(state), 0);
}

// The binding behind ObjectFunction on the probe: the script is set by the test.
LuaScript* g_probeScript = nullptr;
int ProbeObjectFunction(lua_State* state)
{
    return LuaObjectFunction(state, g_probeScript);
}

TEST_F(ScriptBindingsTest, ObjectFunctionCallsTheObjectsOwnScript)
{
    lua_register(Global(), "ObjectFunction", &ProbeObjectFunction);
    LuaScript* own = LoadScript("own.lua", "function Sum(a, b) return a + b end\n"
                                           "function Touch() touched = (touched or 0) + 1 end\n"
                                           "function Many() return 1, 2, 3 end\n"
                                           "function Fail() error('inside') end\n"
                                           "Script.WaitFrame(5)\n");
    g_probeScript = own;
    struct Case
    {
        const char* call;
        const char* results;
    };
    const Case cases[] = {
        {"ObjectFunction('Sum', 1, 2, 3)", "5"},
        {"ObjectFunction('Touch')", ""},
        {"ObjectFunction('Many', 2)", "1 2"},
        {"ObjectFunction('Many', 5)", "1 2 3 nil nil"},
        {"ObjectFunction('Touch', -3)", ""},
        {"ObjectFunction('Sum', 0, 1, 2)", ""},
        {"ObjectFunction('Fail', 1)", ""},
        {"ObjectFunction('Missing', 1)", ""},
        {"ObjectFunction('Sum', 1, { className = 'Point2D', X = 1, Y = 2 }, 3)", ""},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(std::string("results = { n = select('#', ") + c.call + "), " + c.call + " }"), "") << c.call;
        EXPECT_EQ(Eval("table.concat((function() local t = {} for i = 1, results.n do t[i] = tostring(results[i]) end return t end)(), ' ')"),
                  c.results)
            << c.call;
        EXPECT_EQ(lua_gettop(own->GetLuaState()), 0) << c.call;
        EXPECT_EQ(lua_gettop(Global()), 0) << c.call;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("inside"), std::string::npos) << errors;
    // Called while the script waits, and the wait goes on.
    EXPECT_EQ(Evaluate(own->GetLuaState(), "touched"), "4");
    EXPECT_EQ(own->GetState(), LuaScript::WaitingForFrames);

    // A script calling a function of its own object.
    LuaScript* self = LoadScript("self.lua", "function Sum(a, b) return a + b end");
    g_probeScript = self;
    EXPECT_EQ(RunChunk(self->GetLuaState(), "n = select('#', ObjectFunction('Sum', 2, 20, 22)) r = ObjectFunction('Sum', 1, 20, 22)"), "");
    EXPECT_EQ(Evaluate(self->GetLuaState(), "n .. ' ' .. r"), "2 42");
    EXPECT_EQ(lua_gettop(self->GetLuaState()), 0);

    g_probeScript = nullptr;
    EXPECT_EQ(Eval("select('#', ObjectFunction('Sum', 1, 2, 3))"), "0");
}

TEST_F(ScriptBindingsTest, ScriptConstructorsAreSharedGlobalsAndTheirObjectsAreFollowed)
{
    const int before = Core::Object::GetLiveObjectCount();
    EXPECT_EQ(Run("made = Probe() madeBase = ProbeBase() madeBase2 = ProbeBase()"), "");
    EXPECT_EQ(GetScriptMadeObjectCount(), 3);
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), before + 3);
    EXPECT_EQ(Eval("made:Value()"), "7");
    lua_getglobal(Global(), "made");
    auto* made = static_cast<Probe*>(LuaCheckObject(Global(), -1, "Probe"));
    lua_pop(Global(), 1);
    EXPECT_TRUE(made->made);
    // An owner takes an object once.
    EXPECT_TRUE(TakeScriptMadeObject(made));
    EXPECT_FALSE(TakeScriptMadeObject(made));
    EXPECT_FALSE(TakeScriptMadeObject(&probe));
    // One held by a handle is left to its holder.
    lua_getglobal(Global(), "madeBase2");
    auto* held = static_cast<ProbeBase*>(LuaCheckObject(Global(), -1, "ProbeBase"));
    lua_pop(Global(), 1);
    held->AddReference();
    FreeScriptMadeObjects();
    EXPECT_EQ(GetScriptMadeObjectCount(), 0);
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), before + 2);
    // Userdata of a freed object hold null: using one is an argument error, not a crash.
    EXPECT_NE(Run("madeBase:GetValue()").find("object no longer exists"), std::string::npos);
    EXPECT_EQ(Eval("made:Value()"), "7");
    EXPECT_EQ(Eval("madeBase2:GetValue()"), "7");
    delete made;
    held->Release();
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), before);
}


TEST_F(ScriptBindingsTest, UserdataOfAnObjectThatWentReadAsGone)
{
    auto* kept = new Probe();
    kept->value = 3;
    ASSERT_TRUE(SetSharedGlobalObject("kept", kept));
    ASSERT_TRUE(SetSharedGlobalObject("again", kept));
    EXPECT_EQ(Run("copy = kept"), "");
    EXPECT_EQ(Eval("kept:Value() + again:Value()"), "6");
    EXPECT_TRUE(kept->IsFollowedByScripts());
    delete kept;
    // The pool hands the memory to the next object of the size.
    auto* next = new Probe();
    next->value = 9;

    struct Case
    {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"return kept:Value()", "object no longer exists"},
        {"return again:Echo()", "object no longer exists"},
        {"kept:SetValue(1)", "object no longer exists"},
        {"return copy.Value(copy)", "object no longer exists"},
        {"probe:Adopt(kept)", "object no longer exists"},
        {"record.object = kept", "object no longer exists"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << c.code << ": " << Run(c.code);
    EXPECT_EQ(Eval("type(kept)"), "userdata");
    EXPECT_EQ(next->value, 9);
    EXPECT_EQ(probe.other, nullptr);
    // Pushed again, a live object at the same place answers as ever.
    ASSERT_TRUE(SetSharedGlobalObject("kept", next));
    EXPECT_EQ(Eval("kept:Value()"), "9");
    delete next;
    EXPECT_NE(Run("return kept:Value()").find("object no longer exists"), std::string::npos);
}

TEST_F(ScriptBindingsTest, OnlyTheHostsStateFollowsObjects)
{
    // A state of its own (a test's, a tool's) is not the host's: nothing there is cleared.
    lua_State* other = luaL_newstate();
    Probe elsewhere;
    elsewhere.PushToScript(other);
    EXPECT_FALSE(elsewhere.IsFollowedByScripts());
    Probe unpushed;
    EXPECT_FALSE(unpushed.IsFollowedByScripts());
    lua_close(other);
}

TEST_F(ScriptBindingsTest, ClassesRegisteredLaterGetTheirConstructorAtOnce)
{
    static const ScriptMethod methods[] = {SCRIPT_METHODS_END};
    static const ScriptClass late{"LateProbe", methods, nullptr, nullptr, &ScriptConstruct<ProbeBase>};
    // Registration is for the process: a repeated run finds the class there from the start.
    EXPECT_EQ(Eval("type(LateProbe)"), FindScriptClass("LateProbe") ? "function" : "nil");
    RegisterScriptClasses({&late, &late, nullptr});
    EXPECT_EQ(Eval("type(LateProbe)"), "function");
    EXPECT_EQ(FindScriptClass("LateProbe"), &late);
    EXPECT_EQ(CountScriptMethods(ProbeClass), 5);
    EXPECT_TRUE(ScriptClassAnswersTo("Probe", "ProbeBase"));
    EXPECT_FALSE(ScriptClassAnswersTo("ProbeBase", "Probe"));
    FreeScriptMadeObjects();
}

// The last release of an object may happen on another thread (sound, network): its handles are
// cleared on the host's thread only, at the next safe point, never from the releasing thread.
TEST_F(ScriptBindingsTest, AReleaseOnAnotherThreadClearsItsHandlesOnTheHostsThread)
{
    auto* kept = new Probe();
    kept->value = 5;
    kept->AddReference();
    ASSERT_TRUE(SetSharedGlobalObject("kept", kept));
    lua_getglobal(Global(), "kept");
    auto* const* slot = static_cast<void* const*>(lua_touserdata(Global(), -1));
    lua_pop(Global(), 1);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(*slot, kept);

    std::thread releaser([kept] { kept->Release(); });
    releaser.join();
    // The releasing thread left the Lua state alone: the key waits for the host.
    EXPECT_EQ(GetPendingHandleForgetCount(), 1);
    EXPECT_NE(*slot, nullptr);
    EXPECT_NE(Run("return kept:Value()").find("object no longer exists"), std::string::npos);
    EXPECT_EQ(GetPendingHandleForgetCount(), 0);
    EXPECT_EQ(*slot, nullptr);
}

// Many releases on another thread while the host runs scripts (ThreadSanitizer watches the Lua
// state): every handle ends up gone, and the live objects pushed meanwhile keep theirs.
TEST_F(ScriptBindingsTest, ReleasesOnAnotherThreadWhileScriptsRunLeaveOnlyTheirOwnHandlesGone)
{
    constexpr int kCount = 64;
    std::vector<Probe*> released;
    for (int i = 0; i < kCount; ++i)
    {
        auto* probe = new Probe();
        probe->value = i;
        probe->AddReference();
        released.push_back(probe);
        ASSERT_TRUE(SetSharedGlobalObject("gone", probe));
        EXPECT_EQ(Run("held = held or {} held[#held + 1] = gone"), "");
    }
    // The two sides overlap by construction: the releases start after the host's first round, and
    // the second half waits for a round that began after the first half.
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread releaser([&released, &done, &rounds] {
        const auto waitForRoundAfter = [&rounds](int seen) {
            while (rounds.load() <= seen)
                std::this_thread::yield();
        };
        waitForRoundAfter(0);
        for (std::size_t i = 0; i < released.size(); ++i)
        {
            if (i == released.size() / 2)
                waitForRoundAfter(rounds.load() + 1);
            released[i]->Release();
        }
        done.store(true);
    });
    // The host keeps calling scripts and pushing new objects (which may take the freed memory).
    std::vector<Core::ObjectHandle<Probe>> live;
    do
    {
        live.emplace_back(new Probe());
        live.back()->value = 1000;
        EXPECT_TRUE(SetSharedGlobalObject("fresh", live.back().Get()));
        EXPECT_EQ(Eval("fresh:Value()"), "1000");
        if (live.size() > 256)
            live.erase(live.begin());
        rounds.fetch_add(1);
    } while (!done.load());
    releaser.join();
    EXPECT_EQ(Eval("fresh:Value()"), "1000");
    EXPECT_EQ(Run("for i = 1, #held do local ok, message = pcall(function() return held[i]:Value() end) "
                  "if ok or not message:find('object no longer exists') then error('handle ' .. i .. ' answered') end "
                  "end"),
              "");
    EXPECT_EQ(GetPendingHandleForgetCount(), 0);
    EXPECT_EQ(Run("held = nil gone = nil fresh = nil"), "");
}

// A thread that drops the last count of an object a script method call is using (the object of
// the call, an argument read before the drop or after it) leaves it whole until the call ends; the
// host lets it go afterwards, on its own thread, and its handles then read as gone.
TEST_F(ScriptBindingsTest, AnObjectAMethodCallUsesOutlivesAReleaseOnAnotherThreadUntilTheCallEnds)
{
    struct Case
    {
        const char* call;
        bool dropsItself; // the object of the call is the one dropped
        const char* results;
    };
    const Case cases[] = {
        {"return gone:Drop()", true, "42, -1, -1, true"},
        {"return keeper:Drop(gone)", false, "7, 42, -1, true"},
        {"return keeper:Drop(nil, gone)", false, "7, -1, 42, true"},
        {"return keeper:Drop(gone, gone)", false, "7, 42, 42, true"},
    };
    Dropper keeper;
    keeper.AddReference(); // the fixture's, never released
    for (const Case& c : cases)
    {
        Watch watch;
        auto* gone = new Dropper();
        gone->value = 42;
        gone->watch = &watch;
        gone->AddReference(); // the count the other thread drops
        Dropper& caller = c.dropsItself ? *gone : keeper;
        caller.dropped = gone;
        caller.droppedWatch = &watch;
        ASSERT_TRUE(SetSharedGlobalObject("gone", gone));
        ASSERT_TRUE(SetSharedGlobalObject("keeper", &keeper));
        EXPECT_EQ(ResultsShared(c.call), c.results) << c.call;
        ASSERT_TRUE(watch.destroyed.load()) << c.call;
        EXPECT_EQ(watch.destroyedOn, std::this_thread::get_id()) << c.call;
        EXPECT_NE(Run("return gone:Value()").find("object no longer exists"), std::string::npos) << c.call;
        EXPECT_EQ(GetPendingHandleForgetCount(), 0) << c.call;
    }
    EXPECT_EQ(Run("gone = nil keeper = nil"), "");
}

// Free-running, through the host: another thread drops the last count of a followed object while
// a binding takes a handle to it from its userdata and lets it go again. The object ends once, on
// the host's thread, after the last handle to it went.
TEST_F(ScriptBindingsTest, ABindingKeepingAnObjectAnotherThreadDropsNeverRevivesItPastItsEnd)
{
    constexpr int kRounds = 20000;
    std::atomic<ProbeBase*> toDrop{nullptr};
    std::atomic<int> dropped{0};
    lua_pushlightuserdata(Global(), &dropped);
    lua_pushcclosure(
        Global(),
        [](lua_State* state) {
            const auto* count = static_cast<std::atomic<int>*>(lua_touserdata(state, lua_upvalueindex(1)));
            std::this_thread::yield(); // on one core the other thread runs only then
            lua_pushinteger(state, count->load(std::memory_order_acquire));
            return 1;
        },
        1);
    lua_setglobal(Global(), "Dropped");
    Dropper keeper;
    keeper.AddReference(); // the fixture's, never released
    ASSERT_TRUE(SetSharedGlobalObject("keeper", &keeper));
    ASSERT_EQ(Run("function Churn(round) "
                  "repeat if pcall(keeper.Keep, keeper, gone) then keeper:Keep() end until Dropped() > round "
                  "keeper:Keep() end"),
              "");
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            ProbeBase* object = nullptr;
            while (!(object = toDrop.exchange(nullptr, std::memory_order_acquire)))
                std::this_thread::yield();
            object->Release();
            dropped.store(round + 1, std::memory_order_release);
        }
    });
    for (int round = 0; round < kRounds; ++round)
    {
        Watch watch;
        auto* gone = new Dropper();
        gone->watch = &watch;
        gone->AddReference(); // the other thread's, its only count
        ASSERT_TRUE(SetSharedGlobalObject("gone", gone));
        toDrop.store(gone, std::memory_order_release);
        // The last call lets go of what was handed over when it starts.
        ASSERT_EQ(Run("Churn(" + std::to_string(round) + ")"), "") << "round " << round;
        ASSERT_TRUE(watch.destroyed.load()) << "round " << round;
        ASSERT_EQ(watch.destroyedOn, std::this_thread::get_id()) << "round " << round;
    }
    other.join();
    EXPECT_NE(Run("return gone:Value()").find("object no longer exists"), std::string::npos);
    EXPECT_EQ(GetPendingHandleForgetCount(), 0);
    EXPECT_EQ(Run("gone = nil keeper = nil Churn = nil Dropped = nil"), "");
}

// Within an engine call into Lua (a frame's script update, a callback) the object outlives the
// whole call, as the engine's own frames below it may still use it; the next engine call lets it
// go, on the host's thread, before any script runs.
TEST_F(ScriptBindingsTest, AReleaseDuringAnEngineCallIsLetGoWhenTheNextEngineCallStarts)
{
    Watch watch;
    auto* gone = new Dropper();
    gone->value = 42;
    gone->watch = &watch;
    gone->AddReference(); // the count the other thread drops
    gone->dropped = gone;
    gone->droppedWatch = &watch;
    ASSERT_TRUE(SetSharedGlobalObject("gone", gone));
    LuaScript* script =
        LoadScript("drop.lua", "function Drop() local a, b, c, d = gone:Drop() "
                               "seen = table.concat({tostring(a), tostring(b), tostring(c), tostring(d)}, ' ') end\n"
                               "function Look() ok, message = pcall(function() return gone:Value() end) end\n");
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(script->CallFunction("Drop"));
    EXPECT_EQ(Evaluate(script->GetLuaState(), "seen"), "42 -1 -1 true");
    EXPECT_FALSE(watch.destroyed.load());
    EXPECT_EQ(GetPendingHandleForgetCount(), 1);
    ASSERT_TRUE(script->CallFunction("Look"));
    ASSERT_TRUE(watch.destroyed.load());
    EXPECT_EQ(watch.destroyedOn, std::this_thread::get_id());
    EXPECT_EQ(Evaluate(script->GetLuaState(), "ok"), "false");
    EXPECT_NE(Evaluate(script->GetLuaState(), "message").find("object no longer exists"), std::string::npos);
    EXPECT_EQ(GetPendingHandleForgetCount(), 0);
    EXPECT_EQ(Run("gone = nil"), "");
}

// A value its userdata owns, taken by the collector while a method call runs on it (the userdata
// is off the stack then), is freed when the call ends, not under it.
TEST_F(ScriptBindingsTest, AnOwnedValueTheCollectorTakesDuringItsMethodCallIsFreedAfterTheCall)
{
    lua_register(Global(), "MakeOwnedCopy", &MakeOwnedCopy);
    const int before = GetOwnedScriptValueCount();
    EXPECT_EQ(Eval("MakeOwnedCopy():Collect()"), "42");
    EXPECT_EQ(Eval("select(2, pcall(function() return MakeOwnedCopy():Collect() end))"), "42");
    lua_gc(Global(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(GetOwnedScriptValueCount(), before);
    EXPECT_EQ(Run("MakeOwnedCopy = nil"), "");
}

// Within one engine call into Lua (a frame's script update, Script.Run), the values collected
// during each method call are freed when that call ends, not when the engine call does: a loop of
// calls holds none of them after a full collection, however long it runs.
TEST_F(ScriptBindingsTest, OwnedValuesCollectedDuringMethodCallsInsideAnEngineCallAreFreedAsEachCallEnds)
{
    lua_register(Global(), "MakeOwnedCopy", &MakeOwnedCopy);
    lua_register(Global(), "CountLiveOwnedCopies", &CountLiveOwnedCopies);
    const int liveBefore = OwnedCopy::live;
    LuaScript* script = LoadScript("loop.lua", "function Loop(n) local sum = 0\n"
                                               "  for i = 1, n do sum = sum + MakeOwnedCopy():Collect() end\n"
                                               "  collectgarbage('collect')\n"
                                               "  held = CountLiveOwnedCopies() - before\n"
                                               "  total = sum\n"
                                               "end\n");
    ASSERT_NE(script, nullptr);
    for (const int count : {1, 10, 2000})
    {
        ASSERT_EQ(RunChunk(script->GetLuaState(), "before = " + std::to_string(liveBefore)), "");
        ASSERT_TRUE(script->CallFunction("Loop", count)) << count;
        EXPECT_EQ(Evaluate(script->GetLuaState(), "total"), std::to_string(42 * count)) << count;
        EXPECT_EQ(Evaluate(script->GetLuaState(), "held"), "0") << count;
    }
    EXPECT_EQ(OwnedCopy::live, liveBefore);
    EXPECT_EQ(Run("MakeOwnedCopy = nil CountLiveOwnedCopies = nil"), "");
}

// Every registered class reaches its objects only through the host's dispatch, which holds the
// call scope above: no method or property of any class runs outside it.
TEST_F(ScriptBindingsTest, EveryRegisteredClassReachesItsObjectsOnlyThroughTheDispatch)
{
    EXPECT_EQ(ScriptTesting::EntriesOutsideTheDispatch(Global()), std::vector<std::string>{});
    EXPECT_EQ(lua_gettop(Global()), 0);
}

} // namespace

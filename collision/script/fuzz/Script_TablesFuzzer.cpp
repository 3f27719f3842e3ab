// The script tables against any sequence of calls. Each input gets a fresh world: keyboard and
// mouse, the four shapes, a collision engine (two layers, statics, a tile map, bodies of an actor
// after an update) and a physics engine (bodies, every joint kind, a contact, every force kind).
// The bytes pick a value of the alphabet, then one of its methods (or members) and up to four
// arguments; results join the alphabet. A binding that leaves the stack unbalanced aborts.
// Script constructors are called too, their objects kept out of the alphabet: a script that hands
// its own object to an owner and lets the owner drop it is outside what this run checks.

#include "collision/Collision_Engine.h"
#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/script/Input_ScriptClasses.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"
#include "pal/PAL_Paths.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Collision2D;
using Math::Vector2D;

// Finds a userdata's script class name by using its metatable as the key into the registry table
// of engine metatables. Any other value, a userdata without a metatable, or a metatable not in
// that table gives an empty string. The stack is left as found: the metatable and the registry
// entry are pushed, the looked-up value is popped, then both are popped, even when the registry
// entry is not a table.
std::string ClassName(lua_State* state, int index)
{
    std::string name;
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index))
        return name;
    lua_getfield(state, LUA_REGISTRYINDEX, "Emberhold.EngineMetatables");
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING)
            name = lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return name;
}

// names(value): the methods, then the members, of the value's class ({} for other values).
int Names(lua_State* state)
{
    const ScriptClass* scriptClass = FindScriptClass(ClassName(state, 1).c_str());
    // Methods go in the first table and members in the second; with each string pushed on top, the
    // method table sits at -3 and the member table at -2.
    lua_newtable(state);
    lua_newtable(state);
    int count = 0;
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
    {
        lua_pushstring(state, method->name);
        lua_rawseti(state, -3, ++count);
    }
    count = 0;
    for (const ScriptProperty* member = scriptClass ? scriptClass->properties : nullptr; member && member->name;
         ++member)
    {
        lua_pushstring(state, member->name);
        lua_rawseti(state, -2, ++count);
    }
    return 2;
}

// call(object, name, ...): the binding called directly; an unbalanced stack aborts.
int Call(lua_State* state)
{
    const std::string className = ClassName(state, 1);
    const ScriptClass* scriptClass = FindScriptClass(className.c_str());
    const char* name = luaL_checkstring(state, 2);
    const ScriptMethod* found = nullptr;
    // The loop does not stop at a match, so with repeated names the last entry wins.
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        if (std::strcmp(method->name, name) == 0)
            found = method;
    // An unknown class or name returns no results rather than raising.
    if (!found)
        return 0;
    const ScriptMethodCallScope call;
    void* object = LuaCheckObject(state, 1, className.c_str());
    // The object and the name are removed so the binding sees its own arguments from index 1, as
    // the tables' bindings expect; base counts those arguments. For example, with call(obj,
    // 'GetId', a, b), base is 2, GetId pushes one number, and the top must then be 3.
    lua_remove(state, 1);
    lua_remove(state, 1);
    const int base = lua_gettop(state);
    const int results = found->function(object, state);
    // Any other top, or a negative count, means the binding popped too much or left extra values;
    // this aborts the process so the fuzzer records it.
    if (results < 0 || lua_gettop(state) != base + results)
        std::abort();
    return results;
}

// Each step reads a kind byte (mod 8), a target, an argument count byte (mod 5) with that many
// picked arguments, then a name byte; bytes past the end read as 0. Kinds 0 to 4 call a method, 5
// calls a constructor whose result is dropped, 6 reads a member, and anything else, including a
// method kind on a method-less target, writes arguments[1] to a member. Only successful non-nil
// results are added, at most 16 beyond the starting values. For example, a count byte of 7 gives 7
// % 5 = 2 arguments.
const char* const Interpreter = R"(
constructors = { 'CollisionFrame', 'CollisionAnimation', 'CollisionActor', 'DynamicCollisionCircle',
  'DynamicCollisionLineSegment', 'DynamicCollisionHotSpot', 'StaticCollisionCircle', 'StaticCollisionLineSegment',
  'Tile', 'Cell', 'BeckRect', 'ConstantForce', 'GravityForce', 'DragForce' }
function run(bytes, alphabet)
  local base = #alphabet
  local position = 1
  local function byte()
    local b = bytes:byte(position) or 0
    position = position + 1
    return b
  end
  local function pick() return alphabet[byte() % #alphabet + 1] end
  while position <= #bytes do
    local kind = byte() % 8
    local target = pick()
    local methods, members = names(target)
    local count = byte() % 5
    local arguments = {}
    for i = 1, count do arguments[i] = pick() end
    local ok, result
    if kind <= 4 and #methods > 0 then
      local name = methods[byte() % #methods + 1]
      ok, result = pcall(call, target, name, unpack(arguments, 1, count))
    elseif kind == 5 then
      local name = constructors[byte() % #constructors + 1]
      pcall(_G[name], unpack(arguments, 1, count))
    elseif kind == 6 and #members > 0 then
      local name = members[byte() % #members + 1]
      ok, result = pcall(function() return target[name] end)
    elseif #members > 0 then
      local name = members[byte() % #members + 1]
      pcall(function() target[name] = arguments[1] end)
    end
    if ok and result ~= nil and #alphabet < base + 16 then alphabet[#alphabet + 1] = result end
  end
end
)";

struct World
{
    World()
    {
        keyboard.Update();
        collision.Clear();
        // There are two layers: the static circle, the tile map and both bodies go on layer 0, and
        // the static segment on layer 1.
        collision.AddLayer();
        collision.AddLayer();
        Testing::FrameSpec frame;
        frame.rectangle = BeckRect(5, -5, 5, -5);
        frame.segments = {{Vector2D(-5, 0), Vector2D(5, 0), 1}};
        frame.circles = {{Vector2D(0, 0), 4.0f, 2}};
        frame.hotSpots = {Vector2D(3, 4)};
        // The actor has one animation of two identical frames, each with a rectangle from -5 to 5
        // on both axes, one segment, one circle and one hot spot.
        actor = std::make_unique<Testing::OwnedActor>(std::vector<std::vector<Testing::FrameSpec>>{{frame, frame}});
        auto* circle = new StaticCollisionCircle();
        circle->SetCircleValue(new Math::Circle2D(Vector2D(10, 10), 5.0f));
        collision.AddObject(circle, 0, Vector2D());
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(Vector2D(0, 0), Vector2D(10, 0)));
        collision.AddObject(segment, 1, Vector2D());
        Testing::InformationSpec spec;
        spec.columns = 3;
        // This is a tile map of 3 columns by 2 rows with tile size 10; Push later reads cell (1,
        // 1) and the first tile from it.
        spec.rows = 2;
        spec.tileSize = 10;
        spec.tiles = {{{{1.0f, 1, 7}}}};
        spec.usedCells = {{1, 1, 0}};
        map = Testing::NewTileMap(spec);
        collision.AddObject(map, 0, Vector2D(0, 0));
        Testing::BodySpec bodySpec;
        bodySpec.collidesWith = {0};
        // Two bodies of the actor are placed at x = -3 and x = 3, with their ids kept for Push;
        // the engine then updates once with a step of 0.016.
        for (float x : {-3.0f, 3.0f})
        {
            Testing::BodyPointer body = Testing::MakeBody(actor->Get(), bodySpec);
            ids.push_back(collision.AddObject(body.release(), 0, Vector2D(x, 0)));
        }
        collision.Update(0.016f);

        // Physics globals are reset before the engine is built and again in the destructor, so
        // each input starts from the same values.
        Physics2D::ResetGlobalValues();
        physics = new Physics2D::PhysicsEngine();
        for (float mass : {1.0f, 2.0f})
        {
            bodies.emplace_back(new Physics2D::RigidBody(Physics2D::MassProperties(mass, 1.0f, Vector2D()),
                                                         Physics2D::SolverEuler, nullptr, nullptr, nullptr));
            physics->RegisterRigidBody(bodies.back());
        }
        // One of each joint kind plus a contact are created, but only the nail is attached to the
        // engine; likewise, only the constant force is attached, to the first body.
        joints = {new Physics2D::JointNail(Vector2D(1, 0), 0.5f),
                  new Physics2D::JointHinge(Vector2D(1, 0), 30.0f, 0.5f),
                  new Physics2D::JointSpring(Vector2D(1, 0), Vector2D(0, 1), 10.0f, 1.0f, 0.5f),
                  new Physics2D::JointSlider(Vector2D(1, 0), 0.5f),
                  new Physics2D::JointFixed(0.5f),
                  new Physics2D::JointAngularMotor(1.0f, 5.0f),
                  new Physics2D::Contact(Vector2D(), Vector2D(0, 1), Vector2D(), Vector2D(0, 1), 0.1f, 0, 0.5f, false)};
        physics->AttachJoint(1, 2, joints[0].Get());
        forces = {new Physics2D::ConstantForce(Vector2D(1, 0), 0.0f), new Physics2D::GravityForce(),
                  new Physics2D::DragForce(0.5f, 0.5f)};
        bodies[0]->AttachForce(forces[0]);
    }

    ~World()
    {
        // The fixture actor's owner frees its tree, with the parts scripts appended to it: those
        // are taken from the host first, as the Game does with its collision assets.
        collision.Clear();
        for (CollisionAnimation* animation : actor->Get()->animations)
        {
            TakeScriptMadeValue(animation);
            if (animation)
                for (CollisionFrame* frame : animation->frames)
                    TakeScriptMadeValue(frame);
        }
        actor.reset();
        FreeScriptMadeObjects();
        joints.clear();
        forces.clear();
        physics = nullptr;
        bodies.clear();
        Physics2D::ResetGlobalValues();
    }

    void Push(lua_State* state)
    {
        // Builds the alphabet. Each add runs its lambda at once; the lambda must push exactly one
        // value, which add stores at the next index. Because the lambda runs inside add, capturing
        // the loop variables body, joint, force and number by reference reads them while they
        // still hold that iteration's value.
        lua_newtable(state);
        int n = 0;
        const auto add = [&](auto pushed) {
            pushed();
            lua_rawseti(state, -2, ++n);
        };
        add([&] { Core::PushPointerToScript(state, &keyboard, "KeyboardImp"); });
        add([&] { Core::PushPointerToScript(state, &mouse, "MouseImp"); });
        add([&] { segment.PushToScript(state); });
        add([&] { circle.PushToScript(state); });
        add([&] { ray.PushToScript(state); });
        add([&] { line.PushToScript(state); });
        add([&] { collision.PushToScript(state); });
        add([&] { collision.GetLayer(0)->PushToScript(state); });
        add([&] { map->PushToScript(state); });
        add([&] { map->GetCellAt(1, 1)->PushToScript(state); });
        add([&] { map->GetTiles()[0].PushToScript(state); });
        add([&] { collision.GetDynamicObject(ids[0])->PushToScript(state); });
        add([&] { actor->Get()->PushToScript(state); });
        add([&] { actor->Get()->animations[0]->PushToScript(state); });
        add([&] { actor->Frame(0, 0)->PushToScript(state); });
        add([&] { actor->Frame(0, 0)->circles[0]->PushToScript(state); });
        add([&] { actor->Frame(0, 0)->lineSegments[0]->PushToScript(state); });
        add([&] { actor->Frame(0, 0)->hotSpots[0]->PushToScript(state); });
        add([&] { collision.GetLayer(0)->GetStaticCircle(1)->PushToScript(state); });
        add([&] { collision.GetLayer(1)->GetStaticLineSegment(1)->PushToScript(state); });
        add([&] { rectangle.PushToScript(state); });
        add([&] { physics->PushToScript(state); });
        for (const auto& body : bodies)
            add([&] { body->PushToScript(state); });
        for (const auto& joint : joints)
            add([&] { joint->PushToScript(state); });
        for (const auto& force : forces)
            add([&] { force->PushToScript(state); });
        add([&] { bodies[0]->GetForces().PushToScript(state); });
        add([&] { mass.PushToScript(state); });
        add([&] { lua_pushnil(state); });
        // The edge numbers include zero, both signs, a fraction, 255 and 300 on either side of the
        // byte limit, a value above the 32-bit range, NaN and infinity.
        for (double number : {0.0, 1.0, -1.0, 0.5, 3.0, 255.0, 300.0, 4294967301.0, 0.0 / 0.0, 1.0 / 0.0})
            add([&] { lua_pushnumber(state, number); });
        add([&] { lua_pushboolean(state, 1); });
        add([&] { lua_pushboolean(state, 0); });
        add([&] { lua_pushstring(state, "x"); });
        // luaL_dostring leaves its one return value, a table with X and Y keys.
        add([&] { luaL_dostring(state, "return { X = 2, Y = -3 }"); });
        add([&] { lua_newtable(state); });
        // A light userdata has no metatable, so ClassName gives it an empty name.
        add([&] { lua_pushlightuserdata(state, &keyboard); });
    }

    InputTest::FakeInputDevice device;
    Input::KeyboardImp keyboard{Input::FedMode};
    Input::MouseImp mouse{Input::FedMode};
    Math::LineSegment2D segment{Vector2D(0, 0), Vector2D(10, 0)};
    Math::Circle2D circle{Vector2D(5, 0), 2};
    Math::Ray2D ray{Vector2D(5, -5), Vector2D(0, 1)};
    Math::Line2D line{Vector2D(0, 0), Vector2D(1, 0)};
    BeckRect rectangle{4, -4, 4, -4};
    CollisionEngine collision;
    std::unique_ptr<Testing::OwnedActor> actor;
    TileMap* map = nullptr;
    std::vector<CollisionId> ids;
    Core::ObjectHandle<Physics2D::PhysicsEngine> physics;
    std::vector<Core::ObjectHandle<Physics2D::RigidBody>> bodies;
    std::vector<Core::ObjectHandle<Physics2D::Joint>> joints;
    std::vector<Core::ObjectHandle<Physics2D::Force>> forces;
    Physics2D::MassProperties mass{2.0f, 1.0f, Vector2D()};
};

lua_State* Host()
{
    // The host is built once per process. Classes are registered before ScriptEngine::Init, and
    // the folder string is static so the pointer given to SetExecutableDirectoryOverride outlives
    // this lambda.
    static lua_State* host = [] {
        Input::RegisterInputScriptClasses();
        Collision2D::RegisterCollisionScriptClasses();
        Physics2D::RegisterPhysicsScriptClasses();
        static const std::string folder = (std::filesystem::temp_directory_path() / "eh_bindings_fuzz").string();
        PAL::SetExecutableDirectoryOverride(folder.c_str());
        ScriptEngine::Init();
        lua_State* state = ScriptEngine::GetLuaState();
        // Without a Lua state, every input is skipped.
        if (!state)
            return state;
        lua_register(state, "names", &Names);
        lua_register(state, "call", &Call);
        // These define minimal CreatePoint, CreateVector and CreateMatrix globals that return
        // plain tables.
        const char* const values = "function CreatePoint() return { X = 0, Y = 0 } end\n"
                                   "function CreateVector() return { X = 0, Y = 0 } end\n"
                                   "function CreateMatrix() return {} end\n";
        // A failure here aborts, since no input could run without run, names and call.
        if (luaL_dostring(state, values) != 0 || luaL_dostring(state, Interpreter) != 0)
            std::abort();
        return state;
    }();
    return host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lua_State* state = Host();
    if (!state)
        return 0;
    {
        // The world lives in this block so it is destroyed before the final collection.
        World world;
        const int top = lua_gettop(state);
        lua_getglobal(state, "run");
        lua_pushlstring(state, reinterpret_cast<const char*>(data), size);
        world.Push(state);
        // A Lua error from run leaves one message, popped here; after that, the top must equal its
        // value before the call.
        if (lua_pcall(state, 2, 0, 0) != 0)
            lua_pop(state, 1);
        if (lua_gettop(state) != top)
            std::abort();
        // Nothing of this world may stay reachable: the next input builds a new one.
        lua_gc(state, LUA_GCCOLLECT, 0);
    }
    // The heap is collected again after the world's destructor has run.
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

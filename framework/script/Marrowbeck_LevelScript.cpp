// The level's script table ("Level").

#include "framework/Marrowbeck_Level.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

#include <limits>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// static_cast from void* checks nothing, so each binding assumes object points at a Level.
Level& Self(void* object)
{
    return *static_cast<Level*>(object);
}

// A script number as a list index; false for a negative or too large one.
bool ReadIndex(lua_State* state, int position, std::uint32_t& index)
{
    // The value is read as 64-bit so that numbers above the 32-bit range are caught rather than
    // wrapped. For example, -1 and 4294967296 both make this return false.
    const std::int64_t value = CheckInt64(state, position);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        return false;
    index = static_cast<std::uint32_t>(value);
    return true;
}

int ObjectFunction(void* object, lua_State* state)
{
    // The result count is whatever LuaObjectFunction pushes for the level's script.
    return LuaObjectFunction(state, Self(object).GetScript());
}

int AddManagedObject(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2 || !lua_isuserdata(state, 1))
        return 0;
    // The name is read before the object is taken. If CheckString raised after TakeObjectArgument,
    // the object would already be handed over without being added.
    const Core::String name = CheckString(state, 2);
    // An object that is not script-made, or was already handed over, gives null and is silently
    // skipped.
    if (Core::Object* managed = TakeObjectArgument(state, 1))
        Self(object).AddManagedObject(managed, name);
    return 0;
}

int SetName(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetNameValue(CheckString(state, 1));
    return 0;
}

int GetName(void* object, lua_State* state)
{
    PushString(state, Self(object).GetNameValue());
    return 1;
}

int AddLayer(void* object, lua_State* state)
{
    // A missing or non-userdata argument is ignored without an error.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* layer = LuaToObject<Layer>(state, 1, "Layer");
    // A layer belongs to one level: only one a script made and has not handed over.
    if (TakeScriptMadeObject(layer))
        Self(object).AppendLayer(layer);
    return 0;
}

int GetLayersCount(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetLayersCountValue());
    return 1;
}

int GetLayer(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Layer* layer = nullptr;
    std::uint32_t index = 0;
    // Only a real number counts as an index, so a numeric string such as "2" goes to the name
    // lookup instead. Negative or oversized indexes and any other type push nothing, so the script
    // gets nil.
    if (lua_type(state, 1) == LUA_TNUMBER)
        layer = ReadIndex(state, 1, index) ? Self(object).GetLayerAt(index) : nullptr;
    else if (lua_type(state, 1) == LUA_TSTRING)
        layer = Self(object).GetLayerByName(CheckString(state, 1));
    return layer ? LuaPushObject(state, layer) : 0;
}

int AddViewport(void* object, lua_State* state)
{
    // Unlike AddLayer, there is no hand-over check: any Viewport userdata is appended as it is.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* viewport = LuaToObject<Viewport>(state, 1, "Viewport");
    Self(object).AppendViewport(viewport);
    return 0;
}

int RemoveViewport(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Self(object).RemoveViewport(LuaToObject<Viewport>(state, 1, "Viewport"));
    return 0;
}

int GetViewportsCount(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetViewportsCountValue());
    return 1;
}

int GetViewport(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Viewport* viewport = nullptr;
    std::uint32_t index = 0;
    // This uses the same number-or-name lookup as GetLayer, with the same rule that numeric
    // strings are names.
    if (lua_type(state, 1) == LUA_TNUMBER)
        viewport = ReadIndex(state, 1, index) ? Self(object).GetViewportAt(index) : nullptr;
    else if (lua_type(state, 1) == LUA_TSTRING)
        viewport = Self(object).GetViewportByName(CheckString(state, 1));
    return viewport ? LuaPushObject(state, viewport) : 0;
}

int CreateJukeBox(void* object, lua_State* state)
{
    // The JukeBox passed in is attached as it is; like AddViewport, this makes no hand-over check.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* jukeBox = LuaToObject<JukeBox>(state, 1, "JukeBox");
    Self(object).AttachJukeBox(jukeBox);
    return 0;
}

int GetJukeBox(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetJukeBoxPtr());
}

int SetClearBackBuffer(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetClearBackBufferValue(ToBool(state, 1));
    return 0;
}

int GetClearBackBuffer(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetClearBackBufferValue());
    return 1;
}

int SetClearColor(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1 && lua_istable(state, 1))
        Self(object).SetClearColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetClearColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetClearColorValue());
    return 1;
}

int GetGameObjects(void* object, lua_State* state)
{
    GameObjectList objects;
    // With a name argument this matches GetGameObjectsByName; without one, every object is listed.
    if (lua_gettop(state) >= 1)
        Self(object).CollectGameObjectsByName(CheckString(state, 1), objects);
    else
        Self(object).CollectGameObjects(objects);
    return PushObjectTable(state, objects);
}

int GetGameObjectsByName(void* object, lua_State* state)
{
    // Unlike GetGameObjects, the name is required here; without it there is no result.
    if (lua_gettop(state) < 1)
        return 0;
    GameObjectList objects;
    Self(object).CollectGameObjectsByName(CheckString(state, 1), objects);
    return PushObjectTable(state, objects);
}

int SetScript(void* object, lua_State* state)
{
    // This only stores the script name. RunScript is the call that starts the level's script.
    if (lua_gettop(state) >= 1)
        Self(object).SetScriptName(CheckString(state, 1));
    return 0;
}

// Any script arguments are ignored.
int RunScript(void* object, lua_State*)
{
    Self(object).StartScript();
    return 0;
}

#define LEVEL_METHOD(Name) {#Name, &Name}
const ScriptMethod LevelMethods[] = {
    LEVEL_METHOD(ObjectFunction), LEVEL_METHOD(AddManagedObject), LEVEL_METHOD(SetName), LEVEL_METHOD(GetName),
    LEVEL_METHOD(AddLayer), LEVEL_METHOD(GetLayersCount), LEVEL_METHOD(GetLayer), LEVEL_METHOD(AddViewport),
    LEVEL_METHOD(RemoveViewport), LEVEL_METHOD(GetViewportsCount), LEVEL_METHOD(GetViewport),
    LEVEL_METHOD(CreateJukeBox), LEVEL_METHOD(GetJukeBox), LEVEL_METHOD(SetClearBackBuffer),
    LEVEL_METHOD(GetClearBackBuffer), LEVEL_METHOD(SetClearColor), LEVEL_METHOD(GetClearColor),
    LEVEL_METHOD(GetGameObjects), LEVEL_METHOD(GetGameObjectsByName), LEVEL_METHOD(SetScript),
    LEVEL_METHOD(RunScript), SCRIPT_METHODS_END};
#undef LEVEL_METHOD

} // namespace

// Only the name and the method table are given, so unlike Layer no constructor is passed.
const ScriptClass LevelScriptClass{"Level", LevelMethods};

} // namespace Marrowbeck

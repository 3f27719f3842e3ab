// Templates of the collision tables' shared helpers.

#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

namespace Collision2D::ScriptDetail
{

template <class T> int PushOrNil(lua_State* state, T* object)
{
    const int top = lua_gettop(state);
    if (object)
        object->PushToScript(state);
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    return 1;
}

template <class Owner, class Part>
int PushPartOrNil(lua_State* state, Owner& owner, Part* part, const char* className)
{
    const int top = lua_gettop(state);
    if (part)
        owner.PushHandleToScript(state, part, className);
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    return 1;
}

template <class T> int PushObjectList(lua_State* state, const HeapVector<std::unique_ptr<T>>* list)
{
    if (!list)
        return 0;
    luaL_checkstack(state, 3, "no room for a list");
    lua_createtable(state, static_cast<int>(list->size()), 0);
    int key = 0;
    for (const auto& entry : *list)
    {
        if (!entry)
            continue;
        PushOrNil(state, entry.get());
        lua_rawseti(state, -2, ++key);
    }
    return 1;
}

template <class T> int PushSlotList(lua_State* state, T* const* slots, std::int32_t count)
{
    if (!slots)
        return 0;
    luaL_checkstack(state, 3, "no room for a list");
    lua_createtable(state, count > 0 ? count : 0, 0);
    int key = 0;
    for (std::int32_t slot = 0; slot < count; ++slot)
    {
        if (!slots[slot])
            continue;
        PushOrNil(state, slots[slot]);
        lua_rawseti(state, -2, ++key);
    }
    return 1;
}

template <class Shape> int PushShapeCopies(lua_State* state, const HeapVector<Shape>* list, const char* className)
{
    if (!list)
        return 0;
    luaL_checkstack(state, 3, "no room for a list");
    lua_createtable(state, static_cast<int>(list->size()), 0);
    int key = 0;
    for (const Shape& shape : *list)
    {
        LuaPushOwnedCopy(state, shape, className);
        lua_rawseti(state, -2, ++key);
    }
    return 1;
}

} // namespace Collision2D::ScriptDetail

namespace Collision2D::ScriptDetail
{

// A script constructor of a shape nothing else holds: a default T owned by its userdata.
template <class T> int ConstructOwned(lua_State* state, const char* className)
{
    return LuaPushOwnedValue(state, new T(), className, [](void* object) { delete static_cast<T*>(object); },
                             ScriptValueCopier<T>());
}

} // namespace Collision2D::ScriptDetail

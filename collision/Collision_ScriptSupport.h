#pragma once
// Script faces shared by the collision classes.

struct lua_State;
class LuaScript;

namespace Collision2D::Detail
{

// Pushes a one-pointer userdata holding `object` with the registry metatable `metatableName`.
int PushPointerToScript(lua_State* state, void* object, const char* metatableName);

} // namespace Collision2D::Detail

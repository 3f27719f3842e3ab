#pragma once
// Script userdata for physics values that are not Core::Objects, through the same
// pointer-sized pusher the objects use.

struct lua_State;

namespace Physics2D
{

void PushPointerToScript(lua_State* state, void* object, const char* metatableName);

} // namespace Physics2D

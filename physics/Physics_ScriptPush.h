#pragma once
// Script userdata for physics values that are not Core::Objects, through the same
// pointer-sized pusher the objects use.

struct lua_State;

namespace Physics2D
{

void PushPointerToScript(lua_State* state, void* object, const char* metatableName);

} // namespace Physics2D

namespace Physics2D
{

// The part of a registered class name after its namespace: the script metatable's name.
const char* ShortClassName(const char* className);

} // namespace Physics2D

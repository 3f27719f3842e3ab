#pragma once
// Compiled chunks without debug information. Lua 5.1's public dump always keeps the source
// name, line numbers and local and upvalue names; the chunk is dumped with it and then
// rewritten here without them.

#include <cstddef>
#include <vector>

struct lua_State;

namespace ScriptEngine::Detail
{

// Rewrites a binary chunk of this Lua build with an empty source name, no line information and
// no local or upvalue names. False (and `output` untouched) when `data` is not a whole,
// well-formed chunk of this build.
bool StripChunk(const unsigned char* data, std::size_t size, std::vector<unsigned char>& output);

// Dumps the Lua function on top of `state` (left there) and strips it into `output`. False when
// the value is not a Lua function.
bool DumpStripped(lua_State* state, std::vector<unsigned char>& output);

} // namespace ScriptEngine::Detail

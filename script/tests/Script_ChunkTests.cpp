/*
 * Checks that StripChunk turns a lua_dump chunk into a smaller one that keeps the same behaviour
 * but drops the chunk name, local names and line numbers. It also checks that DumpStripped dumps
 * only a Lua function sitting on the stack top, and that truncated, padded or corrupted chunks are
 * refused with the output vector left as it was. The helpers load source into a fresh state,
 * collect lua_dump's blocks into a byte vector, and run chunks or global functions. They clear the
 * stack afterwards, so each check starts from an empty stack.
 */
#include "script/Script_Chunk.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Deleter for the unique_ptr below, so each test's state is closed however the test leaves.
struct StateCloser
{
    void operator()(lua_State* state) const { lua_close(state); }
};
using State = std::unique_ptr<lua_State, StateCloser>;

State NewState()
{
    State state(luaL_newstate());
    luaL_openlibs(state.get());
    return state;
}

// lua_Writer for lua_dump: appends every block to the vector passed as the user pointer; returning
// 0 tells lua_dump to keep going.
int Append(lua_State*, const void* bytes, std::size_t count, void* buffer)
{
    auto* target = static_cast<std::vector<unsigned char>*>(buffer);
    target->insert(target->end(), static_cast<const unsigned char*>(bytes),
                   static_cast<const unsigned char*>(bytes) + count);
    return 0;
}

// Has a local function with a named local, an upvalue, globals that fail with and without a
// message, and five return values. Twice(21) is add(21, 21) + 10 - 10 = 42.
const char* const Source = "local function add(first, second)\n"
                           "  local sum = first + second\n"
                           "  return sum\n"
                           "end\n"
                           "local up = 10\n"
                           "function Twice(x) return add(x, x) + up - 10 end\n"
                           "function Fail() error('boom') end\n"
                           "function Broken() return nil + 1 end\n"
                           "return Twice(21), 'text', true, nil, 1.5\n";

// The '@' in front of the name makes Lua report positions as that file, such as
// "game/level.lua:7:". The function is popped after dumping, so the stack is as it was.
std::vector<unsigned char> PlainDump(lua_State* state, const char* code, const char* name)
{
    EXPECT_EQ(luaL_loadbuffer(state, code, std::strlen(code), name), 0);
    std::vector<unsigned char> dump;
    lua_dump(state, &Append, &dump);
    lua_pop(state, 1);
    return dump;
}

// The stack is empty on entry, so the up to five results sit at indices 1 to 5, and index 1 is the
// first result converted to a string. A failure returns the message with a prefix that tells
// loading from running.
std::string LoadAndRun(lua_State* state, const std::vector<unsigned char>& chunk)
{
    if (luaL_loadbuffer(state, reinterpret_cast<const char*>(chunk.data()), chunk.size(), "chunk") != 0)
        return std::string("load: ") + lua_tostring(state, -1);
    if (lua_pcall(state, 0, 5, 0) != 0)
        return std::string("run: ") + lua_tostring(state, -1);
    std::string result = lua_tostring(state, 1) ? lua_tostring(state, 1) : "?";
    lua_settop(state, 0);
    return result;
}

// Calls a global with no arguments and answers "ok" or the error message, then empties the stack.
std::string CallGlobal(lua_State* state, const char* function)
{
    lua_getglobal(state, function);
    std::string result = lua_pcall(state, 0, 0, 0) == 0 ? "ok" : lua_tostring(state, -1);
    lua_settop(state, 0);
    return result;
}

TEST(ChunkTest, StrippedChunkRunsTheSameCodeWithoutDebugInformation)
{
    State state = NewState();
    const std::vector<unsigned char> plain = PlainDump(state.get(), Source, "@game/level.lua");
    std::vector<unsigned char> stripped;
    ASSERT_TRUE(ScriptEngine::Detail::StripChunk(plain.data(), plain.size(), stripped));
    EXPECT_LT(stripped.size(), plain.size());
    const std::string bytes(stripped.begin(), stripped.end());
    EXPECT_EQ(bytes.find("level.lua"), std::string::npos);
    EXPECT_EQ(bytes.find("sum"), std::string::npos); // local names are gone

    // Running the chunk also defines Twice, Fail and Broken as globals without debug information,
    // which the calls below use.
    EXPECT_EQ(LoadAndRun(state.get(), stripped), "42");
    // Errors name no file and no line.
    EXPECT_EQ(CallGlobal(state.get(), "Fail"), "boom");
    EXPECT_EQ(CallGlobal(state.get(), "Broken").find("level.lua"), std::string::npos);

    EXPECT_EQ(LoadAndRun(state.get(), plain), "42");
    EXPECT_EQ(CallGlobal(state.get(), "Fail"), "game/level.lua:7: boom");

    // Stripping a stripped chunk changes nothing.
    std::vector<unsigned char> again;
    ASSERT_TRUE(ScriptEngine::Detail::StripChunk(stripped.data(), stripped.size(), again));
    EXPECT_EQ(again, stripped);
}

// DumpStripped must refuse anything but a Lua function on the stack top and leave the vector alone
// when it does. On success it leaves the stack as it was: the C function, the number and the
// loaded function make 3.
TEST(ChunkTest, DumpStrippedNeedsALuaFunction)
{
    State state = NewState();
    std::vector<unsigned char> chunk{1, 2, 3};
    lua_pushcfunction(state.get(), &luaopen_base);
    EXPECT_FALSE(ScriptEngine::Detail::DumpStripped(state.get(), chunk));
    lua_pushnumber(state.get(), 1);
    EXPECT_FALSE(ScriptEngine::Detail::DumpStripped(state.get(), chunk));
    EXPECT_EQ(chunk, (std::vector<unsigned char>{1, 2, 3}));
    ASSERT_EQ(luaL_loadstring(state.get(), "return 7"), 0);
    EXPECT_TRUE(ScriptEngine::Detail::DumpStripped(state.get(), chunk));
    EXPECT_EQ(lua_gettop(state.get()), 3); // the function stays
    lua_settop(state.get(), 0);
    EXPECT_EQ(LoadAndRun(state.get(), chunk), "7");
}

// Feeds StripChunk every prefix of a valid chunk, one extra trailing byte, single corrupted bytes
// and a null pointer, and expects a refusal each time with the output still holding its one marker
// byte.
TEST(ChunkTest, MalformedChunksAreRefusedWithoutTouchingTheOutput)
{
    State state = NewState();
    const std::vector<unsigned char> plain = PlainDump(state.get(), Source, "@a.lua");
    const std::vector<unsigned char> keep{9};
    std::vector<unsigned char> output = keep;
    // Every cut-short chunk, and the whole one with a byte behind it.
    for (std::size_t length = 0; length < plain.size(); ++length)
    {
        ASSERT_FALSE(ScriptEngine::Detail::StripChunk(plain.data(), length, output)) << length;
        ASSERT_EQ(output, keep);
    }
    std::vector<unsigned char> longer = plain;
    longer.push_back(0);
    EXPECT_FALSE(ScriptEngine::Detail::StripChunk(longer.data(), longer.size(), output));
    struct Case
    {
        const char* what;
        std::size_t offset;
        unsigned char value;
    };
    // Each case changes one byte of the header at the offset its label names. The last one writes
    // into the source name's length, which starts after the 12-byte header, so that length reaches
    // past the end of the data.
    const Case cases[] = {
        {"signature", 1, 'X'},
        {"version", 4, 0x52},
        {"size of size_t", 8, 4},
        {"source length beyond the end", 12 + 7, 0x7f},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bad = plain;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ScriptEngine::Detail::StripChunk(bad.data(), bad.size(), output)) << c.what;
        EXPECT_EQ(output, keep) << c.what;
    }
    EXPECT_FALSE(ScriptEngine::Detail::StripChunk(nullptr, 0, output));
}

} // namespace

// The chunk stripper against any bytes, and the dump-and-strip path against any source text:
// no crash, a refused chunk leaves the output alone, and a chunk made from source always strips
// and loads again. Arbitrary bytes are never loaded as a chunk (Lua 5.1 trusts binary chunks).

#include "script/Script_Chunk.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

const char* ReadBytes(lua_State*, void* data, std::size_t* size)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(data);
    if (bytes->empty())
    {
        *size = 0;
        return nullptr;
    }
    *size = bytes->size();
    const char* result = reinterpret_cast<const char*>(bytes->data());
    static std::vector<unsigned char> none;
    bytes->swap(none);
    none.clear();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> output{42};
    if (ScriptEngine::Detail::StripChunk(data, size, output))
    {
        std::vector<unsigned char> again;
        if (!ScriptEngine::Detail::StripChunk(output.data(), output.size(), again) || again != output)
            std::abort();
    }
    else if (output != std::vector<unsigned char>{42})
    {
        std::abort();
    }

    if (size == 0 || data[0] == 0x1b)
        return 0;
    lua_State* state = luaL_newstate();
    if (!state)
        return 0;
    if (luaL_loadbuffer(state, reinterpret_cast<const char*>(data), size, "=fuzz") == 0)
    {
        std::vector<unsigned char> chunk;
        if (!ScriptEngine::Detail::DumpStripped(state, chunk))
            std::abort();
        std::vector<unsigned char> copy = chunk;
        if (lua_load(state, &ReadBytes, &copy, "stripped") != 0)
            std::abort();
    }
    lua_close(state);
    return 0;
}

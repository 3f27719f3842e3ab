/*
 * Strips debug information from Lua 5.1 precompiled chunks that match this build's own header.
 * ChunkStripper walks the input once with a cursor, checking every count against the bytes left.
 * It copies code and constants unchanged, recurses into nested functions, and writes an empty
 * source name and zero debug counts in place of what it skips. StripChunk builds the result in a
 * temporary and hands it over only on success. DumpStripped first dumps the Lua function at the
 * top of the stack with lua_dump, then strips that dump.
 */
#include "script/Script_Chunk.h"

#include <lua.hpp>

#include <cstdint>
#include <cstring>

namespace ScriptEngine::Detail
{
namespace
{

// The header this build writes and accepts: signature, version 5.1, official format, byte
// order, then the sizes of int, size_t, instruction and number, and the integral-number flag.
constexpr std::size_t HeaderSize = 12;
using Instruction = std::uint32_t;

void BuildHeader(unsigned char* header)
{
    const int one = 1;
    header[0] = 0x1b;
    header[1] = 'L';
    header[2] = 'u';
    header[3] = 'a';
    header[4] = 0x51;
    header[5] = 0;
    // The first byte of the int 1 in memory is 1 on a little-endian machine and 0 on a big-endian
    // one.
    header[6] = static_cast<unsigned char>(*reinterpret_cast<const char*>(&one));
    header[7] = sizeof(int);
    header[8] = sizeof(std::size_t);
    header[9] = sizeof(Instruction);
    header[10] = sizeof(lua_Number);
    // 0.5 converts to 0 only when lua_Number is an integer type, so the flag is 1 only in integer
    // builds.
    header[11] = (static_cast<lua_Number>(0.5) == 0) ? 1 : 0;
}

// Nested functions deeper than this are refused (the compiler's own limit is lower).
constexpr int MaxDepth = 250;

enum ConstantType : unsigned char
{
    ConstantNil = LUA_TNIL,
    ConstantBoolean = LUA_TBOOLEAN,
    ConstantNumber = LUA_TNUMBER,
    ConstantString = LUA_TSTRING
};

class ChunkStripper
{
public:
    ChunkStripper(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
        : data(data), size(size), out(out)
    {
    }

    bool Run()
    {
        unsigned char header[HeaderSize];
        BuildHeader(header);
        if (size < HeaderSize || std::memcmp(data, header, HeaderSize) != 0)
            return false;
        position = HeaderSize;
        Write(header, HeaderSize);
        // The whole input must be used: trailing bytes after the main function refuse the chunk.
        return Function(0) && position == size;
    }

private:
    std::size_t Left() const { return size - position; }

    bool Take(std::size_t count, const unsigned char*& bytes)
    {
        if (count > Left())
            return false;
        bytes = data + position;
        position += count;
        return true;
    }

    bool Copy(std::size_t count)
    {
        const unsigned char* bytes = nullptr;
        if (!Take(count, bytes))
            return false;
        Write(bytes, count);
        return true;
    }

    void Write(const void* bytes, std::size_t count)
    {
        const auto* first = static_cast<const unsigned char*>(bytes);
        out.insert(out.end(), first, first + count);
    }

    bool ReadInt(int& value)
    {
        const unsigned char* bytes = nullptr;
        if (!Take(sizeof(int), bytes))
            return false;
        std::memcpy(&value, bytes, sizeof(int));
        return true;
    }

    // A count of `elementSize`-byte elements that must fit in what is left.
    bool ReadCount(std::size_t elementSize, int& count)
    {
        if (!ReadInt(count) || count < 0)
            return false;
        // Dividing instead of multiplying keeps the check from overflowing on a huge count. For
        // example, with 10 bytes left and 4-byte elements, counts 0 to 2 pass.
        return elementSize == 0 || static_cast<std::size_t>(count) <= Left() / elementSize;
    }

    bool SkipString()
    {
        const unsigned char* bytes = nullptr;
        if (!Take(sizeof(std::size_t), bytes))
            return false;
        std::size_t length = 0;
        std::memcpy(&length, bytes, sizeof(length));
        // A corrupt length larger than what is left fails here instead of reading past the end.
        return Take(length, bytes);
    }

    bool CopyString()
    {
        const std::size_t start = position;
        if (!SkipString())
            return false;
        // Copies the length prefix together with the bytes, exactly as they were read.
        Write(data + start, position - start);
        return true;
    }

    void WriteInt(int value) { Write(&value, sizeof(value)); }

    bool Function(int depth)
    {
        if (depth > MaxDepth)
            return false;
        // Source name: none (the loader names it "=?").
        if (!SkipString())
            return false;
        // A zero-length string takes the place of the skipped source name.
        const std::size_t noSource = 0;
        Write(&noSource, sizeof(noSource));
        // First and last line, upvalue count, parameter count, vararg flag, stack size.
        if (!Copy(2 * sizeof(int) + 4))
            return false;
        int count = 0;
        if (!ReadCount(sizeof(Instruction), count))
            return false;
        WriteInt(count);
        if (!Copy(static_cast<std::size_t>(count) * sizeof(Instruction)))
            return false;
        // Each constant has at least its type byte, so the count is bounded by the bytes left.
        if (!ReadCount(1, count))
            return false;
        WriteInt(count);
        for (int i = 0; i < count; ++i)
        {
            const unsigned char* type = nullptr;
            if (!Take(1, type))
                return false;
            Write(type, 1);
            switch (*type)
            {
            case ConstantNil:
                break;
            case ConstantBoolean:
                if (!Copy(1))
                    return false;
                break;
            case ConstantNumber:
                if (!Copy(sizeof(lua_Number)))
                    return false;
                break;
            case ConstantString:
                if (!CopyString())
                    return false;
                break;
            // An unknown constant type refuses the whole chunk.
            default:
                return false;
            }
        }
        // Each nested function takes at least one byte, which bounds this count.
        if (!ReadCount(1, count))
            return false;
        WriteInt(count);
        // Each level adds one to depth, so crafted deep nesting stops at MaxDepth instead of
        // recursing without limit.
        for (int i = 0; i < count; ++i)
            if (!Function(depth + 1))
                return false;
        // Debug information: line numbers, local names with their ranges, upvalue names.
        const unsigned char* skipped = nullptr;
        // Line information is dropped entirely, not copied.
        if (!ReadCount(sizeof(int), count) || !Take(static_cast<std::size_t>(count) * sizeof(int), skipped))
            return false;
        // Each local needs at least a string length and its two range ints, which bounds the
        // count.
        if (!ReadCount(sizeof(std::size_t) + 2 * sizeof(int), count))
            return false;
        for (int i = 0; i < count; ++i)
            if (!SkipString() || !Take(2 * sizeof(int), skipped))
                return false;
        if (!ReadCount(sizeof(std::size_t), count))
            return false;
        for (int i = 0; i < count; ++i)
            if (!SkipString())
                return false;
        // Empty counts for line information, local names and upvalue names, in the order the
        // loader reads them.
        WriteInt(0);
        WriteInt(0);
        WriteInt(0);
        return true;
    }

    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
    std::vector<unsigned char>& out;
};

// The writer handed to lua_dump; returning 0 tells it the write succeeded.
int AppendBytes(lua_State*, const void* bytes, std::size_t count, void* buffer)
{
    auto* target = static_cast<std::vector<unsigned char>*>(buffer);
    const auto* first = static_cast<const unsigned char*>(bytes);
    target->insert(target->end(), first, first + count);
    return 0;
}

} // namespace

bool StripChunk(const unsigned char* data, std::size_t size, std::vector<unsigned char>& output)
{
    // Null data is refused before the header check reads it.
    if (!data)
        return false;
    std::vector<unsigned char> stripped;
    stripped.reserve(size);
    ChunkStripper stripper(data, size, stripped);
    if (!stripper.Run())
        return false;
    // Output is replaced only here, so on any failure it keeps its previous contents.
    output.swap(stripped);
    return true;
}

bool DumpStripped(lua_State* state, std::vector<unsigned char>& output)
{
    // Only a Lua function has bytecode to dump; a C function or any other value is refused.
    if (!lua_isfunction(state, -1) || lua_iscfunction(state, -1))
        return false;
    std::vector<unsigned char> dump;
    if (lua_dump(state, &AppendBytes, &dump) != 0)
        return false;
    return StripChunk(dump.data(), dump.size(), output);
}

} // namespace ScriptEngine::Detail

/*
 * Runs table-driven rows against a Lua state. DefineShow must run first so that the global show
 * exists. RunShown wraps each row's code in a function whose results show renders as text, and
 * ExpectRows compares that text with each row's expectation.
 */
#include "script/testing/Script_Rows.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace ScriptTesting
{
namespace
{

const char* const ShowSource = R"(
function CreateSize() return { className = 'Size', Width = 0, Height = 0 } end
function show(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        if type(v) == 'table' then
            if v.Width then parts[i] = string.format('size(%g,%g)', v.Width, v.Height)
            elseif v.R then parts[i] = string.format('rgba(%g,%g,%g,%g)', v.R, v.G, v.B, v.A)
            elseif v.X then parts[i] = string.format('(%g,%g)', v.X, v.Y)
            else parts[i] = 'table' end
        elseif type(v) == 'number' then parts[i] = string.format('%g', v)
        else parts[i] = tostring(v) end
    end
    return table.concat(parts, ' ')
end
)";

} // namespace

void DefineShow(lua_State* state)
{
    ASSERT_EQ(luaL_dostring(state, ShowSource), 0) << lua_tostring(state, -1);
}

std::string RunShown(lua_State* state, const std::string& code)
{
    const int top = lua_gettop(state);
    // Wrapping the body in a function lets rows use return; with no results, select('#') is 0 and
    // show concatenates nothing, giving "".
    const std::string chunk = "return show((function() " + code + " end)())";
    std::string result;
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "=row") != 0 || lua_pcall(state, 0, 1, 0) != 0)
        result = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "");
    else
        result = lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
    // Drops the result or error message, so each row leaves the stack as it found it.
    lua_settop(state, top);
    return result;
}

void ExpectRows(lua_State* state, const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        const std::string result = RunShown(state, row.code);
        if (row.expected.rfind("error: ", 0) == 0)
        {
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << row.code << " gave " << result;
            // substr(7) skips the seven-character "error: " prefix; a substring match tolerates
            // the position text Lua puts in front.
            EXPECT_NE(result.find(row.expected.substr(7)), std::string::npos)
                << row.code << " gave " << result;
        }
        else
            EXPECT_EQ(result, row.expected) << row.code;
    }
}

} // namespace ScriptTesting

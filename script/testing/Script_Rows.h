#pragma once
// Table-driven binding tests: a row is a function body run in a state and what it returns, shown
// as text ("" for no results).
//
//     ScriptTesting::DefineShow(state);
//     ScriptTesting::ExpectRows(state, {{"return obj:GetName()", "Ann"},
//                                       {"obj:SetWidth('x')", "error: (number expected, got string)"}});

#include <string>
#include <vector>

struct lua_State;

namespace ScriptTesting
{

// Defines show(...) and "CreateSize" in the state's globals: numbers with %g, tables with
// Width/Height as size(w,h), with R/G/B/A as rgba(r,g,b,a), with X/Y as (x,y), others as "table";
// values separated by a space.
void DefineShow(lua_State* state);

// Runs `code` as a function body and answers show() of its results, or "error: <message>". The
// stack is left as found.
std::string RunShown(lua_State* state, const std::string& code);

struct Row
{
    std::string code;
    std::string expected;
};

// Each row's result must equal its expectation; an expectation "error: <text>" asks for an error
// whose message contains <text> (Lua puts the position and argument number in front).
void ExpectRows(lua_State* state, const std::vector<Row>& rows);

} // namespace ScriptTesting

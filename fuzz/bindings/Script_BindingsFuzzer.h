#pragma once
// The script tables against any sequence of calls: each module adds a part that makes the objects
// of its classes; the fuzzer pushes them into a fresh host and calls their methods, with values
// and with each other, as any script could.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace BindingsFuzz
{

// One object a script may hold: its script name and how it is pushed.
struct Target
{
    std::string className;
    std::function<void(lua_State*)> push;
};

// A module's share, made anew for each input: registers its classes, fills `targets` and answers
// what keeps the objects alive until the host of that input is gone.
using Part = std::shared_ptr<void> (*)(std::vector<Target>& targets);

// At static initialisation; answers true.
bool AddPart(Part part);

} // namespace BindingsFuzz

#pragma once
// The calls that the recording stand-ins of the framework's tests receive, in order, in one
// process-wide log: GUI manager ("gui.Update"), network layer ("net.Start") and level factory
// ("factory.CreateLevel"). A test clears it first; an observer may look at the Game at the
// moment of each call.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Marrowbeck::Testing
{

struct Call
{
    std::string name;
    std::vector<std::string> arguments;
};

class CallLog
{
public:
    static CallLog& Get();

    void Clear();
    void Add(std::string name, std::vector<std::string> arguments = {});

    const std::vector<Call>& Calls() const { return calls; }
    // The names in order; with `prefix`, only the calls whose names start with it.
    std::vector<std::string> Names(const std::string& prefix = std::string()) const;
    // Position of the first call named `name` at or after `from`, or -1.
    std::ptrdiff_t IndexOf(const std::string& name, std::size_t from = 0) const;
    // The first call named `name`, or null.
    const Call* Find(const std::string& name) const;
    std::size_t Count(const std::string& name) const;

    // Called after each call is logged; cleared by Clear.
    std::function<void(const Call&)> observer;

private:
    std::vector<Call> calls;
};

} // namespace Marrowbeck::Testing

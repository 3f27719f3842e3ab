#include "framework/testing/Marrowbeck_CallLog.h"

#include <algorithm>

namespace Marrowbeck::Testing
{

CallLog& CallLog::Get()
{
    static CallLog log;
    return log;
}

void CallLog::Clear()
{
    calls.clear();
    observer = nullptr;
}

void CallLog::Add(std::string name, std::vector<std::string> arguments)
{
    calls.push_back(Call{std::move(name), std::move(arguments)});
    if (observer)
        observer(calls.back());
}

std::vector<std::string> CallLog::Names(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const Call& call : calls)
    {
        // compare(0, size, prefix) == 0 keeps names that start with prefix. An empty prefix
        // matches every name.
        if (call.name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(call.name);
    }
    return names;
}

std::ptrdiff_t CallLog::IndexOf(const std::string& name, std::size_t from) const
{
    for (std::size_t i = from; i < calls.size(); ++i)
    {
        if (calls[i].name == name)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

const Call* CallLog::Find(const std::string& name) const
{
    const std::ptrdiff_t index = IndexOf(name);
    return index < 0 ? nullptr : &calls[static_cast<std::size_t>(index)];
}

std::size_t CallLog::Count(const std::string& name) const
{
    // Counts every call with exactly this name, including repeats, so it gives 0 when the name
    // never occurs.
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.name == name; }));
}

} // namespace Marrowbeck::Testing

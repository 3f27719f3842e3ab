/*
 * The names, fixed at construction, define the valid index range. Every call is logged before
 * anything else, so out-of-range and failed requests still appear in the log.
 */
#include "framework/testing/Marrowbeck_TestLevelFactory.h"

#include "framework/testing/Marrowbeck_CallLog.h"

namespace Marrowbeck::Testing
{

TestLevelFactory::TestLevelFactory(std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back("Level" + std::to_string(i));
}

TestLevelFactory::TestLevelFactory(std::vector<std::string> levelNames) : names(std::move(levelNames))
{
}

LevelHandle TestLevelFactory::CreateLevel(std::uint32_t index)
{
    CallLog::Get().Add("factory.CreateLevel", {std::to_string(index)});
    // Checked before the builder, so the builder never sees an index at or past the name count;
    // with no names every request gives an empty handle.
    if (index >= names.size())
        return LevelHandle();
    if (builder)
        return builder(index);
    LevelHandle level(new Level());
    level->SetNameValue(names[index].c_str());
    return level;
}

void TestLevelFactory::OnLevelCreated(std::uint32_t index)
{
    CallLog::Get().Add("factory.OnLevelCreated", {std::to_string(index)});
}

void TestLevelFactory::Reset()
{
    CallLog::Get().Add("factory.Reset");
}

bool TestLevelFactory::GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const
{
    CallLog::Get().Add("factory.GetLevelIndexByName", {name.ToStd()});
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // Exact comparison; with duplicate names the lowest index wins, and on no match `index` is
        // left untouched.
        if (names[i] == name.ToStd())
        {
            index = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}

} // namespace Marrowbeck::Testing

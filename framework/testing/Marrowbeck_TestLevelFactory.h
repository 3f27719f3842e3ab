#pragma once
// A level factory for tests: levels by index and by name ("Level0", "Level1" ... unless the
// test names them), made as plain levels or by a builder the test sets. Its calls go to the
// call log ("factory.CreateLevel" with the index, "factory.OnLevelCreated", "factory.Reset",
// "factory.GetLevelIndexByName" with the name).

#include "framework/Marrowbeck_LevelFactory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Marrowbeck::Testing
{

class TestLevelFactory : public LevelFactory
{
public:
    // `count` levels named "Level0" ... "Level<count-1>".
    explicit TestLevelFactory(std::uint32_t count);
    explicit TestLevelFactory(std::vector<std::string> levelNames);
    std::size_t GetSize() const override { return sizeof(TestLevelFactory); }

    std::uint32_t GetLevelsCount() const override { return static_cast<std::uint32_t>(names.size()); }
    // Null for an index that is not below the count; otherwise the builder's level, or a plain
    // level with the index's name.
    LevelHandle CreateLevel(std::uint32_t index) override;
    void OnLevelCreated(std::uint32_t index) override;
    void Reset() override;
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override;

    const std::vector<std::string>& GetNames() const { return names; }

    // When set, makes the level of an index below the count.
    std::function<LevelHandle(std::uint32_t index)> builder;

private:
    std::vector<std::string> names;
};

} // namespace Marrowbeck::Testing

#pragma once
// The game's level factory until the generated levels exist: it knows the nineteen levels by
// index and by name and builds each as an empty named level of its level class with a HUD layer
// (index 0) and a map layer (index 1).

#include "framework/Marrowbeck_LevelFactory.h"

class StandInLevelFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(StandInLevelFactory); }

    std::uint32_t GetLevelsCount() const override;
    // Null for an index that is not below the count.
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override;
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override;
};

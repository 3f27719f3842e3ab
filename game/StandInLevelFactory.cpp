/*
 * Builds the game's levels from the name table. A valid index gets a level of that index's class,
 * named from the table, with a HUD layer appended and then a map layer. The append order fixes
 * their indices, and SpawnCopy relies on the map being layer 1.
 */
#include "game/StandInLevelFactory.h"

#include "framework/Marrowbeck_Layer.h"
#include "game/LevelClasses.h"
#include "game/LevelNames.h"

#include <string>

std::uint32_t StandInLevelFactory::GetLevelsCount() const
{
    return static_cast<std::uint32_t>(kLevelNames.size());
}

Marrowbeck::LevelHandle StandInLevelFactory::CreateLevel(std::uint32_t index)
{
    // An index equal to the count is already out of range and gives an empty handle.
    if (index >= kLevelNames.size())
        return Marrowbeck::LevelHandle();
    Marrowbeck::LevelHandle level(CreateLevelOfClass(index));
    level->SetNameValue(Core::String(std::string(kLevelNames[index])));
    // Nothing draws yet: the window shows black instead of what the last frame left.
    level->SetClearBackBufferValue(true);
    Core::ObjectHandle<Marrowbeck::Layer> hud(CORE_NEW Marrowbeck::Layer(0.0f));
    hud->SetNameValue("HUD");
    // Appended first, so the HUD is layer 0 and the map that follows is layer 1.
    level->AppendLayer(hud.Get());
    Core::ObjectHandle<Marrowbeck::Layer> map(CORE_NEW Marrowbeck::Layer(0.0f));
    map->SetNameValue("Map");
    level->AppendLayer(map.Get());
    return level;
}

bool StandInLevelFactory::GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const
{
    // The view points at the name's own characters, so nothing is copied.
    return FindLevelIndexByName(std::string_view(name.data(), name.size()), index);
}

#pragma once
// The content of the playing levels, one group of tables per source file; Levels_Content.cpp
// gathers them with the rest of the level content.

#include "game/levels/Levels_Rows.h"

#include <span>

namespace Levels
{

// The tutorial (level 0): its HUD layer, its map layer with four fixed joints, and its camera
// layer, which has no rows (the camera is the level builder's).
std::span<const LayerTable> TutorialTables();
// The campaign stages (levels 1 and 12): their HUD layers, their map layers and level 12's camera
// layer, which has no rows.
std::span<const LayerTable> CampaignTables();
// The survival level (level 2): its HUD layer, its map layer with six fixed joints, and its
// camera layer, which has no rows.
std::span<const LayerTable> SurvivalTables();

} // namespace Levels

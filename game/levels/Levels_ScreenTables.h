#pragma once
// The content of the screen levels, one group of tables per source file; Levels_Content.cpp
// gathers them with the rest of the level content.

#include "game/levels/Levels_Rows.h"

#include <span>

namespace Levels
{

// The start screen (level 15), the main menu (level 3) and the game-mode screen (level 4).
std::span<const LayerTable> StartAndMenuTables();
// The four loading screens (levels 10, 16, 17 and 18).
std::span<const LayerTable> LoadingScreenTables();
// The controls screen (level 5), the options screen (14), the high-score table (6) and the
// name-entry screen (13).
std::span<const LayerTable> ControlsOptionsAndScoreTables();
// The game-over screen (level 8), the victory screen (level 9) and the stage-cleared screen
// (level 11).
std::span<const LayerTable> ResultScreenTables();
// The credits screen (level 7).
std::span<const LayerTable> CreditsTables();

} // namespace Levels

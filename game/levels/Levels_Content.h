#pragma once
// Every layer table of the game's levels compiled into the program, in level and layer order.
// The level content adds its tables here as it arrives.

#include "game/levels/Levels_Rows.h"

#include <span>

namespace Levels
{

std::span<const LayerTable> GetLayerTables();

} // namespace Levels

#include "game/levels/Levels_Content.h"

namespace Levels
{

std::span<const LayerTable> GetLayerTables()
{
    // No level's rows are compiled in yet.
    return {};
}

} // namespace Levels

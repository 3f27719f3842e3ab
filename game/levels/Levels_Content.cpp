/*
 * Joins the layer tables of every level group into one list on first request.
 */
#include "game/levels/Levels_Content.h"

#include "game/levels/Levels_PlayTables.h"
#include "game/levels/Levels_ScreenTables.h"

#include <vector>

namespace Levels
{

std::span<const LayerTable> GetLayerTables()
{
    // Initialised once on the first call and kept to program end, so the span returned stays
    // valid; groups are appended in the order listed.
    static const std::vector<LayerTable> tables = [] {
        std::vector<LayerTable> all;
        for (const std::span<const LayerTable> group : {
                 TutorialTables(),
                 CampaignTables(),
                 SurvivalTables(),
                 StartAndMenuTables(),
                 LoadingScreenTables(),
                 ControlsOptionsAndScoreTables(),
                 ResultScreenTables(),
                 CreditsTables(),
             })
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return tables;
}

} // namespace Levels

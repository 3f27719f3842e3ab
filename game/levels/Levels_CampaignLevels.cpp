// Levels 1 and 12, the campaign stages: the rows of their HUD layers, in each level's own
// creation order.

#include "game/levels/Levels_PlayKinds.h"
#include "game/levels/Levels_PlayTables.h"

#include <iterator>

namespace Levels
{
namespace
{
using namespace Kinds;

// ---- Level 12, "Campaign_PartII_Level_12" ----

constexpr ObjectRow kStageTwoHudRows[] = {
    kFpsText.At(-398, -193),
    kScoreText.At(-50, -352),
    kToggleText.At(227, -289),
    kToPauseText.At(74, -289),
    kToReturnText.At(-59, -22),
    kToResumeText.At(-25, 59),
    kPauseText.At(-169, 7),
    kIntroText.Saying("Campaign Stage II: 'The Massacre'").At(-150, -250),
    kBlackBand.At(0, 250),
    kBlackBand.At(0, -250),
    kF12Key.At(207, -278),
    kPauseBackground.At(-7, 11),
    kEscStaticKey.At(55, -278),
    kFullFrame.At(-238, 249),
    kEscKey.At(-45, 72),
    kBackspaceKey.At(-96, -13),
    kPowerSquare.Named("combo300").At(-165, 237),
    kPowerSquare.Named("combo100").At(-201, 237),
    kPowerSquare.Named("combo200").At(-183, 237),
    kHealthBar.At(-185, 253),
    kPowerBar.At(-266, 220),
    kSideFrame.At(-239, 249),
};

// ---- Level 1, "Campaign_PartI_Level_1" ----

constexpr ObjectRow kStageOneHudRows[] = {
    kScoreText.At(-57, -360),
    kToggleText.At(227, -289),
    kToPauseText.At(74, -289),
    kFpsText.At(-397, -193),
    kToReturnText.At(-52, -22),
    kToResumeText.At(-18, 59),
    kPauseText.At(-169, 3).Z(5),
    kIntroText.Saying("Campaign Stage I: 'The Encroaching Shadow'").At(-150, -250),
    kBlackBand.At(0, -250),
    kBlackBand.At(0, 250),
    kF12Key.At(207, -278),
    kFullFrame.At(-238, 250),
    kPauseBackground.At(0, 11),
    kEscStaticKey.At(55, -278),
    kEscKey.At(-38, 72),
    kBackspaceKey.At(-89, -13),
    kPowerBar.At(-266, 221),
    kPowerSquare.Named("combo100").At(-201, 237),
    kPowerSquare.Named("combo200").At(-183, 237),
    kPowerSquare.Named("combo300").At(-165, 237),
    kHealthBar.At(-185, 254),
    kSideFrame.At(-238, 250),
};
static_assert(std::size(kStageTwoHudRows) == 22 && std::size(kStageOneHudRows) == 22);

constexpr LayerTable kTables[] = {
    {1, 0, kStageOneHudRows, {}},
    {12, 0, kStageTwoHudRows, {}},
    {12, 2, {}, {}},
};
} // namespace

std::span<const LayerTable> CampaignTables()
{
    return kTables;
}

} // namespace Levels

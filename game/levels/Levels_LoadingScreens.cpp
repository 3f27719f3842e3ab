// Levels 10, 16, 17 and 18: the loading screens. They differ only in the saying ("quote") and its
// position. A saying keeps its doubled apostrophes, its leading and trailing blanks and level 18's
// tab; its lines are parted by line feeds, with none at the end. The sources after the dashes are
// the game's own invented sages.

#include "game/levels/Levels_ScreenTables.h"

namespace Levels
{
namespace
{
constexpr float kOneSecond[] = {1.0f};
constexpr AnimationRow kBackdrop[] = {{"S1.png", 1, 1, kOneSecond}};

constexpr TextRow kLoadingLine =
    TextRow{.text = "Loading Game World...", .font = "HIT_FONT", .name = "text0"}.At(-241, -9).Z(5);
constexpr TextRow kQuote = TextRow{.font = "HIT_FONT", .name = "quote"}.Scaled(0.5f, 0.5f).Z(5);
constexpr ObjectRow kBackdropRow =
    SpriteRow{.name = "s1", .animations = kBackdrop, .actorIndex = 54, .body = &kRectangleBody}.Opacity(0.6f);

constexpr ObjectRow kCampaignIRows[] = {
    kLoadingLine,
    kQuote
        .Saying("''The Ultimate Warrior leaves no openings - \n"
                "        Except in his mind.'' - Master Oren Valk")
        .At(-232, -236),
    kBackdropRow,
};
constexpr ObjectRow kCampaignIIRows[] = {
    kLoadingLine,
    kQuote
        .Saying("''It is hard to be impossible for others to cut down.''\n"
                "                               - Sister Ilsa Thornwick")
        .At(-271, -220),
    kBackdropRow,
};
constexpr ObjectRow kSurvivalRows[] = {
    kLoadingLine,
    kQuote
        .Saying("''One mind, any weapon.'' \n"
                "  - Grandmother Yessa Quill")
        .At(-148, -210),
    kBackdropRow,
};
constexpr ObjectRow kTutorialRows[] = {
    kLoadingLine,
    kQuote
        .Saying("''The more you sweat in training,\n"
                " the less you will bleed in battle.''\n"
                " \t              - Drillmaster Bren Harrowgate")
        .At(-188, -193),
    kBackdropRow,
};

constexpr LayerTable kTables[] = {
    {10, 1, kCampaignIRows, {}},
    {16, 1, kCampaignIIRows, {}},
    {17, 1, kSurvivalRows, {}},
    {18, 1, kTutorialRows, {}},
};
} // namespace

std::span<const LayerTable> LoadingScreenTables()
{
    return kTables;
}

} // namespace Levels

// Levels 8, 9 and 11: the game-over picture, fixed on the screen in the HUD layer, and the
// victory and stage-cleared screens, which share their layout: a caption, the "continue" item
// their StageClearCursorClass cursor enlarges and clicks, the backdrop and the cursor. Every body
// here tests bounding rectangles only.

#include "game/levels/Levels_ScreenTables.h"

namespace Levels
{
namespace
{
constexpr float kOneSecond[] = {1.0f};
// Five of the 3 x 2 cells; the sixth is never shown.
constexpr float kCursorFrames[] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f};

// The cursor class never changes its colour, so this stays.
constexpr Rgba kCursorBlue{0.0f, 0.6f, 0.8f, 1.0f};

constexpr const BodyRow* kBody = &kRectangleBody;

// ---- Level 8: game over ----

constexpr AnimationRow kGameOver[] = {{"GAME_OVER.png", 1, 1, kOneSecond}};

// In layer 0: the HUD flag keeps it in place whatever the camera does; its body goes to layer
// 0's collision layer.
constexpr ObjectRow kGameOverRows[] = {
    SpriteRow{.name = "game_over", .animations = kGameOver, .actorIndex = 82, .body = kBody},
};

// ---- Levels 9 and 11: victory and stage cleared ----

constexpr AnimationRow kBackdrop[] = {{"c4.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCursor[] = {{"CURSOR.png", 3, 2, kCursorFrames}};

// Both items stand at (31, -181), inside the rectangle in which the cursor points at them.
constexpr TextRow kContinue = TextRow{.font = "HIT_FONT", .name = "continue"}.At(31, -181).Z(5);
constexpr ObjectRow kBackdropRow = SpriteRow{.name = "bg", .animations = kBackdrop, .actorIndex = 83, .body = kBody};
constexpr SpriteRow kCursorRow = SpriteRow{.className = "StageClearCursorClass",
                                           .name = "cursor",
                                           .animations = kCursor,
                                           .actorIndex = 64,
                                           .body = kBody}
                                     .Z(10)
                                     .Rotated(25)
                                     .Coloured(&kCursorBlue);

constexpr ObjectRow kVictoryRows[] = {
    TextRow{.text = "Campaign Complete", .font = "HIT_FONT", .name = "text0"}.At(-320, 6).Scaled(1.5f, 1.5f).Z(1),
    kContinue.Saying("Next"),
    kBackdropRow,
    kCursorRow.At(12, -146),
};

constexpr ObjectRow kStageClearedRows[] = {
    kContinue.Saying("Continue..."),
    TextRow{.text = "Stage Cleared", .font = "HIT_FONT", .name = "stage_cleared"}.At(-300, -54).Scaled(2, 2).Z(20),
    kBackdropRow,
    kCursorRow.At(-191, -168),
};

constexpr LayerTable kTables[] = {
    {8, 0, kGameOverRows, {}},
    {9, 1, kVictoryRows, {}},
    {11, 1, kStageClearedRows, {}},
};
} // namespace

std::span<const LayerTable> ResultScreenTables()
{
    return kTables;
}

} // namespace Levels

// Levels 15, 3 and 4: the start screen's logos, the main menu with its cursor and clouds, and the
// game-mode screen. Every body here tests bounding rectangles only; the clouds keep the velocity
// they are given.

#include "game/levels/Levels_ScreenTables.h"

namespace Levels
{
namespace
{
constexpr float kOneSecond[] = {1.0f};
constexpr float kCloudFrame[] = {0.2f};
// Five of the 3 x 2 cells; the sixth is never shown.
constexpr float kCursorFrames[] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f};
constexpr float kHopFrames[] = {0.3f, 0.3f};
// Ten of the 4 x 3 cells; the last two are never shown.
constexpr float kFlameFrames[] = {0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f};

constexpr Rgba kMenuGrey{0.6f, 0.6f, 0.6f, 1.0f};
constexpr Rgba kCursorBlue{0.0f, 0.6f, 0.8f, 1.0f};

constexpr const BodyRow* kBody = &kRectangleBody;

// ---- Level 15: the start screen ----

constexpr AnimationRow kBlack[] = {{"BLACK.png", 1, 1, kOneSecond}};
constexpr AnimationRow kMarrowbeck[] = {{"MARROWBECK.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTeamLogo[] = {{"TEAM_LOGO.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCalwickLogo[] = {{"CALWICK_LOGO.png", 1, 1, kOneSecond}};

// The logos are made in another order than the one in which they fade in.
constexpr ObjectRow kStartScreenRows[] = {
    SpriteRow{.name = "black", .animations = kBlack, .actorIndex = 0}.Scaled(1, 7),
    SpriteRow{.name = "marrowbeck_logo", .animations = kMarrowbeck, .actorIndex = 98, .body = kBody}.Opacity(0).Z(1),
    SpriteRow{.name = "team_logo", .animations = kTeamLogo, .actorIndex = 99, .body = kBody}.At(0, -72).Opacity(0).Z(1),
    SpriteRow{.name = "calwick_logo", .animations = kCalwickLogo, .actorIndex = 100, .body = kBody}
        .Opacity(0)
        .Z(1)
        .Scaled(0.9f, 0.9f),
};

// ---- Level 3: the main menu ----

constexpr AnimationRow kMainMenu[] = {{"MAIN_MENU.png", 1, 1, kOneSecond}};
constexpr AnimationRow kPlay[] = {{"PLAY.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCredits[] = {{"CREDITS.png", 1, 1, kOneSecond}};
constexpr AnimationRow kOptions[] = {{"OPTIONS.png", 1, 1, kOneSecond}};
constexpr AnimationRow kHighScores[] = {{"HIGHSC.png", 1, 1, kOneSecond}};
constexpr AnimationRow kExit[] = {{"EXIT.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTutorial[] = {{"Tutorial.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCursor[] = {{"CURSOR.png", 3, 2, kCursorFrames}};

constexpr ObjectRow kMenuRows[] = {
    SoundRow{.file = "cursor.wav", .name = "cursor_select_sound"},
    SpriteRow{.name = "main_menu_bg", .animations = kMainMenu, .actorIndex = 57, .body = kBody}.Coloured(&kMenuGrey),
    SpriteRow{.name = "menu_play", .animations = kPlay, .actorIndex = 58, .body = kBody}.At(26, -73),
    SpriteRow{.name = "menu_credits", .animations = kCredits, .actorIndex = 59, .body = kBody}.At(-128, -111),
    SpriteRow{.name = "menu_htp", .animations = kOptions, .actorIndex = 60, .body = kBody}.At(-168, -201),
    SpriteRow{.name = "menu_highscores", .animations = kHighScores, .actorIndex = 61, .body = kBody}.At(230, -187),
    SpriteRow{.name = "menu_exit", .animations = kExit, .actorIndex = 62, .body = kBody}.At(17, -225),
    SpriteRow{.name = "menu_tutorial", .animations = kTutorial, .actorIndex = 63, .body = kBody}.At(178, -111),
    SpriteRow{.className = "MenuCursorClass", .name = "cursor", .animations = kCursor, .actorIndex = 64, .body = kBody}
        .At(12, -146)
        .Rotated(25)
        .Coloured(&kCursorBlue),
};

constexpr AnimationRow kCloud0[] = {{"CLOUD0.png", 1, 1, kCloudFrame}};
constexpr AnimationRow kCloud1[] = {{"CLOUD_1.png", 1, 1, kOneSecond}};
constexpr AnimationRow kRedCloud[] = {{"RED_CLOUD1.png", 1, 1, kOneSecond}};
constexpr PhysicsRow kDriftLeft{1.0f, Math::Vector2D(-1.0f, 0.0f), nullptr};
constexpr PhysicsRow kDriftRight{1.0f, Math::Vector2D(1.0f, 0.0f), nullptr};

// Each row makes its own animation object, also where clouds share an image.
constexpr SpriteRow kCloudA{.name = "cloud", .animations = kCloud0, .actorIndex = 65};
constexpr SpriteRow kCloudB{.name = "cloud", .animations = kCloud1, .actorIndex = 66};
constexpr SpriteRow kRedCloudRow = SpriteRow{.name = "red_cloud", .animations = kRedCloud, .actorIndex = 67}.Scaled(0.5f, 0.5f);

constexpr ObjectRow kCloudRows[] = {
    kCloudA.At(-156, 10).Physics(&kDriftLeft),
    kCloudB.At(-174, 172).Physics(&kDriftLeft),
    kCloudA.At(323, 18).Physics(&kDriftRight),
    kCloudA.At(-99, -221).Physics(&kDriftLeft),
    kCloudB.At(-14, -36).Physics(&kDriftRight),
    kCloudB.At(189, 102).Physics(&kDriftRight),
    kCloudB.At(146, -192).Physics(&kDriftRight),
    kRedCloudRow.At(-274, 19).Physics(&kDriftLeft),
    kRedCloudRow.At(324, 7).Physics(&kDriftRight),
};

// ---- Level 4: the game-mode screen ----

// Animation 0 is the left choice, animation 1 the right one.
constexpr AnimationRow kGameMode[] = {{"GAME_MODE_1.png", 1, 1, kOneSecond}, {"GAME_MODE_2.png", 1, 1, kOneSecond}};
constexpr AnimationRow kImpHopping[] = {{"IMP_HOPPING.png", 2, 1, kHopFrames}};
constexpr AnimationRow kFlames[] = {{"FLAMES.png", 4, 3, kFlameFrames}};

// The two figures carry actor indices but no body.
constexpr ObjectRow kGameModeRows[] = {
    SpriteRow{.className = "GameModeClass", .name = "game_mode", .animations = kGameMode, .actorIndex = 68, .body = kBody},
    SpriteRow{.name = "left_sprite", .animations = kImpHopping, .actorIndex = 69}.At(-209, -28).Scaled(2, 2),
    SpriteRow{.name = "right_sprite", .animations = kFlames, .actorIndex = 53}.At(255, 13),
    SpriteRow{.name = "cursor", .animations = kCursor, .actorIndex = 64, .body = kBody}
        .At(-18, 11)
        .Rotated(25)
        .Coloured(&kCursorBlue),
};

constexpr LayerTable kTables[] = {
    {15, 1, kStartScreenRows, {}},
    {3, 1, kMenuRows, {}},
    {3, 3, kCloudRows, {}},
    {4, 1, kGameModeRows, {}},
};
} // namespace

std::span<const LayerTable> StartAndMenuTables()
{
    return kTables;
}

} // namespace Levels

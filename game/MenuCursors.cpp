/*
 * Cursor sprites for the menu screens. Each frame a cursor moves to the point ScreenInput gives
 * for the system cursor, scales the entry or text under it, turns yellow over a tint area and, on
 * a confirm key or left-button input, asks for another level. OnStart first moves the system
 * cursor to a fixed screen point so the sprite starts there. The main and option menus keep the
 * hovered entry number (1-based, 0 for none) between frames, so they can reset the old entry's
 * scale and play the select sound on a change.
 */
#include "game/MenuCursors.h"

#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "game/ScreenInput.h"

#include <algorithm>

// Ties each cursor class to the name string given with it.
CORE_IMPLEMENT_CLASS(MenuCursorClass, "MenuCursorClass")
CORE_IMPLEMENT_CLASS(GameModeClass, "GameModeClass")
CORE_IMPLEMENT_CLASS(ControlsCursorClass, "ControlsCursorClass")
CORE_IMPLEMENT_CLASS(HighscoreAndCreditsCursorClass, "HighscoreAndCreditsCursorClass")
CORE_IMPLEMENT_CLASS(StageClearCursorClass, "StageClearCursorClass")
CORE_IMPLEMENT_CLASS(OptionCursorClass, "OptionCursorClass")

using MenuCursors::kEnlarged;
using MenuCursors::kHighlighted;
using MenuCursors::kWhite;
using MenuCursors::kYellow;
using ScreenInput::InOpenRectangle;
using ScreenInput::InTruncatedRegion;
using ScreenInput::IsButtonPressed;
using ScreenInput::IsButtonTriggered;
using ScreenInput::IsKeyTriggered;
using ScreenInput::RequestLevel;

namespace
{

// Button index passed to the ScreenInput button queries for the left mouse button.
constexpr int kLeftButton = 0;

// Integer bounds tested with InTruncatedRegion; these are the hover and click areas of the main
// and option menus' entries.
struct Region
{
    int minX, maxX, minY, maxY;
};

// Float bounds tested with InOpenRectangle, used for click areas and for the tint areas that turn
// the cursor yellow.
struct Rectangle
{
    float minX, maxX, minY, maxY;
};

bool Inside(const Math::Vector2D& position, const Rectangle& r)
{
    return InOpenRectangle(position, r.minX, r.maxX, r.minY, r.maxY);
}

// Tolerates a missing object, so a level without the named sprite or text just skips the scaling.
void SetScaleOf(Marrowbeck::GameObject* object, float scale)
{
    if (object)
        object->SetScaleXY(scale, scale);
}

// Moves the system cursor, then the object to where the cursor stands for it.
void StartAt(Marrowbeck::GameObject& cursor, int mouseX, int mouseY)
{
    // The object is set from the following position straight away, so it sits on the cursor before
    // the first UpdateScript.
    ScreenInput::SetCursorPosition(mouseX, mouseY);
    cursor.SetPositionPoint(ScreenInput::GetFollowingPosition());
}

// Returns the position it set, so callers test hover against the same point the sprite was moved
// to.
Math::Vector2D Follow(Marrowbeck::GameObject& cursor)
{
    const Math::Vector2D position = ScreenInput::GetFollowingPosition();
    cursor.SetPositionPoint(position);
    return position;
}

// The sprite enlarged on hover, the region that decides hover and confirm, and a tint rectangle
// one unit wider on every side, e.g. play's x -39..95 against tint -40..96.
struct MenuEntry
{
    const char* sprite;
    Region region;
    Rectangle tint;
};

// The main menu's entries in their order of precedence (the regions of 5 and 6 overlap).
constexpr MenuEntry kMenuEntries[MenuCursorClass::kEntryCount] = {
    {"menu_play", {-39, 95, -113, -39}, {-40, 96, -114, -38}},
    {"menu_tutorial", {77, 295, -131, -79}, {76, 296, -132, -78}},
    {"menu_highscores", {137, 338, -225, -133}, {136, 339, -226, -132}},
    {"menu_exit", {-62, 57, -257, -203}, {-63, 58, -258, -202}},
    {"menu_htp", {-276, -93, -236, -166}, {-277, -92, -237, -165}},
    {"menu_credits", {-233, -55, -260, -79}, {-234, -54, -261, -78}},
};

// Entries are numbered from 1, as FindEntry returns them; 0 or any number past six gives null,
// which SetScaleOf skips. For example, entry 3 looks up menu_highscores.
Marrowbeck::Sprite* MenuEntrySprite(std::int32_t entry)
{
    if (entry < 1 || entry > MenuCursorClass::kEntryCount)
        return nullptr;
    return FindSprite(kMenuEntries[entry - 1].sprite);
}

// Either key counts as a confirm.
bool ConfirmKey()
{
    return IsKeyTriggered(MyGame::kKeyReturn) || IsKeyTriggered(MyGame::kKeySpace);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MenuCursorClass

MenuCursorClass::~MenuCursorClass() = default;

// Starts with no entry hovered, so the first update's reset scales nothing, and puts the cursor at
// screen point (300, 250).
void MenuCursorClass::OnStart()
{
    Sprite::OnStart();
    hoveredEntry = 0;
    StartAt(*this, 300, 250);
}

// The first match in table order wins, so a point where entries 5 and 6 overlap gives 5; the
// result is the 1-based entry or 0.
std::int32_t MenuCursorClass::FindEntry(const Math::Vector2D& position)
{
    for (int i = 0; i < kEntryCount; ++i)
    {
        const Region& r = kMenuEntries[i].region;
        if (InTruncatedRegion(position, r.minX, r.maxX, r.minY, r.maxY))
            return i + 1;
    }
    return 0;
}

// The previous entry's scale is reset before the new one is found. An entry the cursor left goes
// back to 1, while one still hovered is reset and enlarged again in the same frame. The sound
// plays once on entering a new entry and again on a confirm.
void MenuCursorClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    const Math::Vector2D position = Follow(*this);
    const std::int32_t previous = hoveredEntry;
    ResetEntryScale(previous);
    hoveredEntry = FindEntry(position);
    if (hoveredEntry != 0)
        HighlightEntry();
    if (hoveredEntry != previous && hoveredEntry != 0)
        PlaySelectSound();
    // A held button acts in every frame until the level changes.
    if ((ConfirmKey() || IsButtonPressed(kLeftButton)) && hoveredEntry != 0)
    {
        PlaySelectSound();
        RunEntry();
    }
    UpdateTint();
}

void MenuCursorClass::ResetEntryScale(std::int32_t entry)
{
    SetScaleOf(MenuEntrySprite(entry), 1.0f);
}

void MenuCursorClass::HighlightEntry()
{
    SetScaleOf(MenuEntrySprite(hoveredEntry), kHighlighted);
}

// Reads the position Follow set this frame; any of the six tint rectangles, each wider than its
// hover region, turns the cursor yellow.
void MenuCursorClass::UpdateTint()
{
    const Math::Vector2D& position = GetPositionValue();
    const bool over = std::any_of(std::begin(kMenuEntries), std::end(kMenuEntries),
                                  [&](const MenuEntry& entry) { return Inside(position, entry.tint); });
    SetModulationColorValue(over ? kYellow : kWhite);
}

// Plays nothing when the level has no sound of that name.
void MenuCursorClass::PlaySelectSound()
{
    if (Marrowbeck::Sound* sound = FindSound("cursor_select_sound"))
        sound->StartSource(true);
}

// Entry 4 asks the game to exit instead of changing level; 0 does nothing.
void MenuCursorClass::RunEntry()
{
    switch (hoveredEntry)
    {
    case 1:
        RequestLevel(MyGame::kGameModeLevel);
        break;
    case 2:
        RequestLevel(MyGame::kLoadTutorialLevel);
        break;
    case 3:
        RequestLevel(MyGame::kHighscoreLevel);
        break;
    case 4:
        if (Marrowbeck::Game* game = Marrowbeck::Game::GetInstance())
            game->Exit();
        break;
    case 5:
        RequestLevel(MyGame::kOptionMenuLevel);
        break;
    case 6:
        RequestLevel(MyGame::kCreditsLevel);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// GameModeClass

GameModeClass::~GameModeClass() = default;

// The left mode is shown first; from the first update on, SelectMode sets both sprites' visibility
// every frame.
void GameModeClass::OnStart()
{
    Sprite::OnStart();
    if (Marrowbeck::Sprite* left = FindSprite("left_sprite"))
        left->SetVisibleValue(true);
    if (Marrowbeck::Sprite* right = FindSprite("right_sprite"))
        right->SetVisibleValue(false);
}

// Uses the cursor sprite's x after moving it, and falls back to the following position when the
// level has no sprite named cursor.
void GameModeClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    const Math::Vector2D position = ScreenInput::GetFollowingPosition();
    float cursorX = position.x;
    if (Marrowbeck::Sprite* cursor = FindSprite("cursor"))
    {
        cursor->SetPositionPoint(position);
        cursorX = cursor->GetPositionXValue();
    }
    SelectMode(cursorX);
    const bool go = IsKeyTriggered(MyGame::kKeyReturn) || IsButtonPressed(kLeftButton);
    const std::int32_t choice = GetCurrentAnimationIndexValue();
    // Asked for after the level's own keys in the same frame, so these requests win.
    if (choice == kLeftChoice && go)
        RequestLevel(MyGame::kLoadCampaignILevel);
    if (choice == kRightChoice && go)
        RequestLevel(MyGame::kLoadSurvivalLevel);
    else if (IsKeyTriggered(MyGame::kKeyBackspace))
        RequestLevel(MyGame::kStartMenuLevel);
    else if (IsKeyTriggered(MyGame::kKeyQ))
        RequestLevel(MyGame::kCampaignPartIILevel);
}

// Splits the screen at x = 0: x 0 or below picks the left choice, and x = 12 picks the right. The
// animation index set here is the choice UpdateScript reads back.
void GameModeClass::SelectMode(float cursorX)
{
    const bool right = cursorX > 0.0f;
    SetCurrentAnimationIndexValue(right ? kRightChoice : kLeftChoice, false);
    if (Marrowbeck::Sprite* left = FindSprite("left_sprite"))
        left->SetVisibleValue(!right);
    if (Marrowbeck::Sprite* rightSprite = FindSprite("right_sprite"))
        rightSprite->SetVisibleValue(right);
}

// ---------------------------------------------------------------------------------------------
// ControlsCursorClass

namespace
{
// The controls screen's areas, all in the band y -305 to -250: back on the right with its narrower
// tint area, play on the left.
constexpr Rectangle kControlsBack{40, 169, -305, -250};
constexpr Rectangle kControlsBackTint{50, 160, -305, -250};
constexpr Rectangle kControlsPlay{-313, -190, -305, -250};
} // namespace

ControlsCursorClass::~ControlsCursorClass() = default;

// Starts the cursor at screen point (280, 150).
void ControlsCursorClass::OnStart()
{
    Sprite::OnStart();
    StartAt(*this, 280, 150);
}

// The back and play areas do not overlap, so at most one level request comes from a click per
// frame.
void ControlsCursorClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    Follow(*this);
    HandleBack();
    HandlePlay();
    UpdateTint();
}

// Enlarges the back text while hovered and, on a left-button trigger over it, asks for the start
// menu.
void ControlsCursorClass::HandleBack()
{
    const bool over = Inside(GetPositionValue(), kControlsBack);
    SetScaleOf(FindText("back"), over ? kEnlarged : 1.0f);
    if (over && IsButtonTriggered(kLeftButton))
        RequestLevel(MyGame::kStartMenuLevel);
}

void ControlsCursorClass::HandlePlay()
{
    const bool over = Inside(GetPositionValue(), kControlsPlay);
    SetScaleOf(FindText("play"), over ? kEnlarged : 1.0f);
    if (over && IsButtonTriggered(kLeftButton))
        RequestLevel(MyGame::kGameModeLevel);
}

void ControlsCursorClass::UpdateTint()
{
    const Math::Vector2D& position = GetPositionValue();
    // The tint rectangle of "back" is narrower than its click region.
    const bool over = Inside(position, kControlsPlay) || Inside(position, kControlsBackTint);
    SetModulationColorValue(over ? kYellow : kWhite);
}

// ---------------------------------------------------------------------------------------------
// HighscoreAndCreditsCursorClass

namespace
{
// The back text's area, shared by the high-score, credits and option screens, both for clicking
// and for tinting.
constexpr Rectangle kBack{190, 310, -280, -240};
} // namespace

HighscoreAndCreditsCursorClass::~HighscoreAndCreditsCursorClass() = default;

void HighscoreAndCreditsCursorClass::OnStart()
{
    Sprite::OnStart();
    StartAt(*this, 300, 250);
}

void HighscoreAndCreditsCursorClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    // HandleBack gets the point Follow just set, the same point UpdateTint then reads from the
    // sprite.
    HandleBack(Follow(*this));
    UpdateTint();
}

bool HighscoreAndCreditsCursorClass::IsOverBack(const Math::Vector2D& position)
{
    return Inside(position, kBack);
}

void HighscoreAndCreditsCursorClass::HandleBack(const Math::Vector2D& position)
{
    const bool over = IsOverBack(position);
    SetScaleOf(FindText("back"), over ? kEnlarged : 1.0f);
    if (over && IsButtonTriggered(kLeftButton))
        RequestLevel(MyGame::kStartMenuLevel);
}

void HighscoreAndCreditsCursorClass::UpdateTint()
{
    SetModulationColorValue(IsOverBack(GetPositionValue()) ? kYellow : kWhite);
}

// ---------------------------------------------------------------------------------------------
// StageClearCursorClass

namespace
{
// Click and tint area of the continue text.
constexpr Rectangle kContinue{-30, 186, -205, -150};
} // namespace

StageClearCursorClass::~StageClearCursorClass() = default;

void StageClearCursorClass::OnStart()
{
    Sprite::OnStart();
    StartAt(*this, 150, 250);
}

void StageClearCursorClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    Follow(*this);
    HandleContinue();
}

// One class serves the victory and stage-clear levels: the current level index picks the target,
// and on any other level the click does nothing.
void StageClearCursorClass::HandleContinue()
{
    const bool over = Inside(GetPositionValue(), kContinue);
    SetScaleOf(FindText("continue"), over ? kEnlarged : 1.0f);
    if (!over || !IsButtonTriggered(kLeftButton))
        return;
    const std::uint32_t level = ScreenInput::GetCurrentLevelIndex();
    if (level == MyGame::kVictoryLevel)
        RequestLevel(MyGame::kStartMenuLevel);
    else if (level == MyGame::kStageClearLevel)
        RequestLevel(MyGame::kLoadCampaignIILevel);
}

// ---------------------------------------------------------------------------------------------
// OptionCursorClass

namespace
{
// The arrows' hover regions and the full-screen box; in the tint list each arrow's rectangle is
// one unit wider than its region, followed by the shared back area.
constexpr Region kDecrease{-100, -13, 106, 184};
constexpr Region kIncrease{137, 231, 106, 184};
constexpr Rectangle kFullScreenBox{107, 250, -19, 82};
constexpr Rectangle kOptionTints[] = {kFullScreenBox, {-101, -12, 105, 185}, {136, 232, 105, 185}, kBack};

// Maps FindEntry's numbers: 1 to the decrease sprite, 2 to the increase sprite, anything else to
// null.
Marrowbeck::Sprite* VolumeEntrySprite(std::int32_t entry)
{
    if (entry == 1)
        return FindSprite("decrease");
    if (entry == 2)
        return FindSprite("increase");
    return nullptr;
}
} // namespace

OptionCursorClass::~OptionCursorClass() = default;

void OptionCursorClass::OnStart()
{
    Sprite::OnStart();
    hoveredEntry = 0;
    StartAt(*this, 300, 250);
}

// The two regions do not overlap; the result is 1 for decrease, 2 for increase and 0 otherwise.
std::int32_t OptionCursorClass::FindEntry(const Math::Vector2D& position)
{
    if (InTruncatedRegion(position, kDecrease.minX, kDecrease.maxX, kDecrease.minY, kDecrease.maxY))
        return 1;
    if (InTruncatedRegion(position, kIncrease.minX, kIncrease.maxX, kIncrease.minY, kIncrease.maxY))
        return 2;
    return 0;
}

// UpdateVolumeEntries moves the sprite through Follow first, so the back, tint and box checks all
// read this frame's position. The box check runs last, so its yellow is what stays.
void OptionCursorClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    UpdateVolumeEntries();
    HighscoreAndCreditsCursorClass::HandleBack(GetPositionValue());
    UpdateTint();
    UpdateFullScreenBox();
}

void OptionCursorClass::ResetEntryScale(std::int32_t entry)
{
    SetScaleOf(VolumeEntrySprite(entry), 1.0f);
}

void OptionCursorClass::HighlightEntry()
{
    SetScaleOf(VolumeEntrySprite(hoveredEntry), kHighlighted);
}

void OptionCursorClass::UpdateVolumeEntries()
{
    const Math::Vector2D position = Follow(*this);
    const std::int32_t previous = hoveredEntry;
    ResetEntryScale(previous);
    hoveredEntry = FindEntry(position);
    if (hoveredEntry != 0)
        HighlightEntry();
    if (hoveredEntry != previous && hoveredEntry != 0)
        MenuCursorClass::PlaySelectSound();
    // Unlike the main menu, a held button needs a new click.
    if (!(ConfirmKey() || IsButtonTriggered(kLeftButton)) || hoveredEntry == 0)
        return;
    MenuCursorClass::PlaySelectSound();
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    if (!game)
        return;
    const float volume = game->GetMasterVolumeValue();
    // A step that would pass 1.0 sets the volume to exactly 1.0.
    if (hoveredEntry == 1)
        game->SetMasterVolumeValue(volume - kVolumeStep); // the Game keeps it at 0 or above
    else
        game->SetMasterVolumeValue(std::min(volume + kVolumeStep, 1.0f));
}

void OptionCursorClass::UpdateTint()
{
    const Math::Vector2D& position = GetPositionValue();
    const bool over = std::any_of(std::begin(kOptionTints), std::end(kOptionTints),
                                  [&](const Rectangle& r) { return Inside(position, r); });
    SetModulationColorValue(over ? kYellow : kWhite);
}

// Outside the box the tick goes back to scale 1. Inside, the cursor turns yellow, the tick is
// enlarged, and a left-button trigger toggles full screen.
void OptionCursorClass::UpdateFullScreenBox()
{
    Marrowbeck::Sprite* tick = FindSprite("tick");
    if (!Inside(GetPositionValue(), kFullScreenBox))
    {
        SetScaleOf(tick, 1.0f);
        return;
    }
    SetModulationColorValue(kYellow);
    SetScaleOf(tick, kTickEnlarged);
    if (!IsButtonTriggered(kLeftButton))
        return;
    if (MyGame* game = GetMyGame())
    {
        game->AutoToggleFullScreen();
        // What the window got: a switch the display cannot make changes nothing.
        game->fullScreen = game->IsFullScreen();
    }
}

#pragma once
// The menu screens' cursors: one sprite per screen that follows the mouse every frame, enlarges
// the entry it is over, tints itself yellow over an entry and carries the entry out on a click
// (or, on the main, game-mode and options screens, a key). Each is registered under its class
// name and has a constructor from the sprite's animation list for the level builders.
//
// Positions are layer positions of the menus' 800 x 600 view: the cursor stands at
// (mouse x - 300, mouse y - 400). Regions are tested on the position truncated toward zero with
// inclusive bounds, tint and click rectangles on the float position with strict bounds. An entry
// the screen lacks is skipped.

#include "framework/Marrowbeck_Sprite.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

namespace MenuCursors
{
inline constexpr float kEnlarged = 1.3f;
inline constexpr float kHighlighted = 1.8f;
inline constexpr Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace MenuCursors

// The main menu (level 3): six entries, the exit among them.
class MenuCursorClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(MenuCursorClass)

public:
    static constexpr int kEntryCount = 6;

    MenuCursorClass() = default;
    explicit MenuCursorClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    MenuCursorClass(const MenuCursorClass& other) = default;
    ~MenuCursorClass() override;

    MenuCursorClass* Create() override { return CORE_NEW MenuCursorClass(*this); }
    void OnStart() override;
    void UpdateScript(float dt) override;

    void ResetEntryScale(std::int32_t entry);
    void HighlightEntry();
    void UpdateTint();
    // "cursor_select_sound" started again from its beginning.
    static void PlaySelectSound();
    // The entry (1 to 6) whose region holds the position, the first in the table's order; 0.
    static std::int32_t FindEntry(const Math::Vector2D& position);

    std::int32_t hoveredEntry = 0;

private:
    void RunEntry();
};

// The game-mode screen (level 4): the object "game_mode" moves the plain sprite "cursor" and
// shows the choice of the half the cursor is in.
class GameModeClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(GameModeClass)

public:
    static constexpr std::int32_t kLeftChoice = 0;
    static constexpr std::int32_t kRightChoice = 1;

    GameModeClass() = default;
    explicit GameModeClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    GameModeClass(const GameModeClass& other) = default;
    ~GameModeClass() override;

    GameModeClass* Create() override { return CORE_NEW GameModeClass(*this); }
    void OnStart() override;
    void UpdateScript(float dt) override;
    // The choice of a cursor at that x: the right one only right of 0.
    void SelectMode(float cursorX);
};

// The controls screen (level 5): "back" and "play".
class ControlsCursorClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(ControlsCursorClass)

public:
    ControlsCursorClass() = default;
    explicit ControlsCursorClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    ControlsCursorClass(const ControlsCursorClass& other) = default;
    ~ControlsCursorClass() override;

    ControlsCursorClass* Create() override { return CORE_NEW ControlsCursorClass(*this); }
    void OnStart() override;
    void UpdateScript(float dt) override;

    void HandleBack();
    void HandlePlay();
    void UpdateTint();
};

// The high-score and credits screens (levels 6 and 7): "back".
class HighscoreAndCreditsCursorClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(HighscoreAndCreditsCursorClass)

public:
    HighscoreAndCreditsCursorClass() = default;
    explicit HighscoreAndCreditsCursorClass(const Marrowbeck::SpriteAnimationList& animations)
        : Sprite(animations)
    {
    }
    HighscoreAndCreditsCursorClass(const HighscoreAndCreditsCursorClass& other) = default;
    ~HighscoreAndCreditsCursorClass() override;

    HighscoreAndCreditsCursorClass* Create() override
    {
        return CORE_NEW HighscoreAndCreditsCursorClass(*this);
    }
    void OnStart() override;
    void UpdateScript(float dt) override;

    // "back" enlarged over its rectangle, a click there back to the main menu; the options
    // cursor uses it too.
    static void HandleBack(const Math::Vector2D& position);
    static bool IsOverBack(const Math::Vector2D& position);
    void UpdateTint();
};

// The victory and stage-clear screens (levels 9 and 11): "continue". It never tints itself.
class StageClearCursorClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(StageClearCursorClass)

public:
    StageClearCursorClass() = default;
    explicit StageClearCursorClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    StageClearCursorClass(const StageClearCursorClass& other) = default;
    ~StageClearCursorClass() override;

    StageClearCursorClass* Create() override { return CORE_NEW StageClearCursorClass(*this); }
    void OnStart() override;
    void UpdateScript(float dt) override;

    void HandleContinue();
};

// The options screen (level 14): the volume buttons, "back" and the full-screen box.
class OptionCursorClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(OptionCursorClass)

public:
    static constexpr float kVolumeStep = 0.1f;
    static constexpr float kTickEnlarged = 1.2f;

    OptionCursorClass() = default;
    explicit OptionCursorClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    OptionCursorClass(const OptionCursorClass& other) = default;
    ~OptionCursorClass() override;

    OptionCursorClass* Create() override { return CORE_NEW OptionCursorClass(*this); }
    void OnStart() override;
    void UpdateScript(float dt) override;

    void ResetEntryScale(std::int32_t entry);
    void HighlightEntry();
    void UpdateVolumeEntries();
    void UpdateTint();
    // 1 over "decrease", 2 over "increase", else 0.
    static std::int32_t FindEntry(const Math::Vector2D& position);

    std::int32_t hoveredEntry = 0;

private:
    void UpdateFullScreenBox();
};

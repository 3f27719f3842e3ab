#pragma once
// The screen levels as the tests build them: each level object of its level class, each screen
// with the named entries, texts, sounds and cursor object that its classes look up, where the
// cursor regions expect them; the mouse steered by layer position (where a menu cursor stands).

#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/MenuCursors.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include <string>
#include <vector>

namespace ScreensTesting
{

using GameTesting::LevelSpec;
using GameTesting::SpriteSpec;
using GameTesting::TextSpec;

inline SpriteSpec Plain(const std::string& name, Math::Vector2D at = Math::Vector2D(0, 0))
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    return spec;
}

template <class T> SpriteSpec Made(const std::string& name, int animations = 1)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = Math::Vector2D(45, -16);
    spec.make = [animations] { return new T(GameTesting::SheetAnimations(std::vector<int>(animations, 1))); };
    return spec;
}

// Level `index` of its class, its screen's objects in the map layer (layer 1).
inline LevelSpec Screen(std::uint32_t index)
{
    LevelSpec spec = GameTesting::ClassLevel(index);
    GameTesting::LayerSpec& layer = spec.layers[1];
    const auto texts = [&layer](std::vector<std::string> names)
    {
        for (const std::string& name : names)
            layer.texts.push_back(TextSpec{name, "as built " + name});
    };
    switch (index)
    {
    case MyGame::kStartMenuLevel:
        for (const char* name :
             {"menu_play", "menu_tutorial", "menu_highscores", "menu_exit", "menu_htp", "menu_credits"})
            layer.sprites.push_back(Plain(name));
        layer.sprites.push_back(Made<MenuCursorClass>("cursor"));
        layer.sounds.push_back({"cursor_select_sound", true});
        break;
    case MyGame::kGameModeLevel:
        layer.sprites.push_back(Made<GameModeClass>("game_mode", 2));
        layer.sprites.push_back(Plain("cursor"));
        layer.sprites.push_back(Plain("left_sprite"));
        layer.sprites.push_back(Plain("right_sprite"));
        break;
    case MyGame::kControlsLevel:
        texts({"back", "play"});
        layer.sprites.push_back(Made<ControlsCursorClass>("cursor"));
        break;
    case MyGame::kHighscoreLevel:
        texts({"back", "player0", "player1", "player2", "player3", "player4", "score0", "score1", "score2",
               "score3", "score4"});
        layer.sprites.push_back(Made<HighscoreAndCreditsCursorClass>("cursor"));
        break;
    case MyGame::kCreditsLevel:
        texts({"back"});
        layer.sprites.push_back(Made<HighscoreAndCreditsCursorClass>("cursor"));
        break;
    case MyGame::kVictoryLevel:
    case MyGame::kStageClearLevel:
        texts({"continue"});
        layer.sprites.push_back(Made<StageClearCursorClass>("cursor"));
        break;
    case MyGame::kOptionMenuLevel:
        for (int i = 1; i <= 10; ++i)
        {
            SpriteSpec bar = Plain("bar" + std::to_string(i));
            layer.sprites.push_back(bar);
        }
        layer.sprites.push_back(Plain("decrease"));
        layer.sprites.push_back(Plain("increase"));
        layer.sprites.push_back(Plain("tick"));
        texts({"back"});
        layer.sprites.push_back(Made<OptionCursorClass>("cursor"));
        layer.sounds.push_back({"cursor_select_sound", true});
        break;
    case MyGame::kStartScreenLevel:
        for (const char* name : {"black", "marrowbeck_logo", "team_logo", "calwick_logo"})
            layer.sprites.push_back(Plain(name));
        spec.finish = [](Marrowbeck::Level& level)
        {
            // The logos start invisible through their opacity.
            for (const char* name : {"marrowbeck_logo", "team_logo", "calwick_logo"})
                level.GetLayerAt(1)->FindGameObjectByName(name)->SetOpacityValue(0.0f);
        };
        break;
    default:
        break;
    }
    return spec;
}

class ScreensTest : public GameTesting::MyGameTest
{
protected:
    // Every level described as its screen.
    void DescribeScreens()
    {
        for (std::uint32_t index = 0; index < MyGame::kLevelCount; ++index)
            levels->Describe(index, Screen(index));
    }
    MyGame* StartScreens(std::uint32_t level)
    {
        DescribeScreens();
        MyGame* made = StartMyGame(level);
        stepper->PointAt(*made, 0, 0);
        // The first frame starts the objects: a cursor moves the mouse to its start.
        stepper->Step(*made);
        return made;
    }
    // Enough still frames for the mouse to poll again after a switch or a start.
    void Settle(MyGame& game) { stepper->Steps(game, 2); }
    // The cursor to a layer position; the frames until the mouse reads it.
    void MoveTo(MyGame& game, int x, int y)
    {
        stepper->PointAt(game, x, y);
        Settle(game);
    }
    // The left button down for one frame, up before the next.
    void ClickNow(MyGame& game)
    {
        stepper->SetButton(0, true);
        stepper->Step(game);
        stepper->SetButton(0, false);
    }
    void ClickAt(MyGame& game, int x, int y)
    {
        MoveTo(game, x, y);
        ClickNow(game);
    }
    // Whether the select sound was started since the last ask (it is stopped again): the sound
    // object's record, which a sound that has already ended keeps.
    static bool SelectSoundPlayed()
    {
        Marrowbeck::Sound* sound = FindSound("cursor_select_sound");
        if (!sound)
            return false;
        const bool started = sound->WasStartedValue();
        sound->StopSource();
        return started;
    }
    static std::uint32_t Current(MyGame& game) { return game.GetCurrentLevelIndexValue(); }
};

} // namespace ScreensTesting

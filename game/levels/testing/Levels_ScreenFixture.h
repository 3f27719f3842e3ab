#pragma once
// The screen fixture: MyGame over the real MyLevelFactory in an 800 x 600 window under Xvfb, with
// the real engines (OpenAL Soft's null driver), the real GUI manager, the recording network
// layer, the generated resources (each folder of the build's Resources linked into the program
// folder; the static-collision files and the sounds linked one by one, so a test can replace or
// remove one) and the scripted keyboard and mouse. A test builds a level by index, steps frames
// of 1/60 s, moves the mouse in layer units, presses keys and reads the level requested.
//
// Typical use:
//     class StartMenuTest : public Levels::Testing::ScreenTest {};
//     TEST_F(StartMenuTest, PlayLeadsToTheGameMode)
//     {
//         BuildLevel(3);
//         Step();
//         MoveMouse(20, -80);
//         Click();
//         EXPECT_EQ(RequestedLevel(), 4);
//     }

#include "game/MyGame.h"
#include "game/levels/Levels_Content.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"
#include "game/testing/Game_TestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <span>

namespace Levels::Testing
{

enum class NetworkMode
{
    NoNetworkGame,
    Client,
    Server
};

class ScreenTest : public GameTesting::MyGameTest
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // The game starting on `level`, built by its start-up update over these content tables (the
    // compiled-in level content by default); its objects are taken in by the first Step.
    // The factory builds through `steps` when given (the engine's steps otherwise).
    MyGame* BuildLevel(std::uint32_t level, std::span<const LayerTable> tables = GetLayerTables(),
                       std::unique_ptr<RecipeSteps> steps = nullptr);
    // Called by BuildLevel between the game's construction and its start-up update.
    virtual void BeforeStart(MyGame& /*game*/) {}
    // Shuts the running game down (BuildLevel does it before building anew).
    void EndGame();
    // Frames of 1/60 s.
    void Step(int frames = 1);

    // The mouse at layer position (x, y): window position (x + 300, y + 400), y up.
    void MoveMouse(float x, float y);
    void PressButton(int button = 0) { stepper->SetButton(button, true); }
    void ReleaseButton(int button = 0) { stepper->SetButton(button, false); }
    // Pressed during one frame and released after it: a request the click makes is pending.
    void Click(int button = 0);
    // Key indices of the engine's key table; a tapped key is held during one frame.
    void PressKey(int keyIndex) { stepper->Hold(keyIndex); }
    void ReleaseKey(int keyIndex) { stepper->Release(keyIndex); }
    void TapKey(int keyIndex);

    // The level a request of the frames run so far asks for (served by the next frame); none
    // when no request is pending.
    std::optional<std::uint32_t> RequestedLevel() const;
    std::uint32_t CurrentLevel() const;

    // The static-collision file of level L, layer M in the program folder: replaced by this
    // text, or removed.
    void WriteStaticCollisionFile(std::uint32_t level, std::uint32_t layer, const std::string& text);
    void RemoveStaticCollisionFile(std::uint32_t level, std::uint32_t layer);
    // A file below the program folder's "Resources" ("Sounds/heal.wav") removed; only the
    // static-collision files and the sounds can be removed this way (the other folders are
    // linked whole).
    void RemoveResource(const std::string& relative);

    // The network layer's answers for the guard; takes effect for the next level built (and at
    // once for a running game).
    void SetNetworkMode(NetworkMode mode);

    MyGame* running = nullptr;
    Core::ObjectHandle<MyLevelFactory> levelFactory;
    NetworkMode networkMode = NetworkMode::NoNetworkGame;

private:
    void ApplyNetworkMode();
    std::string StaticCollisionFile(std::uint32_t level, std::uint32_t layer) const;
};

} // namespace Levels::Testing

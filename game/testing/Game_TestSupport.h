#pragma once
// Test support for the game logic and the levels: MyGame on the framework's Game fixture (a small
// window under Xvfb, the real collision, physics and sound engines on OpenAL Soft's null driver,
// the real GUI manager, frame limiter off), a level factory of the game's nineteen levels by index
// and name whose levels each test describes, and a frame stepper (scripted keys and mouse, the
// engine clock advanced by the test's dt, one whole Game frame).
//
// Typical use:
//     class PauseTest : public GameTesting::MyGameTest {};
//     TEST_F(PauseTest, EscapePauses)
//     {
//         levels->Describe(0, GameTesting::PlayingLevel());
//         MyGame* game = StartMyGame(0);
//         stepper.Tap(*game, MyGame::kKeyEscape);
//         EXPECT_EQ(game->paused, 1);
//     }

#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "game/MyGame.h"
#include "input/testing/Input_FakeInputDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameTesting
{

// A sprite of a fixture layer. With frames it gets a collision body whose actor has one
// animation of those frames (the shapes carry the game's user ids), or with actorAnimations one
// animation per entry (for sprites that switch animations); with a mass above 0 also a rigid
// body (Euler).
struct SpriteSpec
{
    std::string name;
    Math::Vector2D position;
    std::vector<Collision2D::Testing::FrameSpec> frames;
    std::vector<std::vector<Collision2D::Testing::FrameSpec>> actorAnimations;
    std::uint8_t collisionGroup = 1;
    std::vector<std::uint8_t> collidesWith = {0, 1};
    float mass = 0.0f;
    float inertia = 100.0f;
    // Makes the sprite (a game class, say); a plain Marrowbeck::Sprite without it.
    std::function<Marrowbeck::Sprite*()> make;
};

// A sound object of a WAV file written into the program folder's sounds folder.
struct SoundSpec
{
    std::string name;
    bool looping = true;
};

struct TextSpec
{
    std::string name;
    std::string text;
};

// One layer. Its static-collision text (segments then circles, with user ids) is written to
// "Resources\Layers Collisions\<level>_<layer>.txt" and read by the layer; empty: no file.
struct LayerSpec
{
    std::string name;
    float zOrder = 0.0f;
    std::string staticCollision;
    std::vector<SpriteSpec> sprites;
    std::vector<SoundSpec> sounds;
    std::vector<TextSpec> texts;
};

struct LevelSpec
{
    std::vector<LayerSpec> layers;
    // One streamed music track written for the level's juke-box, started on track 0; none
    // without it.
    bool music = false;
    // Makes the level object (a game level class, say); a plain Marrowbeck::Level without it.
    std::function<Marrowbeck::Level*()> make;
    // Runs after the layers are built.
    std::function<void(Marrowbeck::Level&)> finish;
};

// The stand-in's shape: an empty HUD layer 0 and map layer 1.
LevelSpec EmptyLevel();
// The same shape with the level object of the index's level class.
LevelSpec ClassLevel(std::uint32_t index);

// EmptyLevel with the HUD's bars "hp_bar" and "pow_bar" and power squares "combo100" to
// "combo300" (plain sprites at y 50) in layer 0 and the pop-up templates "combo", "health",
// "hit" and "immune" (their game classes, far off at (-900, -900)) in layer 1, added by `finish`.
LevelSpec PopUpLevel();

// Animations over one generated sheet ("Resources\Animations\TestSheet.png" in the program
// folder, 16 frames), one per entry with that many frames, each frame shown `delay` seconds.
Marrowbeck::SpriteAnimationList SheetAnimations(const std::vector<int>& frameCounts, float delay = 0.05f);
// The hero's nine: standing 4 frames, running 8, jumping 4, slash 6, flurry 8, smash 14, combo
// 10, hurt 4, death 14.
Marrowbeck::SpriteAnimationList HeroAnimations();
// "hero" as the level builders give it: a HeroClass over HeroAnimations, a body circle of
// radius 10 and user id 0 in every frame, a mass-1 rigid body.
SpriteSpec HeroSpec(Math::Vector2D at);
// The same hero whose attack animations also carry their shapes in front of it (x 10 to 30 from
// its centre, facing right): slash circles of user id 11, flurry segments 14, smash segments 13,
// combo circles 15.
SpriteSpec ArmedHeroSpec(Math::Vector2D at);

// The game's nineteen levels by index and name; an index the test did not describe is built as
// EmptyLevel(). Objects are added with a plain add and start at the layer's first update. Each
// build ends with OnLevelCreated, which for level 13 adds a HighScoreForm named "form" to the
// GUI manager, as the game's factory does.
class GameLevelFactory : public Marrowbeck::Testing::TestLevelFactory
{
public:
    GameLevelFactory();
    std::size_t GetSize() const override { return sizeof(GameLevelFactory); }

    void Describe(std::uint32_t index, LevelSpec spec) { specs[index] = std::move(spec); }
    void OnLevelCreated(std::uint32_t index) override;
    // The object of that name in the current level's layer `layer` (null when missing).
    static Marrowbeck::GameObject* Find(std::uint32_t layer, const std::string& name);

private:
    Marrowbeck::LevelHandle Build(std::uint32_t index);
    std::map<std::uint32_t, LevelSpec> specs;
};

// Scripted input and time for whole Game frames.
class FrameStepper
{
public:
    explicit FrameStepper(double startMilliseconds = 1000.0) : clock(startMilliseconds) {}

    // The start-up update: builds and starts the first level (no frame work yet).
    void Start(Marrowbeck::Game& game) { game.Update(); }
    // The engine clock moves on by `dt` seconds and one whole frame runs with that dt.
    void Step(Marrowbeck::Game& game, float dt = 1.0f / 60.0f);
    void Steps(Marrowbeck::Game& game, int count, float dt = 1.0f / 60.0f);
    // Key indices of the engine's key table.
    void Hold(int keyIndex);
    void Release(int keyIndex);
    void ReleaseAll() { device.ReleaseAll(); }
    // Held for one frame, released before the next.
    void Tap(Marrowbeck::Game& game, int keyIndex, float dt = 1.0f / 60.0f);
    // The cursor at (x, y) of the window's client area, y up from the bottom.
    void SetMouse(Marrowbeck::Game& game, int x, int y);
    // The menus' 800 x 600 client area, the cursor where a menu cursor stands at the layer
    // position (x, y): client (x + 300, y + 400).
    void PointAt(Marrowbeck::Game& game, int x, int y);
    void SetButton(int button, bool down) { device.buttons[button] = down; }

    InputTest::FakeInputDevice device;
    Marrowbeck::Testing::ManualClock clock;
};

// MyGame with the real GUI manager over a GameLevelFactory.
class MyGameTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds MyGame (limiter off) starting on `startingLevel` and runs the start-up update.
    MyGame* StartMyGame(std::uint32_t startingLevel);
    // Builds it without the start-up update.
    MyGame* BuildMyGame(std::uint32_t startingLevel);
    // Asks for the level and runs the frame that switches to it.
    void GoTo(MyGame& game, std::uint32_t index);

    // Made by SetUp, so a test describes its levels before the game is built.
    Core::ObjectHandle<GameLevelFactory> levels;
    std::unique_ptr<FrameStepper> stepper;
};

// Whether the level's sound of that name was started and not stopped since: the sound object's
// record, kept on the main thread. Its source's state is no answer: a one-second tone can end,
// and the streaming thread clear the source's started flag, before a loaded machine comes to look.
bool Playing(const char* name);

} // namespace GameTesting

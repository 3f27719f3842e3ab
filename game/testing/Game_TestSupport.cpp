/*
 * Builds game levels for tests from per-index descriptions and drives whole game frames with
 * scripted time and input. GameLevelFactory stores a LevelSpec per level index, and its builder
 * turns each one into a Level with layers, sprites, sounds, texts, static collision and music.
 * Before the engine reads any resource files, the builder writes them into the program folder.
 * Helper functions return common specs: an empty two-layer level, a pop-up level and the hero.
 * MyGameTest creates the factory and a FrameStepper in SetUp, so a test describes levels, then
 * builds or starts MyGame, then steps frames.
 */
#include "game/testing/Game_TestSupport.h"

#include "framework/Marrowbeck_JukeBox.h"
#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/HighScoreForm.h"
#include "game/LevelClasses.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Text.h"
#include "game/LevelNames.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Keyboard.h"
#include "sound/testing/Sound_TestSupport.h"

#include <filesystem>
#include <fstream>

namespace GameTesting
{
namespace
{

std::vector<std::string> LevelNameList()
{
    // Copies the level name table into the vector the base factory takes.
    return std::vector<std::string>(kLevelNames.begin(), kLevelNames.end());
}

// The native path of a file below the program folder ("Resources/Sounds/a.wav").
std::string ProgramFile(const std::string& relative)
{
    return Marrowbeck::Game::GetProgramDirectory().ToStd() + "/" + relative;
}

void WriteFile(const std::string& relative, const std::string& text)
{
    const std::filesystem::path path = ProgramFile(relative);
    std::filesystem::create_directories(path.parent_path());
    // Parent folders are created first so writing into a fresh program folder works; each call
    // overwrites the file, and binary mode writes the text bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// A second of tone, written once per program folder.
bool WriteSound(const std::string& relative, std::uint32_t frames)
{
    const std::filesystem::path path = ProgramFile(relative);
    // An existing file is kept, so a later call with a different frame count does not rewrite it.
    if (std::filesystem::exists(path))
        return true;
    std::filesystem::create_directories(path.parent_path());
    // The callers pass 8000 frames for the one-second tone and 80000 for the music file.
    return SoundTesting::WriteToneWav(path.string(), 1, 8000, frames);
}

Marrowbeck::Sprite* MakeSprite(Marrowbeck::Layer& layer, const SpriteSpec& spec)
{
    Marrowbeck::Sprite* sprite = spec.make ? spec.make() : CORE_NEW Marrowbeck::Sprite();
    sprite->SetNameValue(spec.name.c_str());
    sprite->SetPositionPoint(spec.position);
    // Collision is added only when frames or animations are given; non-empty actorAnimations take
    // precedence, and plain frames become a single animation.
    if (!spec.frames.empty() || !spec.actorAnimations.empty())
    {
        Collision2D::Testing::OwnedActor actor(
            spec.actorAnimations.empty() ? std::vector<std::vector<Collision2D::Testing::FrameSpec>>{spec.frames}
                                         : spec.actorAnimations);
        Collision2D::Testing::BodySpec body;
        body.collisionType = spec.collisionGroup;
        body.collidesWith = spec.collidesWith;
        body.updateOnIdle = true;
        Collision2D::Testing::BodyPointer made = Collision2D::Testing::MakeBody(actor.Get(), body);
        // A non-zero result means the sprite took the body, so the pointer gives up ownership;
        // otherwise the BodyPointer deletes it at the end of this block.
        if (sprite->AddCollisionObject(made.get(), layer.GetCollisionIdValue()) != 0)
            made.release();
        // The Game frees the level's actors at the next switch.
        if (Marrowbeck::Game* game = Marrowbeck::Game::GetInstance())
            game->AddCollisionActor(actor.Release());
    }
    // A zero or negative mass (the default is 0) gives no rigid body; the centre of mass sits at
    // the sprite's origin.
    if (spec.mass > 0.0f)
        sprite->CreateRigidBody(Physics2D::MassProperties(spec.mass, spec.inertia, Math::Vector2D(0, 0)), 0);
    // Added last, so the layer receives the sprite with its name, position and bodies already set.
    layer.Add(sprite);
    return sprite;
}

} // namespace

LevelSpec EmptyLevel()
{
    LevelSpec spec;
    // Index 0 is the HUD layer and index 1 the map layer; PopUpLevel's finish and Find by layer
    // rely on this order.
    spec.layers.resize(2);
    spec.layers[0].name = "HUD";
    spec.layers[1].name = "Map";
    return spec;
}

LevelSpec PopUpLevel()
{
    LevelSpec spec = EmptyLevel();
    for (const char* name : {"hp_bar", "pow_bar", "combo100", "combo200", "combo300"})
    {
        SpriteSpec sprite;
        sprite.name = name;
        sprite.position = Math::Vector2D(0, 50);
        spec.layers[0].sprites.push_back(sprite);
    }
    // Runs after Build has made the layers, so GetLayerAt(1) returns the map layer.
    spec.finish = [](Marrowbeck::Level& level) {
        Marrowbeck::Layer* map = level.GetLayerAt(1);
        auto add = [map](Marrowbeck::Text* text, const char* name) {
            text->SetNameValue(name);
            // Placed far off at (-900, -900) so the pop-up templates stay out of view.
            text->SetPositionXY(-900.0f, -900.0f);
            map->Add(text);
        };
        add(CORE_NEW ComboClass("+15", "COMBO_FONT"), "combo");
        add(CORE_NEW HealthClass("+50", "HEALTH_FONT"), "health");
        add(CORE_NEW HitClass("HIT", "HIT_FONT"), "hit");
        add(CORE_NEW ImmuneClass("IMMUNE", "IMMUNE_FONT"), "immune");
    };
    return spec;
}

LevelSpec ClassLevel(std::uint32_t index)
{
    LevelSpec spec = EmptyLevel();
    // The index is captured by value, and the level object is made on each build rather than once
    // per spec.
    spec.make = [index] { return CreateLevelOfClass(index); };
    return spec;
}

Marrowbeck::SpriteAnimationList SheetAnimations(const std::vector<int>& frameCounts, float delay)
{
    const Tools::SheetLayout layout{4, 4, 8, 8, 16};
    const std::string sheet = ProgramFile("Resources/Animations/TestSheet.png");
    // The sheet is generated once per program folder, and later calls reuse the file.
    if (!std::filesystem::exists(sheet))
    {
        std::filesystem::create_directories(std::filesystem::path(sheet).parent_path());
        Tools::WriteSpriteSheet(sheet, layout);
    }
    Marrowbeck::SpriteAnimationList animations;
    // One animation per entry, all over the same sheet; for example, {4, 8} gives two animations
    // of 4 and 8 frames.
    for (int frames : frameCounts)
        animations.push_back(Marrowbeck::SpriteAnimationHandle(CORE_NEW Marrowbeck::SpriteAnimation(
            Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations\\TestSheet.png", layout.columns,
            layout.rows, frames, delay)));
    return animations;
}

namespace
{
// HeroAnimations and HeroSpec share this list, so the collision actor has one animation per sprite
// animation with the same frame count, for example 14 frames for the sixth.
const std::vector<int> kHeroFrames = {4, 8, 4, 6, 8, 14, 10, 4, 14};
}

Marrowbeck::SpriteAnimationList HeroAnimations()
{
    return SheetAnimations(kHeroFrames);
}

SpriteSpec HeroSpec(Math::Vector2D at)
{
    SpriteSpec spec;
    spec.name = "hero";
    spec.position = at;
    // Each frame holds a rectangle, no segments, and one circle of radius 10 at the centre with
    // user id 0.
    const Collision2D::Testing::FrameSpec body{
        Collision2D::BeckRect(10, -10, 10, -10), {}, {Collision2D::Testing::CircleSpec{Math::Vector2D(0, 0), 10.0f, 0}}, {}};
    for (int frames : kHeroFrames)
        spec.actorAnimations.push_back(std::vector<Collision2D::Testing::FrameSpec>(static_cast<std::size_t>(frames), body));
    spec.mass = 1.0f;
    // Overrides the SpriteSpec default inertia of 100.
    spec.inertia = 0.0f;
    spec.make = [] { return CORE_NEW HeroClass(HeroAnimations()); };
    return spec;
}

SpriteSpec ArmedHeroSpec(Math::Vector2D at)
{
    using Collision2D::Testing::CircleSpec;
    using Collision2D::Testing::SegmentSpec;
    SpriteSpec spec = HeroSpec(at);
    // Changes every frame of one animation: the rectangle is widened and the shapes are appended,
    // so the body circle stays in place.
    auto arm = [&spec](std::size_t animation, const std::vector<SegmentSpec>& segments,
                       const std::vector<CircleSpec>& circles) {
        for (Collision2D::Testing::FrameSpec& frame : spec.actorAnimations[animation])
        {
            // Extends the third rectangle value from 10 to 30 so the rectangle reaches the attack
            // shapes placed at x 10 to 30.
            frame.rectangle = Collision2D::BeckRect(10, -10, 30, -10);
            frame.segments.insert(frame.segments.end(), segments.begin(), segments.end());
            frame.circles.insert(frame.circles.end(), circles.begin(), circles.end());
        }
    };
    // The HeroClass animation constants are used as indices into actorAnimations, which follows
    // the order of kHeroFrames.
    arm(HeroClass::kSlash, {}, {CircleSpec{Math::Vector2D(20, 0), 10.0f, 11}});
    arm(HeroClass::kFlurry, {SegmentSpec{Math::Vector2D(10, -8), Math::Vector2D(30, 8), 14}}, {});
    arm(HeroClass::kSmash, {SegmentSpec{Math::Vector2D(10, 8), Math::Vector2D(30, -8), 13}}, {});
    arm(HeroClass::kCombo, {}, {CircleSpec{Math::Vector2D(20, 0), 10.0f, 15}});
    return spec;
}

GameLevelFactory::GameLevelFactory() : TestLevelFactory(LevelNameList())
{
    // The builder captures this, so the base factory calls Build on this object.
    builder = [this](std::uint32_t index) { return Build(index); };
}

Marrowbeck::GameObject* GameLevelFactory::Find(std::uint32_t layer, const std::string& name)
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    // Each step is null-checked, so the result is null when there is no game, no current level or
    // no such layer.
    Marrowbeck::Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    Marrowbeck::Layer* held = level ? level->GetLayerAt(layer) : nullptr;
    return held ? held->FindGameObjectByName(name.c_str()) : nullptr;
}

Marrowbeck::LevelHandle GameLevelFactory::Build(std::uint32_t index)
{
    const auto found = specs.find(index);
    // An undescribed index builds EmptyLevel; the spec is held by value for the whole build.
    const LevelSpec spec = found != specs.end() ? found->second : EmptyLevel();
    Marrowbeck::LevelHandle level(spec.make ? spec.make() : CORE_NEW Marrowbeck::Level());
    level->SetNameValue(GetNames()[index].c_str());
    for (std::size_t l = 0; l < spec.layers.size(); ++l)
    {
        const LayerSpec& layerSpec = spec.layers[l];
        Core::ObjectHandle<Marrowbeck::Layer> layer(CORE_NEW Marrowbeck::Layer(layerSpec.zOrder));
        layer->SetNameValue(layerSpec.name.c_str());
        level->AppendLayer(layer.Get());
        layer->SetCollisionGrid(Math::Vector2D(-2000, -2000), 4000, 4000, 100);
        if (!layerSpec.staticCollision.empty())
        {
            // For example, layer 1 of a level named "A" gives "A_1.txt"; the file is rewritten on
            // every build, so the spec's current text is the one read.
            const std::string file = GetNames()[index] + "_" + std::to_string(l) + ".txt";
            WriteFile("Resources/Layers Collisions/" + file, layerSpec.staticCollision);
            layer->ReadStaticCollisionFile(Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Layers Collisions\\" +
                                           file.c_str());
        }
        for (const SpriteSpec& sprite : layerSpec.sprites)
            MakeSprite(*layer, sprite);
        for (const SoundSpec& sound : layerSpec.sounds)
        {
            // Sound files are written once per name, so levels that use the same name share one
            // file.
            WriteSound("Resources/Sounds/" + sound.name + ".wav", 8000);
            auto* made = CORE_NEW Marrowbeck::Sound(Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Sounds\\" +
                                                        sound.name.c_str() + ".wav",
                                                    Marrowbeck::Sound::kNotPlaced, 10.0f, sound.looping, 0.0f, true);
            made->SetNameValue(sound.name.c_str());
            layer->Add(made);
        }
        for (const TextSpec& text : layerSpec.texts)
        {
            auto* made = CORE_NEW Marrowbeck::Text(text.text.c_str());
            made->SetNameValue(text.name.c_str());
            layer->Add(made);
        }
    }
    if (spec.music)
    {
        // One music file serves every level with music, because WriteSound skips an existing file.
        WriteSound("Resources/JukeBoxes/Music.wav", 80000);
        Core::StringList tracks{Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\JukeBoxes\\Music.wav"};
        Marrowbeck::JukeBoxHandle box(CORE_NEW Marrowbeck::JukeBox(tracks));
        box->SetRepeatValue(true);
        box->PlayTrack(0);
        box->SetMusicVolumeValue(1.0f, 0.0f);
        level->AttachJukeBox(box.Get());
    }
    // Runs after all layers and the juke-box are attached.
    if (spec.finish)
        spec.finish(*level);
    // Called last, so the hook sees the fully built level's index.
    OnLevelCreated(index);
    return level;
}

void GameLevelFactory::OnLevelCreated(std::uint32_t index)
{
    TestLevelFactory::OnLevelCreated(index);
    // Only the enter-name level gets the form, and only when a HUD exists.
    if (index != MyGame::kEnterNameLevel)
        return;
    GUI::HUD* hud = GUI::HUD::GetInstance();
    if (!hud)
        return;
    Core::ObjectHandle<HighScoreForm> form(CORE_NEW HighScoreForm());
    form->SetNameValue("form");
    hud->AddFormPtr(GUI::ControlHandle(form.Get()));
}

void FrameStepper::Step(Marrowbeck::Game& game, float dt)
{
    // The clock counts milliseconds and is advanced before the frame so the frame reads the new
    // time; the default dt gives about 16.67 ms.
    clock.Advance(static_cast<double>(dt) * 1000.0);
    game.UpdateFrame(dt);
}

void FrameStepper::Steps(Marrowbeck::Game& game, int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Step(game, dt);
}

void FrameStepper::Hold(int keyIndex)
{
    device.Hold(Input::GetVirtualKey(keyIndex));
}

void FrameStepper::Release(int keyIndex)
{
    device.Release(Input::GetVirtualKey(keyIndex));
}

void FrameStepper::Tap(Marrowbeck::Game& game, int keyIndex, float dt)
{
    Hold(keyIndex);
    Step(game, dt);
    // Released after the frame, so the next frame sees the key up.
    Release(keyIndex);
}

void FrameStepper::SetMouse(Marrowbeck::Game& game, int x, int y)
{
    const PAL::WindowHandle window = game.GetWindow().GetHandle();
    PAL::ClientArea area;
    area.width = game.GetResolutionWidthValue();
    area.height = game.GetResolutionHeightValue();
    device.areas[window] = area;
    // Client rows count down from the top; for example, with height 600, y 0 becomes row 599.
    device.cursor = PAL::Point{x, area.height - 1 - y};
}

void FrameStepper::PointAt(Marrowbeck::Game& game, int x, int y)
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    PAL::ClientArea area;
    area.width = kWidth;
    area.height = kHeight;
    device.areas[game.GetWindow().GetHandle()] = area;
    // For example, layer position (0, 0) maps to client (300, 599 - 400 = 199).
    device.cursor = PAL::Point{x + 300, kHeight - 1 - (y + 400)};
}

void MyGameTest::SetUp()
{
    GameTest::SetUp();
    // A skipped test leaves stepper and levels unset.
    if (IsSkipped())
        return;
    // Set before any game is built, so MyGame gets the real HUD.
    guiHook = &GUI::HUD::CreateForGame;
    stepper = std::make_unique<FrameStepper>();
    // Made before the test body runs, so Describe calls come before BuildMyGame.
    levels = new GameLevelFactory();
}

void MyGameTest::TearDown()
{
    // The base fixture is torn down before the stepper and factory are dropped.
    GameTest::TearDown();
    stepper.reset();
    levels = nullptr;
}

MyGame* MyGameTest::BuildMyGame(std::uint32_t startingLevel)
{
    return BuildGameOver<MyGame>(levels.Get(), startingLevel);
}

MyGame* MyGameTest::StartMyGame(std::uint32_t startingLevel)
{
    MyGame* made = BuildMyGame(startingLevel);
    // Start runs only the start-up update; frames need Step.
    stepper->Start(*made);
    return made;
}

void MyGameTest::GoTo(MyGame& game, std::uint32_t index)
{
    game.GoToLevelByIndex(index);
    // The switch happens during this frame, after the request.
    stepper->Step(game);
}

bool Playing(const char* name)
{
    const Marrowbeck::Sound* sound = FindSound(name);
    // A missing sound gives false.
    return sound && sound->WasStartedValue();
}

} // namespace GameTesting

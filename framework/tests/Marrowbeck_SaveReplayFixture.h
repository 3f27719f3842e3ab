#pragma once
// The Game of the save and replay tests: the real GUI manager, a manual clock, the scripted
// input device, and a factory whose levels hold every kind of object a save carries.

#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "gui/Gui_HUD.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "math/Math_Random.h"
#include "physics/Physics_Forces.h"
#include "sound/testing/Sound_TestSupport.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace SaveTests
{

using Bytes = std::vector<std::uint8_t>;

// A sprite driven by the arrow keys, with a little random drift each frame: the keyboard and the
// random generator both reach its pose.
class Walker : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(Walker)

public:
    Walker() = default;
    explicit Walker(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}

    void Update(float dt) override
    {
        Sprite::Update(dt);
        Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
        Input::Keyboard* keyboard = game ? game->GetKeyboard().Get() : nullptr;
        Math::Vector2D velocity;
        if (!keyboard || !GetVelocityVector(velocity))
            return;
        float x = (Marrowbeck::RandomFloat(2.0f) - 1.0f);
        if (keyboard->IsKeyPressed(kRight))
            x += 60.0f;
        if (keyboard->IsKeyPressed(kLeft))
            x -= 60.0f;
        SetVelocityVector(Math::Vector2D(x, velocity.y));
    }

    static constexpr int kLeft = 32;  // key index of the left arrow
    static constexpr int kRight = 34; // and of the right arrow
};

// What a frame can change of an object, compared bit for bit.
struct Pose
{
    std::string name;
    std::uint32_t id = 0;
    float values[6] = {}; // x, y, rotation, velocity x and y, angular velocity
    std::int32_t animation = -1;
    std::int32_t frame = -1;

    bool operator==(const Pose& other) const
    {
        return name == other.name && id == other.id && std::memcmp(values, other.values, sizeof(values)) == 0 &&
               animation == other.animation && frame == other.frame;
    }
};

inline void PrintTo(const Pose& pose, std::ostream* out)
{
    *out << pose.name << "#" << pose.id << " (" << pose.values[0] << ", " << pose.values[1] << ") r" << pose.values[2]
         << " v(" << pose.values[3] << ", " << pose.values[4] << ") w" << pose.values[5] << " a" << pose.animation
         << " f" << pose.frame;
}

class SaveReplayTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        Marrowbeck::Camera::ResetProcessState();
        Marrowbeck::Game::s_oneWayCollision = false;
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
        guiHook = &GUI::HUD::CreateForGame;
        namespace fs = std::filesystem;
        fs::create_directories(programFolder.Path("Saves"));
        fs::create_directories(programFolder.Path("Resources/Animations"));
        fs::create_directories(programFolder.Path("Resources/Sounds"));
        fs::create_directories(programFolder.Path("Resources/Music"));
        fs::create_directories(programFolder.Path("Resources/Layers Collisions"));
        ASSERT_TRUE(Tools::WriteSpriteSheet(programFolder.Path("Resources/Animations/stand.png"),
                                            Tools::SheetLayout{2, 1, 16, 16, 2}));
        ASSERT_TRUE(Tools::WriteSpriteSheet(programFolder.Path("Resources/Animations/walk.png"),
                                            Tools::SheetLayout{2, 1, 16, 16, 2}));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/jump.wav"), 1, 8000, 8000));
        // Ten seconds each: no track ends during a session (a loaded juke-box starts its track
        // again from the beginning, so a track change would not come at the recorded frame).
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Music/one.wav"), 1, 8000, 80000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Music/two.wav"), 1, 8000, 80000));
        std::ofstream(programFolder.Path("Resources/Layers Collisions/floor.txt"))
            << "LineSegments 1\n-400,0,400,0,0,1\nCircles 0\n";
        Marrowbeck::RandomSeed(7);
    }

    void TearDown() override
    {
        GameTest::TearDown();
        clock.reset();
        Marrowbeck::Camera::ResetProcessState();
        Marrowbeck::Game::s_oneWayCollision = false;
    }

    // A Game over two levels of the test level, the first one built and one frame run.
    Marrowbeck::Game* Build()
    {
        auto* levelFactory = new Marrowbeck::Testing::TestLevelFactory(2);
        levelFactory->builder = [this](std::uint32_t index) { return BuildLevel(index); };
        Marrowbeck::Game* made = BuildGameOver<Marrowbeck::Game>(levelFactory, 0);
        made->Update();
        Frame();
        return made;
    }

    // One frame of 16 ms. A level switch or a load restarts the frame clock, and the manual
    // clock stands still inside a frame: the update after one does no frame work, so it is run
    // first.
    void Frame()
    {
        if (game->GetLastFrameTime() == 0.0)
        {
            clock->Advance(16.0);
            game->Update();
        }
        clock->Advance(16.0);
        game->Update();
    }
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    static Marrowbeck::SpriteAnimationHandle Animation(const char* name)
    {
        Marrowbeck::SpriteAnimationHandle animation(new Marrowbeck::SpriteAnimation(
            Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations\\" + name + ".png", 2, 1,
            std::vector<float>{0.05f, 0.05f}));
        animation->SetNameValue(name);
        return animation;
    }

    // A sprite at `at` with the level's collision actor and, when `mass` is not 0, a falling body.
    template <class S = Marrowbeck::Sprite>
    S* AddSprite(Marrowbeck::Layer& layer, const char* name, Math::Vector2D at, float mass)
    {
        auto* sprite = new S(Marrowbeck::SpriteAnimationList{Animation("stand"), Animation("walk")});
        sprite->SetNameValue(name);
        sprite->SetPositionPoint(at);
        sprite->SetLoopValue(true);
        sprite->PlayAnimation(true);
        if (mass != 0.0f)
        {
            Collision2D::Testing::BodySpec spec;
            spec.collisionType = 1;
            spec.collidesWith = {0};
            spec.updateOnIdle = true;
            Collision2D::Testing::BodyPointer body = Collision2D::Testing::MakeBody(actor, spec);
            EXPECT_NE(sprite->AddCollisionObject(body.get(), layer.GetCollisionIdValue()), 0u);
            body.release();
            sprite->SetCollisionActorIndexValue(0);
            EXPECT_TRUE(sprite->CreateRigidBody(Physics2D::MassProperties(mass, 50.0f * mass, Math::Vector2D(0, 0)), 0));
            sprite->AddForceObject(new Physics2D::GravityForce(Math::Vector2D(0, -1), 400.0f));
        }
        layer.Add(sprite);
        return sprite;
    }

    Marrowbeck::LevelHandle BuildLevel(std::uint32_t index)
    {
        using Math::Vector2D;
        Marrowbeck::Game* made = Marrowbeck::Game::GetInstance();
        // The level's collision actor, owned by the Game: a circle of radius 10 in both frames.
        const Collision2D::Testing::FrameSpec frame{
            Collision2D::BeckRect(10, -10, 10, -10), {}, {Collision2D::Testing::CircleSpec{Vector2D(0, 0), 10.0f, 5}}, {}};
        Collision2D::Testing::OwnedActor owned({{frame, frame}, {frame, frame}});
        actor = owned.Release();
        made->AddCollisionActor(actor);

        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        level->SetNameValue(index == 0 ? "First" : "Second");
        Core::ObjectHandle<Marrowbeck::Layer> map(new Marrowbeck::Layer(0.0f));
        map->SetNameValue("map");
        level->AppendLayer(map.Get());
        map->SetCollisionGrid(Vector2D(-500, -500), 1000, 1000, 100);
        map->ReadStaticCollisionFile(Marrowbeck::Game::GetProgramDirectory() +
                                     "\\Resources\\Layers Collisions\\floor.txt");
        Core::ObjectHandle<Marrowbeck::Layer> hud(new Marrowbeck::Layer(1.0f));
        hud->SetNameValue("hud");
        level->AppendLayer(hud.Get());

        if (plainHero)
            AddSprite(*map, "hero", Vector2D(0, 12), 1.0f);
        else
            AddSprite<Walker>(*map, "hero", Vector2D(0, 12), 1.0f);
        Marrowbeck::Sprite* crateA = AddSprite(*map, "crateA", Vector2D(-30, 40), 2.0f);
        AddSprite(*map, "crateB", Vector2D(-25, 90), 1.0f);
        Marrowbeck::Sprite* badge = AddSprite(*map, "badge", Vector2D(-30, 55), 0.0f);
        crateA->MountObject(badge);

        auto* label = new Marrowbeck::Text("Score 0");
        label->SetNameValue("label");
        label->SetPositionXY(-60, 50);
        hud->Add(label);
        auto* sound = new Marrowbeck::Sound(Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Sounds\\jump.wav", 2,
                                            100.0f, false, 0.0f, false);
        sound->SetNameValue("jump");
        map->Add(sound);
        auto* camera = new Marrowbeck::Camera(45.0f);
        camera->SetNameValue("cam");
        camera->SetPositionXY(0, 30);
        map->Add(camera);
        Core::ObjectHandle<Marrowbeck::Viewport> viewport(new Marrowbeck::Viewport(0, 0, 160, 120));
        viewport->SetCameraValue(camera);
        level->AppendViewport(viewport.Get());

        if (scriptedSeed)
        {
            // A scripted level and object, as the save fuzzer's own "seed.lua" runs them.
            std::filesystem::create_directories(programFolder.Path("Resources/Scripts"));
            std::ofstream(programFolder.Path("Resources/Scripts/seed.lua")) << kSeedScript;
            level->SetScriptName("seed.lua");
            level->StartScript();
            auto* scripted = new Marrowbeck::GameObject(nullptr);
            scripted->SetNameValue("scripted");
            scripted->SetScriptName("seed.lua");
            scripted->StartScript(false);
            map->Add(scripted);
        }
        Core::StringList tracks{Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Music\\one.wav",
                                Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Music\\two.wav"};
        Marrowbeck::JukeBoxHandle box(new Marrowbeck::JukeBox(tracks));
        box->SetShuffleValue(true);
        box->SetRepeatValue(true);
        box->PlayTrack(-1);
        level->AttachJukeBox(box.Get());
        return level;
    }

    Marrowbeck::GameObject* Object(const char* name) const
    {
        Marrowbeck::Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
        Marrowbeck::GameObjectList found;
        if (level)
            level->CollectGameObjectsByName(name, found);
        return found.empty() ? nullptr : found.front();
    }
    Marrowbeck::Sprite* Hero() const { return dynamic_cast<Marrowbeck::Sprite*>(Object("hero")); }

    // Every object of the current level, layer by layer.
    // The animation state is left out with `animation` false: the saved form of a sprite does
    // not hold the time spent in its current frame.
    std::vector<Pose> Poses(bool animation = true) const
    {
        std::vector<Pose> poses;
        Marrowbeck::Level* level = game->GetCurrentLevelPtr();
        if (!level)
            return poses;
        Marrowbeck::GameObjectList objects;
        level->CollectGameObjects(objects);
        for (Marrowbeck::GameObject* object : objects)
        {
            Pose pose;
            pose.name = object->GetNameValue().c_str();
            pose.id = object->GetIDValue();
            pose.values[0] = object->GetPositionXValue();
            pose.values[1] = object->GetPositionYValue();
            pose.values[2] = object->GetRotationAngleValue();
            Math::Vector2D velocity;
            if (object->GetVelocityVector(velocity))
            {
                pose.values[3] = velocity.x;
                pose.values[4] = velocity.y;
            }
            float angular = 0.0f;
            if (object->GetAngularVelocityValue(angular))
                pose.values[5] = angular;
            auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(object);
            if (sprite && animation)
            {
                pose.animation = sprite->GetCurrentAnimationIndexValue();
                pose.frame = sprite->GetCurrentFrameIndexValue();
            }
            poses.push_back(pose);
        }
        return poses;
    }

    Bytes ReadFile(const std::string& relative) const
    {
        std::ifstream in(programFolder.Path(relative), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& relative, const Bytes& bytes) const
    {
        std::ofstream(programFolder.Path(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The Game state built here item by item with the parts' own writers; `ends` gets the size
    // after each of the 17 items.
    static Bytes Expected(Marrowbeck::Game& made, std::vector<std::size_t>* ends = nullptr)
    {
        Core::MemoryFile file;
        auto mark = [&] {
            if (ends)
                ends->push_back(file.GetBuffer().GetSize());
        };
        const auto actors = made.GetCollisionAssetsList();
        Core::WriteUInt32(file, static_cast<std::uint32_t>(actors.size()));
        mark();
        for (const Collision2D::CollisionActor* each : actors)
            each->Save(file);
        mark();
        made.GetCollisionEnginePtr()->Save(file);
        mark();
        Core::WriteObjectReference(file, made.GetCurrentLevelPtr());
        mark();
        Core::WriteDouble(file, made.GetLastFrameTime());
        mark();
        Core::WriteInt32(file, made.GetResolutionWidthValue());
        Core::WriteInt32(file, made.GetResolutionHeightValue());
        mark();
        Core::WriteUInt32(file, made.GetCurrentLevelIndexValue());
        Core::WriteUInt32(file, made.GetStartingLevelIndexValue());
        Core::WriteUInt32(file, made.GetRequestedLevelIndexValue());
        mark();
        file.Write8(made.IsLevelChangePending() ? 1 : 0);
        mark();
        file.Write8(Marrowbeck::Game::s_oneWayCollision ? 1 : 0);
        mark();
        file.Write8(made.IsRecording() ? 1 : 0);
        mark();
        made.GetGUIManagerPtr()->Save(file);
        mark();
        file << made.GetTitleValue();
        mark();
        Marrowbeck::Camera::SaveActiveCamera(file);
        mark();
        Core::WriteUInt32(file, Marrowbeck::GameObject::GetNextId());
        mark();
        Physics2D::PhysicsEngine* physics = made.GetPhysicsEnginePtr();
        Core::WriteInt32(file, physics->GetContactListUpdateCallback() == &Marrowbeck::Game::PhysicsContactCallback);
        mark();
        Core::WriteInt32(file, physics->GetContactListUpdateDataPtr() == &made);
        mark();
        Core::WriteObjectReference(file, physics);
        mark();
        return file.GetBuffer().bytes;
    }
    static std::vector<std::size_t> ItemEnds(Marrowbeck::Game& made)
    {
        std::vector<std::size_t> ends;
        Expected(made, &ends);
        return ends;
    }

    // The file with the first stored string `from` (length and characters) replaced by `to`.
    static Bytes ReplaceClassName(const Bytes& bytes, const std::string& from, const std::string& to)
    {
        auto stored = [](const std::string& text) {
            Bytes out;
            const auto length = static_cast<std::uint32_t>(text.size());
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
            out.insert(out.end(), text.begin(), text.end());
            return out;
        };
        const Bytes needle = stored(from);
        const auto found = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
        EXPECT_NE(found, bytes.end()) << from;
        if (found == bytes.end())
            return bytes;
        Bytes out(bytes.begin(), found);
        const Bytes replacement = stored(to);
        out.insert(out.end(), replacement.begin(), replacement.end());
        out.insert(out.end(), found + static_cast<std::ptrdiff_t>(needle.size()), bytes.end());
        return out;
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    InputTest::FakeInputDevice input;
    // The current level's collision actor (owned by the Game).
    Collision2D::CollisionActor* actor = nullptr;
    // The hero as a plain sprite: files that only engine classes can read (the fuzzers' seeds).
    bool plainHero = false;
    // A scripted level and object running "seed.lua" (the save fuzzer writes the same file).
    bool scriptedSeed = false;
    static constexpr const char* kSeedScript = "t = 0\nfunction Constructor() t = 1 end\nfunction Update(dt) t = t + dt end\n";
};

} // namespace SaveTests

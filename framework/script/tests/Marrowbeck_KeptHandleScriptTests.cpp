// Userdata that scripts keep after their engine object went: every kind reads as gone and a call
// through it is an argument error, never a call on the freed object or on the one that took its
// memory.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "physics/Physics_PhysicsEngine.h"
#include "sound/Sound_SoundEngine.h"
#include "sound/testing/Sound_TestSupport.h"

#include <filesystem>

#include <functional>

namespace
{

using Marrowbeck::Testing::ScriptRow;

constexpr const char* kGone = "object no longer exists";

class KeptHandleScriptTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    void ExpectGone(const std::string& chunk)
    {
        const std::string got = Call(chunk);
        EXPECT_NE(got.find(kGone), std::string::npos) << chunk << " gave " << got;
    }
};

TEST_F(KeptHandleScriptTest, AKeptObjectOfEveryKindErrorsOnceItsLayerLetItGo)
{
    // A fresh object then takes the freed memory. (The camera lives on in its viewport.)
    for (const char* name : {"plain", "hero", "label", "beep"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(Call(std::string("held = Game:GetCurrentLevel():GetGameObjects('") + name + "')[1] return held:GetName()"),
                  name);
        ASSERT_EQ(Call("map:RemoveGameObject(held)"), "nil");
        Frame();
        ASSERT_EQ(map->FindGameObjectByName(name), nullptr);
        auto* newcomer = new Marrowbeck::GameObject();
        newcomer->SetNameValue("newcomer");
        map->Add(newcomer);
        Frame();

        ExpectGone("return held:GetName()");
        ExpectGone("held:SetName('x')");
        ExpectGone("return held.GetName(held)");
        // As an argument too.
        ExpectGone("map:RemoveGameObject(held)");
        EXPECT_EQ(Call("return S(held)"), "[object]");
        EXPECT_EQ(newcomer->GetNameValue(), "newcomer");
        EXPECT_EQ(Call("return Game:GetCurrentLevel():GetGameObjects('newcomer')[1]:GetName()"), "newcomer");
        ASSERT_EQ(Call("map:RemoveGameObject(Game:GetCurrentLevel():GetGameObjects('newcomer')[1]) held = nil"),
                  "nil");
        Frame();
    }
}

// A sound the Game keeps outlives the level whose switch deleted every source and sound of the
// engine: whatever it is asked next, it has no source, finds its sound again and plays anew.
TEST_F(KeptHandleScriptTest, ASoundTheGameKeepsOutlivesTheSourcesALevelSwitchDeleted)
{
    using Marrowbeck::Sound;
    struct Case
    {
        const char* name;
        std::function<void(Sound&)> ask;
    };
    const Case cases[] = {
        {"StartSource", [](Sound& s) { s.StartSource(false); }},
        {"StartSource again", [](Sound& s) { s.StartSource(true); }},
        {"StopSource", [](Sound& s) { s.StopSource(); }},
        {"PauseSource", [](Sound& s) { s.PauseSource(); }},
        {"RewindSource", [](Sound& s) { s.RewindSource(); }},
        {"IsPlayingValue", [](Sound& s) { EXPECT_FALSE(s.IsPlayingValue()); }},
        {"SetVolumeValue", [](Sound& s) { s.SetVolumeValue(0.5f); }},
        {"GetVolumeValue", [](Sound& s) { EXPECT_EQ(s.GetVolumeValue(), 1.0f); }},
        {"SetPitchValue", [](Sound& s) { s.SetPitchValue(2.0f); }},
        {"GetPitchValue", [](Sound& s) { EXPECT_EQ(s.GetPitchValue(), 1.0f); }},
        {"SetLoopingValue", [](Sound& s) { s.SetLoopingValue(true); }},
        {"Update", [](Sound& s) { s.Update(0.01f); }},
        {"Release", [](Sound& s) { s.Release(); }},
    };
    ASSERT_NE(game->GetSoundEnginePtr(), nullptr);
    std::filesystem::create_directories(programFolder.Path("Resources/Sounds"));
    ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/kept.wav"), 1, 22050, 22050));
    const Core::String file = Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Sounds\\kept.wav";
    std::uint32_t level = 0;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto* kept = new Sound(file, Sound::kNotPlaced, 10.0f, true, 0.0f, false);
        game->AddManagedObject(kept, "kept");
        kept->StartSource(false);
        ASSERT_NE(kept->GetSoundSourcePtr(), nullptr);
        ASSERT_TRUE(kept->IsPlayingValue());
        level = 1 - level;
        ASSERT_EQ(Call("Game:GoToLevel(" + std::to_string(level) + ")"), "nil");
        Frame();
        EXPECT_EQ(kept->GetSoundSourcePtr(), nullptr);
        EXPECT_EQ(kept->GetSoundDataPtr(), nullptr);
        row.ask(*kept);
        // Played again, it makes a source of the sound found anew.
        kept->StartSource(false);
        EXPECT_NE(kept->GetSoundDataPtr(), nullptr);
        ASSERT_NE(kept->GetSoundSourcePtr(), nullptr);
        EXPECT_TRUE(kept->IsPlayingValue());
        kept->StopSource();
    }
}

// A game object's body is its only one: listed under a second id it would outlive the object and
// step with the object's freed memory as its callback data.
TEST_F(KeptHandleScriptTest, AGameObjectsBodyIsListedOnceAndGoesWithIt)
{
    Physics2D::PhysicsEngine* physics = game->GetPhysicsEnginePtr();
    ASSERT_NE(physics, nullptr);
    ASSERT_TRUE(plain->CreateRigidBody(Physics2D::MassProperties(1.0f, 1.0f, Math::Vector2D()), 0));
    const auto id = static_cast<std::int32_t>(plain->GetPhysicsIdValue());
    const Core::ObjectHandle<Physics2D::RigidBody> body = physics->GetRigidBodyHandle(id);
    ASSERT_TRUE(body);
    EXPECT_EQ(physics->RegisterRigidBody(body), 0);
    EXPECT_EQ(physics->RegisterRigidBody(Core::ObjectHandle<Physics2D::RigidBody>(
                  new Physics2D::RigidBody(Physics2D::MassProperties(1.0f, 1.0f, Math::Vector2D()),
                                           Physics2D::SolverEuler, nullptr, nullptr, nullptr))) > 0,
              true);
    const void* gone = plain;
    ASSERT_EQ(Call("map:RemoveGameObject(plain)"), "nil");
    Frame();
    Frame();
    for (const auto& listed : physics->GetRigidBodyVector())
        EXPECT_TRUE(!listed || listed->GetCallbackData() != gone);
}

TEST_F(KeptHandleScriptTest, ALevelSwitchLeavesEveryKeptHandleOfTheOldLevelGone)
{
    ASSERT_EQ(Call("kept = {Game:GetCurrentLevel(), Game:GetCurrentLevel():GetGameObjects('mount')[1], map, view, "
                   "Game:GetCurrentLevel():GetGameObjects('hero')[1], eye} return #kept"),
              "6");
    // Many userdata of one object: each reads as gone.
    ASSERT_EQ(Call("again = Game:GetCurrentLevel():GetGameObjects('mount')[1] return again:GetName()"), "mount");
    ASSERT_EQ(Call("Game:GoToLevel(1)"), "nil");
    Frame();
    ASSERT_EQ(game->GetCurrentLevelPtr()->GetNameValue(), "other");

    for (int i = 1; i <= 6; ++i)
        ExpectGone("return kept[" + std::to_string(i) + "]:GetName()");
    ExpectGone("return again:GetName()");
    ExpectGone("kept[1]:SetName('x')");
    EXPECT_EQ(game->GetCurrentLevelPtr()->GetNameValue(), "other");
    // The new level's objects answer as ever.
    EXPECT_EQ(Call("return Game:GetCurrentLevel():GetName()"), "other");
    EXPECT_EQ(Call("return Game:GetCurrentLevel():GetLayer('map'):GetName()"), "map");
}

TEST_F(KeptHandleScriptTest, ObjectsReleasedByTheirLastHandleReadAsGone)
{
    // Objects the engine made and held alone: the release that frees them clears the userdata.
    struct Case
    {
        const char* global;
        const char* call;
        std::function<Core::Object*()> make;
    };
    const std::vector<Case> cases = {
        {"box", "box:IsPlaying()", [] { return new Marrowbeck::JukeBox(); }},
        {"strip", "strip:GetName()", [] { return new Marrowbeck::SpriteAnimation(); }},
        {"sheet", "sheet:GetName()", [] { return new Marrowbeck::Layer(0.0f); }},
        {"port", "port:GetName()", [] { return new Marrowbeck::Viewport(0, 0, 10, 10); }},
        {"world", "world:GetName()", [] { return new Marrowbeck::Level(); }},
        {"thing", "thing:GetName()", [] { return new Marrowbeck::GameObject(); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.global);
        Core::ObjectHandle<Core::Object> held(row.make());
        ASSERT_TRUE(SetSharedGlobalObject(row.global, held.Get()));
        EXPECT_EQ(Call(std::string("return type(") + row.global + ")"), "userdata");
        EXPECT_EQ(Call(std::string("return ") + row.call).rfind("error", 0), std::string::npos);
        held = Core::ObjectHandle<Core::Object>();
        ExpectGone(std::string("return ") + row.call);
    }
}

TEST_F(KeptHandleScriptTest, ALiveObjectPushedManyTimesStaysTheSame)
{
    // Following adds nothing a script sees: each push is still a userdata of the one object.
    EXPECT_EQ(Call("local a = Game:GetCurrentLevel():GetGameObjects('plain')[1] "
                   "local b = Game:GetCurrentLevel():GetGameObjects('plain')[1] "
                   "a:SetName('renamed') return b:GetName()"),
              "renamed");
    EXPECT_EQ(plain->GetNameValue(), "renamed");
    EXPECT_EQ(Call("return plain:GetName()"), "renamed");
}

} // namespace

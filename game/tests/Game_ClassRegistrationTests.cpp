// The game's classes made by name: each registered name creates an object of its class that
// answers that name, builds what its default constructor builds, and is saved and read back by
// name through a memory file; the program's table of classes names exactly these.

#include "game/GameCameras.h"
#include "game/GameClasses.h"
#include "game/HeroClass.h"
#include "game/HighScoreForm.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The framework type each registered class must derive from, tested by HasBase with dynamic_cast.
enum class Base
{
    Level,
    Sprite,
    Text,
    Camera,
    Form
};

struct Row
{
    const char* name;
    Base base;
};

// One row per registered game class (the 40 of the game).
const Row kRows[] = {
    {"BackToMenuClass", Base::Level},
    {"CampaignPartII_CameraClass", Base::Camera},
    {"CampaignPartI_CameraClass", Base::Camera},
    {"ComboClass", Base::Text},
    {"ControlsCursorClass", Base::Sprite},
    {"FPSClass", Base::Text},
    {"Float1Class", Base::Sprite},
    {"Float2Class", Base::Sprite},
    {"GameModeClass", Base::Sprite},
    {"HealthClass", Base::Text},
    {"HeroClass", Base::Sprite},
    {"HighscoreAndCreditsCursorClass", Base::Sprite},
    {"HighScoreForm", Base::Form},
    {"HighScoresMenuClass", Base::Level},
    {"HitClass", Base::Text},
    {"ImmuneClass", Base::Text},
    {"ImpClass", Base::Sprite},
    {"Level2ImpClass", Base::Sprite},
    {"Level2MiniPigClass", Base::Sprite},
    {"Level2PigClass", Base::Sprite},
    {"Level2WraithClass", Base::Sprite},
    {"LoadClass", Base::Level},
    {"MenuCursorClass", Base::Sprite},
    {"MiniPigClass", Base::Sprite},
    {"NextLevelClass", Base::Level},
    {"OptionCursorClass", Base::Sprite},
    {"OptionLevelClass", Base::Level},
    {"PigClass", Base::Sprite},
    {"PlayingLevelClass", Base::Level},
    {"PotionClass", Base::Sprite},
    {"ScoreClass", Base::Text},
    {"SleepingPigClass", Base::Sprite},
    {"SpawnerClass", Base::Sprite},
    {"StageClearCursorClass", Base::Sprite},
    {"StartScreenLevelClass", Base::Level},
    {"SurvivalCameraClass", Base::Camera},
    {"TutorialCameraClass", Base::Camera},
    {"TutorialFloat1Class", Base::Sprite},
    {"WallClass", Base::Sprite},
    {"WraithClass", Base::Sprite},
};

// One dynamic_cast per base; the final return covers a value outside the enumeration.
bool HasBase(Core::Object* object, Base base)
{
    switch (base)
    {
    case Base::Level:
        return dynamic_cast<Marrowbeck::Level*>(object) != nullptr;
    case Base::Sprite:
        return dynamic_cast<Marrowbeck::Sprite*>(object) != nullptr;
    case Base::Text:
        return dynamic_cast<Marrowbeck::Text*>(object) != nullptr;
    case Base::Camera:
        return dynamic_cast<Marrowbeck::Camera*>(object) != nullptr;
    case Base::Form:
        return dynamic_cast<GUI::Form*>(object) != nullptr;
    }
    return false;
}

// The objects' parts (textures, fonts, scene nodes, the GUI manager) are those of a running game.
class ClassRegistrationTest : public GameTesting::MyGameTest
{
};

// For every row the object is created by name, checked for its name, base and, for cameras, a
// field of view of 45. It is then written to a memory file and read back from a second file built
// on those bytes.
TEST_F(ClassRegistrationTest, EachNameCreatesItsClassWhichIsSavedAndReadBackByName)
{
    StartMyGame(MyGame::kVictoryLevel);
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(row.name));
        // ASSERT returns from the whole test, so the first row that creates nothing stops the rows
        // after it.
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassName(), row.name);
        EXPECT_TRUE(HasBase(made.Get(), row.base));
        if (auto* camera = dynamic_cast<Marrowbeck::Camera*>(made.Get()))
        {
            EXPECT_EQ(camera->GetFOVValue(), 45.0f);
        }

        Core::MemoryFile file;
        file.WriteObject(made.Get());
        // The reader works on its own copy of the written bytes, so reading depends only on what
        // WriteObject produced.
        Core::MemoryFile copy(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        Core::ObjectHandle<Core::Object> read(copy.ReadObjectAs<Core::Object>());
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(copy.HasFailed());
        // Reading must consume exactly the bytes that were written, no fewer and no more.
        EXPECT_EQ(copy.GetBytesLeft(), 0u);
        // The object read back must be a new instance, not the one that was written.
        EXPECT_NE(read.Get(), made.Get());
        EXPECT_STREQ(read->GetClassName(), row.name);
        // Each level read back has End called on it before the next row begins.
        if (auto* level = dynamic_cast<Marrowbeck::Level*>(read.Get()))
            level->End();
    }
}

// The hero made by name is held only by this handle. It comes with a movement machine owned by the
// hero, with two states, no time spent and its current index equal to its initial one.
TEST_F(ClassRegistrationTest, TheHeroIsMadeWithItsMachineBuiltAndNotStarted)
{
    StartMyGame(MyGame::kVictoryLevel);
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("HeroClass"));
    auto* hero = dynamic_cast<HeroClass*>(made.Get());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(made->GetReferenceCount(), 1) << "made with a count of 0, held only here";
    HeroClass::Machine* machine = hero->GetMovementSM();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetOwner(), hero);
    // ASSERT keeps the checks below from reading a machine with the wrong number of states.
    ASSERT_EQ(machine->GetStates().size(), 2u);
    EXPECT_EQ(machine->GetTimeInStateValue(), 0.0f);
    EXPECT_EQ(machine->GetCurrentIndexValue(), machine->GetInitialIndexValue());
}

// Every table entry must be registered under its name with the same create function. The table's
// names must equal kRows in the same order, and registering again must leave the registry's count
// unchanged.
TEST(GameClassTable, NamesExactlyTheRegisteredGameClassesAndRegisteringAgainChangesNothing)
{
    std::vector<std::string> table;
    for (const GameClassEntry& entry : GetGameClasses())
    {
        table.push_back(entry.name);
        const Core::ClassRegistration* registered = Core::ClassRegistry::Find(entry.name);
        ASSERT_NE(registered, nullptr) << entry.name;
        EXPECT_EQ(registered->GetCreateFunction(), entry.create) << entry.name;
    }
    std::vector<std::string> rows;
    for (const Row& row : kRows)
        rows.push_back(row.name);
    // The vector comparison is order-sensitive, so the table must list names in kRows' order,
    // which is byte-wise ascending: "CampaignPartII_" precedes "CampaignPartI_" because 'I' sorts
    // before '_'.
    EXPECT_EQ(table, rows);

    const std::size_t count = Core::ClassRegistry::GetCount();
    RegisterGameClasses();
    EXPECT_EQ(Core::ClassRegistry::GetCount(), count);
}

// Each name here misses a registered one by case, a trailing space or newline, a namespace prefix,
// or by being empty, so creation by name takes whole names exactly.
TEST(GameClassTable, AnUnknownNameCreatesNothing)
{
    for (const char* name : {"", "NoSuchClass", "heroclass", "HeroClass ", "Marrowbeck::HeroClass", "HighScoreForm\n"})
        EXPECT_EQ(Core::ClassRegistry::CreateObject(name), nullptr) << name;
}

} // namespace

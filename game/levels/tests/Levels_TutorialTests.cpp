// The tutorial (level 0) built through the game's factory in MyGame under Xvfb, with the real
// engines (OpenAL Soft's null driver), the game's classes and the generated resources; and its
// rows on their own (layer dumps against their reviewed golden files, the collision actors, the
// resource manifest). The meets table, the sounds and the texts below are transcribed from the
// tutorial's tables on their own, not from the rows.

#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_PlayTables.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_BuiltObjectChecks.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RowChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Engine.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;
using Set = std::set<std::uint32_t>;

constexpr std::uint32_t kTutorial = 0;

// Level index of the tutorial. It is the first key into the factory's object slots and its camera
// slot.
const LayerTable& TableOf(std::uint32_t layer)
{
    // Linear search by layer number. A missing layer records a non-fatal failure and returns an
    // empty table, so callers go on and fail on sizes instead of crashing. With layers 0 to 2
    // present, TableOf(3) yields a table of zero rows.
    for (const LayerTable& table : Levels::TutorialTables())
        if (table.layer == layer)
            return table;
    // Static, so the returned reference stays valid after the function returns.
    static const LayerTable none{};
    ADD_FAILURE() << "no table for layer " << layer;
    return none;
}

std::string GoldenPath(std::uint32_t layer)
{
    // For layer 1 this gives "<golden folder>/level0_layer1.txt". The level number in the file
    // name is written out and does not follow kTutorial.
    return std::string(EMBERHOLD_GOLDEN_FOLDER) + "/level0_layer" + std::to_string(layer) + ".txt";
}

// ---- The rows on their own ----

// The game's factory registers the makers of the game's classes, as in the program.
class TutorialContent : public ::testing::Test
{
protected:
    // A fixture member, so the factory and its registrations exist before each test body runs and
    // last until it ends.
    const Core::ObjectHandle<MyLevelFactory> factory{new MyLevelFactory()};
};

TEST_F(TutorialContent, HasItsThreeLayersWithTheirCountsAndJoints)
{
    // ASSERT stops here if the table count differs, because the per-layer checks below assume
    // exactly layers 0, 1 and 2.
    ASSERT_EQ(Levels::TutorialTables().size(), 3u);
    EXPECT_EQ(TableOf(0).rows.size(), 28u);
    EXPECT_EQ(TableOf(0).joints.size(), 0u);
    EXPECT_EQ(TableOf(1).rows.size(), 62u);
    // The joints are copied into a vector so gtest can compare and print them whatever container
    // holds them. These k values are the ones pinned[] uses in the joints test.
    EXPECT_EQ(std::vector<std::uint32_t>(TableOf(1).joints.begin(), TableOf(1).joints.end()),
              (std::vector<std::uint32_t>{41, 45, 46, 61}));
    EXPECT_EQ(TableOf(2).rows.size(), 0u);
    EXPECT_EQ(TableOf(2).joints.size(), 0u);
}

// The dumps were reviewed once, line by line, against the tutorial's tables.
TEST_F(TutorialContent, EveryLayerMatchesItsReviewedGolden)
{
    // CompareWithGolden gives an empty string on a match, so any non-empty result is printed as
    // the failure text.
    for (const LayerTable& table : Levels::TutorialTables())
        EXPECT_EQ(Levels::Testing::CompareWithGolden(Levels::Testing::DumpLayer(table), GoldenPath(table.layer)), "");
    // Each builder reads its file after its last row; the camera layer does nothing else.
    for (std::uint32_t layer = 0; layer < 3; ++layer)
    {
        const Strings dump = Levels::Testing::DumpLayer(TableOf(layer));
        // A dump has one line per row plus one closing line. Layer 2, with no rows, dumps only
        // that closing line.
        ASSERT_EQ(dump.size(), TableOf(layer).rows.size() + 1);
        // rfind with start 0 is a prefix test: it returns 0 only when the line begins with the
        // quoted text.
        EXPECT_EQ(dump.back().rfind("layer: IsNetworkGame()", 0), 0u) << dump.back();
        // Each "\\\\" in the source is two backslash characters, so the dump must show the path
        // with doubled backslashes, as a C++ string literal would spell it.
        EXPECT_NE(dump.back().find("ReadStaticCollisionFile(layer" + std::to_string(layer) +
                                   ", C:\\\\Program\\\\Resources\\\\Layers Collisions\\\\level0_layer" +
                                   std::to_string(layer) + ".txt)"),
                  std::string::npos)
            << dump.back();
    }
}

TEST_F(TutorialContent, AClientsDumpLeavesOutTheBodiesRigidBodiesAndJointsOnly)
{
    for (const LayerTable& table : Levels::TutorialTables())
    {
        SCOPED_TRACE("layer " + std::to_string(table.layer));
        const Strings single = Levels::Testing::DumpLayer(table);
        // The same table is dumped for single play and for a client. Equal sizes let the lines be
        // paired by index.
        const Strings client = Levels::Testing::DumpLayer(table, NetworkSide::Client);
        ASSERT_EQ(client.size(), single.size());
        for (std::size_t i = 0; i < client.size(); ++i)
        {
            // None of these five calls may appear anywhere in a client line.
            for (const char* guarded : {"MakeBody", "CreateRigidBody", "SetVelocity", "MakeFixedJoint", "AttachJoint"})
                EXPECT_EQ(client[i].find(guarded), std::string::npos) << client[i];
            // Every step the guard does not cover stays, in its order.
            const bool hasBody = single[i].find("MakeBody") != std::string::npos ||
                                 single[i].find("CreateRigidBody") != std::string::npos ||
                                 single[i].find("MakeFixedJoint") != std::string::npos;
            // A client is asked whether it is the server as well.
            std::string asked = client[i];
            // Erases every " IsServer()" (11 characters). For example, "a IsServer() b" becomes "a
            // b", which must then equal the single-play line.
            for (std::size_t at = asked.find(" IsServer()"); at != std::string::npos; at = asked.find(" IsServer()"))
                asked.erase(at, 11);
            if (!hasBody)
            {
                EXPECT_EQ(asked, single[i]);
            }
        }
    }
}

TEST_F(TutorialContent, EverySpriteRowMatchesItsCollisionActor)
{
    // The whole check runs in the shared helper over all three tables; this test only reports its
    // result.
    EXPECT_TRUE(Levels::Testing::EverySpriteRowMatchesItsActor(Levels::TutorialTables()));
}

TEST_F(TutorialContent, EveryPathTheRowsBuildIsInTheManifestWithItsCase)
{
    for (const std::string& path : Levels::Testing::PathsTheRowsRead(Levels::TutorialTables()))
    {
        // Every path must begin with "\Resources\". ASSERT stops at the first one that does not,
        // before it is looked up in the manifest.
        ASSERT_EQ(path.rfind("\\Resources\\", 0), 0u) << path;
        EXPECT_TRUE(Resgen::IsListed(path)) << path;
    }
}

// The texts whose blanks, tabs and line breaks are easy to get wrong, spelt out character by
// character.
TEST_F(TutorialContent, TheTextsAreExactToTheCharacter)
{
    // Kept as a named string so the trailing blank before text4's line break is visible.
    const std::string blank = " ";
    // Only these eight names are collected below; every other text row is ignored. For example,
    // text2 is one tab, then seven spaces, then the label.
    const std::map<std::string, std::string> expected = {
        {"text2", std::string("\t").append(7, ' ') + "D = Flurry (Anti-Air)"},
        {"text3", std::string(6, ' ') + "SMASH destroys barriers\nand instantly kill most enemies.\n\n" +
                      std::string(15, ' ') + "A = Smash (melee)"},
        {"text4", std::string(25, ' ') + "You gain POW for every kill." + blank + "\n" +
                      std::string(14, ' ') + "Using COMBO costs 1 bar/square of POW."},
        {"to_pause", " : Pause"},
        {"toggle", " : Toggle Fullscreen"},
        {"to_return", " : return to main menu"},
        {"to_resume", " : resume"},
        {"combo", "+15\n"},
    };
    // Comparing whole maps makes a missing text fail as well as a wrong one. If a name repeated,
    // the last row would win.
    std::map<std::string, std::string> found;
    for (const LayerTable& table : Levels::TutorialTables())
        for (const Levels::ObjectRow& row : table.rows)
            if (const auto* text = std::get_if<Levels::TextRow>(&row); text && expected.count(std::string(text->name)))
                found[std::string(text->name)] = std::string(text->text);
    EXPECT_EQ(found, expected);
}

// ---- Built through the factory ----

class TutorialTest : public Levels::Testing::ScreenTest
{
protected:
    // k counts from 1 in creation order within a layer. The result may be null, so the tests check
    // it before use.
    Marrowbeck::GameObject* Slot(std::uint32_t layer, std::uint32_t k) const
    {
        return levelFactory->GetObjectSlots().Get(kTutorial, layer, k);
    }
    // Null when the object in slot k of layer 1 is not a Sprite.
    Marrowbeck::Sprite* SpriteSlot(std::uint32_t k) const { return dynamic_cast<Marrowbeck::Sprite*>(Slot(1, k)); }
    // Reached through the running game's current level, so it is only usable after BuildLevel.
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    Marrowbeck::GameObject* Named(std::uint32_t layer, const char* name) const
    {
        // Returns one object per name. Names that repeat are looked up with GetObjectsFiledUnder
        // instead.
        return LayerAt(layer)->FindGameObjectByName(Core::String(name));
    }

    // Every row of layers 0 and 1 against its built object.
    void ExpectEveryObjectAsItsRow(bool bodies)
    {
        // Layer 2 has no rows, so it is skipped. Passing false is for client builds, where no
        // bodies are expected.
        for (std::uint32_t layer = 0; layer < 2; ++layer)
            EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(layer), bodies));
    }
};

TEST_F(TutorialTest, EveryBuiltObjectCarriesItsRowsValues)
{
    BuildLevel(kTutorial);
    ExpectEveryObjectAsItsRow(true);
}

TEST_F(TutorialTest, EachRowIsItsOwnObjectTakenInInCreationOrder)
{
    BuildLevel(kTutorial);
    // The counts are read after one game step, as in the client test.
    Step();
    const std::uint32_t counts[] = {28, 62};
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE("layer " + std::to_string(layer));
        EXPECT_EQ(LayerAt(layer)->GetGameObjectsCountValue(), counts[layer]);
        // IDs must rise strictly with k. Starting at 0 also requires every ID to be above zero.
        std::uint32_t previousId = 0;
        // A set of pointers catches two slots sharing one object: its size would then fall below
        // the count.
        std::set<const Marrowbeck::GameObject*> distinct;
        for (std::uint32_t k = 1; k <= counts[layer]; ++k)
        {
            Marrowbeck::GameObject* object = Slot(layer, k);
            ASSERT_NE(object, nullptr) << k;
            EXPECT_EQ(LayerAt(layer)->FindGameObjectById(object->GetIDValue()), object) << k;
            EXPECT_GT(object->GetIDValue(), previousId) << k;
            previousId = object->GetIDValue();
            distinct.insert(object);
        }
        EXPECT_EQ(distinct.size(), counts[layer]);
    }
    // Repeated names are separate objects.
    EXPECT_EQ(LayerAt(0)->GetObjectsFiledUnder("black").size(), 2u);
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("imp").size(), 4u);
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("miniwraith").size(), 4u);
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("minipig").size(), 3u);
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("key").size(), 4u);
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("miniflat").size(), 3u);
    // The camera layer holds the level's camera alone.
    ASSERT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    // The object named in layer 2 must be the very pointer held in the factory's camera slot.
    EXPECT_EQ(LayerAt(2)->FindGameObjectByName("tutorial_camera"), levelFactory->GetCameraSlot(kTutorial));
}

TEST_F(TutorialTest, TheFourJointsPinTheObjectsOfTheirSlotsToTheWorld)
{
    BuildLevel(kTutorial);
    Physics2D::PhysicsEngine* physics = running->GetPhysicsEnginePtr();
    const Physics2D::PhysicsEngine::JointList& joints = physics->GetJoints();
    // Joint j is expected to pin slot pinned[j], so the engine's joint list must be in this order.
    const std::uint32_t pinned[] = {41, 45, 46, 61};
    ASSERT_EQ(joints.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j)
    {
        SCOPED_TRACE("joint " + std::to_string(j + 1));
        const auto* fixed = dynamic_cast<const Physics2D::JointFixed*>(joints[j].Get());
        ASSERT_NE(fixed, nullptr);
        EXPECT_FLOAT_EQ(fixed->GetCorrectionFactor(), 0.3f);
        Marrowbeck::GameObject* object = Slot(1, pinned[j]);
        ASSERT_NE(object, nullptr);
        // A physics id of zero is what a client build leaves. The id is cast to int32 for the
        // handle lookup.
        ASSERT_NE(object->GetPhysicsIdValue(), 0u);
        EXPECT_EQ(fixed->GetBody1Ptr(), physics->GetRigidBodyHandle(std::int32_t(object->GetPhysicsIdValue())).Get());
        EXPECT_EQ(fixed->GetBody2Ptr(), physics->GetStaticBodyPtr());
    }
    // Two walls of one name, two joints.
    EXPECT_NE(joints[1]->GetBody1Ptr(), joints[2]->GetBody1Ptr());
    EXPECT_EQ(SpriteSlot(45)->GetPositionXValue(), 2001.0f);
    EXPECT_EQ(SpriteSlot(46)->GetPositionXValue(), 2317.0f);
    // The lift has a rigid body and no joint.
    const Physics2D::RigidBody* lift =
        physics->GetRigidBodyHandle(std::int32_t(SpriteSlot(31)->GetPhysicsIdValue())).Get();
    ASSERT_NE(lift, nullptr);
    for (const auto& joint : joints)
        EXPECT_NE(joint->GetBody1Ptr(), lift);
}

// The actors of the map layer and the layer's other bodies, by k.
const Set kActors = {29, 30, 36, 37, 38, 42, 43, 44, 49, 50, 60, 62};
const Set kOtherBodies = {21, 22, 23, 24, 25, 26, 27, 28, 31, 32, 33, 34, 35, 39, 40, 41,
                          45, 46, 47, 48, 51, 52, 53, 54, 55, 56, 57, 61};
// kKeySigns, k 51 to 57, is a subset of kOtherBodies.
const Set kKeySigns = {51, 52, 53, 54, 55, 56, 57};

Set AllBut(const Set& all, const Set& except)
{
    Set left;
    // set_difference needs sorted input, which std::set guarantees. For example, AllBut({29, 30,
    // 36}, {30}) gives {29, 36}.
    std::set_difference(all.begin(), all.end(), except.begin(), except.end(), std::inserter(left, left.end()));
    return left;
}
Set Joined(Set a, const Set& b)
{
    // Set a is taken by value, so the caller's set is left unchanged.
    a.insert(b.begin(), b.end());
    return a;
}

// One row of the enemies' table. Every enemy listed in a row shares the row's two expected sets.
struct MeetsRow
{
    Set enemies;
    Set actorsMet; // of the hero and the enemies
    Set othersMet; // of the layer's other bodies
};

// The enemies' table as written.
std::vector<MeetsRow> MeetsTable()
{
    // Used as the other-bodies set of two rows.
    const Set afterImp36 = Joined({39, 40, 41, 45, 46, 61}, kKeySigns);
    // actorsMet may include the row's own enemies; the test removes the current enemy before
    // comparing. For example, row {44} expects kActors without 44 and 62, which is {29, 30, 36,
    // 37, 38, 42, 43, 49, 50, 60}.
    return {
        {{30}, AllBut(kActors, {30, 37, 38}), AllBut(kOtherBodies, {31, 47, 48})},
        {{36}, {29, 30, 44, 60, 49, 50}, afterImp36},
        {{37, 38}, {29, 44, 60, 49, 50}, afterImp36},
        {{42, 43}, {29, 30, 44, 60, 49, 50}, Joined({45, 46, 61}, kKeySigns)},
        {{44}, AllBut(kActors, {44, 62}), AllBut(kOtherBodies, {47, 48})},
        {{49, 50, 60}, AllBut(kActors, {62}), kOtherBodies},
        {{62}, {29, 30}, {45, 46}},
    };
}

TEST_F(TutorialTest, TheBodiesMeetAsTheMeetsTableSays)
{
    BuildLevel(kTutorial);
    // Every body of the layer by k, with its place in the collision layer's list.
    std::map<std::uint32_t, const Collision2D::DynamicObject*> bodies;
    // Slots with no object, or no collision object, are left out of the map.
    for (std::uint32_t k = 1; k <= 62; ++k)
        if (Marrowbeck::GameObject* object = Slot(1, k); object && object->GetCollisionObjectPtr())
            bodies[k] = object->GetCollisionObjectPtr();
    Set withBodies;
    for (const auto& [k, body] : bodies)
        withBodies.insert(k);
    // Every built body must be in kActors or kOtherBodies, and only those. This also keeps
    // bodies.at below from throwing on any k in these sets.
    EXPECT_EQ(withBodies, Joined(kActors, kOtherBodies));
    // The one-way rule: of two bodies, the one earlier in the list decides by its collided groups.
    const auto meets = [&](std::uint32_t a, std::uint32_t b) {
        const Collision2D::DynamicObject* first = bodies.at(a);
        const Collision2D::DynamicObject* second = bodies.at(b);
        if (second->GetSlotIndex() < first->GetSlotIndex())
            std::swap(first, second);
        return first->GetCanCollidValue(second->GetZCollisionValue());
    };
    // Collects the members of among that meet k, never k itself.
    const auto metBy = [&](std::uint32_t k, const Set& among) {
        Set met;
        for (const std::uint32_t other : among)
            if (other != k && meets(k, other))
                met.insert(other);
        return met;
    };
    // The list is in creation order.
    std::int32_t previous = -1;
    for (const auto& [k, body] : bodies)
    {
        EXPECT_GT(body->GetSlotIndex(), previous) << k;
        previous = body->GetSlotIndex();
    }
    // The hero meets every body of the layer.
    EXPECT_EQ(metBy(29, withBodies), AllBut(withBodies, {29}));
    for (const MeetsRow& row : MeetsTable())
        for (const std::uint32_t enemy : row.enemies)
        {
            SCOPED_TRACE("enemy k " + std::to_string(enemy));
            // The enemy is removed from the expected set, since metBy never returns k. For
            // example, enemy 49 in row {49, 50, 60} expects kActors without 62 and 49.
            EXPECT_EQ(metBy(enemy, kActors), AllBut(row.actorsMet, {enemy}));
            EXPECT_EQ(metBy(enemy, kOtherBodies), row.othersMet);
        }
}

TEST_F(TutorialTest, AClientBuildsEveryObjectWithoutBodiesRigidBodiesOrJoints)
{
    // Must be set before BuildLevel, because the mode decides what the build makes.
    SetNetworkMode(NetworkMode::Client);
    BuildLevel(kTutorial);
    ExpectEveryObjectAsItsRow(false);
    EXPECT_TRUE(running->GetPhysicsEnginePtr()->GetJoints().empty());
    // Loops by each table's row count. Null slots are skipped rather than failed; the object check
    // above already covers them.
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        for (std::uint32_t k = 1; k <= TableOf(layer).rows.size(); ++k)
            if (Marrowbeck::GameObject* object = Slot(layer, k))
            {
                EXPECT_EQ(object->GetCollisionIdValue(), 0u) << layer << " " << k;
                EXPECT_EQ(object->GetPhysicsIdValue(), 0u) << layer << " " << k;
            }
    // The counts stay at 28 and 62 after a step, so the client still builds every object.
    Step();
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 28u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 62u);
}

// One sound row's expected name, file name under Resources\Sounds, and volume.
struct ExpectedSound
{
    const char* name;
    const char* file;
    float volume;
};

// The sixteen sounds as tabled, objects k 5 to 20 of the map layer.
constexpr ExpectedSound kSounds[] = {
    {"jogging", "jogging.wav", 0.45f},
    {"dmg_from_air", "Hero_Takes_Damage_from_air.wav", 1.0f},
    {"dmg_from_ground", "Hero_Takes_Damage_from_ground.wav", 1.0f},
    {"smash", "smash.wav", 1.0f},
    {"rumble", "rumble.wav", 1.0f},
    {"took_heavy_dmg", "Hero_Takes_Critical_Damage.wav", 1.0f},
    {"jump", "Jump.wav", 0.52f},
    {"wall_crumbling", "wallcrumbling.wav", 1.0f},
    {"heal", "heal.wav", 1.0f},
    {"imp_dies", "Imp_Death.wav", 1.0f},
    {"overhead_sound", "HighAttack.wav", 1.0f},
    {"slash", "slash.wav", 0.6f},
    {"pig_dies", "MiniPig_dies.wav", 1.0f},
    {"wraith_dies", "Wraith_Dies.wav", 1.0f},
    {"fire", "Fire.wav", 1.0f},
    {"note", "note.wav", 1.0f},
};

TEST_F(TutorialTest, TheSixteenSoundsWaitUnplayedWithTheirFilesAndVolumes)
{
    BuildLevel(kTutorial);
    Step();
    // The expected file path joins the program directory and the sound file with backslashes.
    const std::string root = Marrowbeck::Game::GetProgramDirectory().ToStd();
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        const ExpectedSound& expected = kSounds[i];
        SCOPED_TRACE(expected.name);
        auto* sound = dynamic_cast<Marrowbeck::Sound*>(Slot(1, 5 + i));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetNameValue().ToStd(), expected.name);
        ASSERT_NE(sound->GetSoundDataPtr(), nullptr);
        EXPECT_EQ(sound->GetFileNameValue().ToStd(), root + "\\Resources\\Sounds\\" + expected.file);
        EXPECT_FLOAT_EQ(sound->GetVolumeValue(), expected.volume);
        EXPECT_FLOAT_EQ(sound->GetPitchValue(), 1.0f);
        EXPECT_EQ(sound->GetPositionValue(), Math::Vector2D(0, 0));
        // Built and loaded, but not started.
        EXPECT_FALSE(sound->IsPlayingValue());
        EXPECT_EQ(LayerAt(1)->FindGameObjectByName(Core::String(expected.name)), sound);
    }
}

TEST_F(TutorialTest, ALevelMissingOneSoundFileStillBuildsWithThatSoundSilent)
{
    // The file is removed before the build, so the loader finds it missing.
    RemoveResource("Sounds/heal.wav");
    BuildLevel(kTutorial);
    Step();
    auto* heal = dynamic_cast<Marrowbeck::Sound*>(Slot(1, 13));
    ASSERT_NE(heal, nullptr);
    EXPECT_EQ(heal->GetNameValue().ToStd(), "heal");
    // Null sound data is how the missing file shows. The object is still built, named and counted
    // among the 62.
    EXPECT_EQ(heal->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(LayerAt(1)->FindGameObjectByName("heal"), heal);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 62u);
    // Starting a source that has no data still leaves it not playing after a step.
    heal->StartSource(false);
    Step();
    EXPECT_FALSE(heal->IsPlayingValue());
    // Its neighbours load and play.
    auto* smash = dynamic_cast<Marrowbeck::Sound*>(Slot(1, 8));
    ASSERT_NE(smash, nullptr);
    EXPECT_NE(smash->GetSoundDataPtr(), nullptr);
}

TEST_F(TutorialTest, TheFirstUpdateSetsTheHudsVisibilityAndTheHeroCarriesTheCamera)
{
    BuildLevel(kTutorial);
    // Visibility is read after the first step, which this test expects to have set it. All names
    // are looked up in layer 0.
    Step();
    const std::map<std::string, bool> visible = {
        // The pause menu, not paused.
        {"to_pause", true}, {"esc_static", true}, {"esc", false}, {"pause", false},
        {"to_resume", false}, {"to_return", false}, {"backspace", false}, {"pause_bg", false},
        // The hero's start hides the help texts, the intro texts and the power squares.
        {"text0", false}, {"text1", false}, {"text2", false}, {"text3", false}, {"text4", false},
        {"text5", false}, {"intro0", false}, {"intro1", false},
        {"combo100", false}, {"combo200", false}, {"combo300", false},
        // The frame-rate text hides itself; the rest stays as built.
        {"fps", false}, {"toggle", true}, {"f12", true}, {"full_frame", true}, {"hp_bar", true},
        {"pow_bar", true}, {"side_frame", true},
    };
    for (const auto& [name, shown] : visible)
    {
        Marrowbeck::GameObject* object = Named(0, name.c_str());
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetVisibleValue(), shown) << name;
    }
    // Both "black" objects share a name, so they are reached by filing, and each must stay
    // visible.
    for (const Marrowbeck::GameObject* black : LayerAt(0)->GetObjectsFiledUnder("black"))
        EXPECT_TRUE(black->GetVisibleValue());
    auto* hero = dynamic_cast<Marrowbeck::Sprite*>(Named(1, "hero"));
    ASSERT_NE(hero, nullptr);
    // The hero is slot 29, the same k the meets test treats as the hero.
    EXPECT_EQ(hero, Slot(1, 29));
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), 0);
    Marrowbeck::Camera* camera = levelFactory->GetCameraSlot(kTutorial);
    ASSERT_NE(camera, nullptr);
    // The level's camera must be mounted on the hero sprite itself.
    EXPECT_EQ(camera->GetMountSupportPtr(), hero);
}

} // namespace

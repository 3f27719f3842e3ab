// Saves, loads and replays of a running Game under Xvfb: the real engines, the real GUI manager,
// sound on OpenAL Soft's null driver, the scripted input device and a temp program folder with
// "Saves". The test level holds sprites with collision bodies and rigid bodies (one driven by
// the keyboard and the random generator), a mount, a text, a sound, a camera with a viewport and
// a shuffling juke-box.

#include "framework/tests/Marrowbeck_SaveReplayFixture.h"

#include "gui/Gui_HUD.h"
#include "script/Script_ScriptEngine.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SaveTests
{
CORE_IMPLEMENT_CLASS(Walker, "SaveTests::Walker")
} // namespace SaveTests

namespace
{

using Marrowbeck::Camera;
using Marrowbeck::Game;
using Marrowbeck::GameObject;
using Marrowbeck::Sprite;
using SaveTests::Bytes;
using SaveTests::Pose;
using SaveTests::SaveReplayTest;

// ---- save and load ----

TEST_F(SaveReplayTest, ASavedGameComesBackWholeAndSavesToTheSameBytes)
{
    Game* made = Build();
    RunFrames(20);
    // State that is not the level's own.
    made->SetTitleValue("Saved title");
    Game::s_oneWayCollision = true;
    auto* hud = dynamic_cast<GUI::HUD*>(made->GetGUIManagerPtr());
    ASSERT_NE(hud, nullptr);
    hud->AddFormPtr(GUI::ControlHandle(new GuiTesting::BlockControl(12.0f, 34.0f, 50.0f, 20.0f)));
    Hero()->SetCurrentAnimationIndexValue(1, false);
    Hero()->SetCurrentFrameIndexValue(1, false);
    const std::vector<Pose> before = Poses();
    const std::uint32_t nextId = GameObject::GetNextId();
    const std::string camera = Camera::GetActiveListener()->GetNameValue().c_str();

    made->RequestSaveGame("a");
    made->RunSaveLoadRequest();
    ASSERT_TRUE(std::filesystem::exists(programFolder.Path("Saves/a")));
    // Changes the load must undo.
    RunFrames(5);
    made->SetTitleValue("Other");
    Game::s_oneWayCollision = false;

    made->RequestLoadGame("a");
    made->RunSaveLoadRequest();
    ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
    EXPECT_EQ(Poses(), before);
    EXPECT_EQ(GameObject::GetNextId(), nextId);
    ASSERT_NE(Camera::GetActiveListener(), nullptr);
    EXPECT_EQ(Camera::GetActiveListener()->GetNameValue(), camera.c_str());
    EXPECT_EQ(made->GetTitleValue(), "Saved title");
    EXPECT_TRUE(Game::s_oneWayCollision);
    ASSERT_EQ(hud->GetForms().size(), 1u);
    EXPECT_EQ(hud->GetForms()[0]->GetPosition().x, 12.0f);
    EXPECT_EQ(Hero()->GetCurrentAnimationIndexValue(), 1);
    EXPECT_EQ(Hero()->GetCurrentFrameIndexValue(), 1);
    EXPECT_EQ(made->GetCurrentFile(), nullptr);
    // The viewport shows the loaded camera; the mount holds.
    ASSERT_NE(Object("crateA"), nullptr);
    ASSERT_EQ(Object("crateA")->GetMountsCountValue(), 1u);
    EXPECT_EQ(Object("crateA")->GetMountPtr(0), Object("badge"));

    // Saved again, the loaded state gives the same bytes, but for the juke-box's time into its
    // track: a loaded juke-box starts its track again from the beginning. Saved a third time
    // (that time now 0 in both), the file is the same to the byte.
    made->RequestSaveGame("b");
    made->RunSaveLoadRequest();
    const Bytes a = ReadFile("Saves/a");
    const Bytes b = ReadFile("Saves/b");
    ASSERT_EQ(a.size(), b.size());
    const std::vector<std::size_t> ends = ItemEnds(*made);
    std::vector<std::size_t> differing;
    for (std::size_t at = 0; at < a.size(); ++at)
        if (a[at] != b[at])
            differing.push_back(at);
    ASSERT_LE(differing.size(), 4u);
    for (std::size_t at : differing)
    {
        EXPECT_GE(at, ends[2]) << "inside the level";
        EXPECT_LT(at, ends[3]) << "inside the level";
    }
    made->RequestLoadGame("b");
    made->RunSaveLoadRequest();
    made->RequestSaveGame("c");
    made->RunSaveLoadRequest();
    EXPECT_EQ(ReadFile("Saves/c"), b);

    // Every body's callback data is its object, and the next frames move them.
    Physics2D::PhysicsEngine& physics = *made->GetPhysicsEnginePtr();
    EXPECT_EQ(physics.GetContactListUpdateCallback(), &Game::PhysicsContactCallback);
    EXPECT_EQ(physics.GetContactListUpdateDataPtr(), made);
    int bodies = 0;
    for (const auto& body : physics.GetRigidBodyVector())
    {
        if (!body)
            continue;
        auto* object = static_cast<GameObject*>(body->GetCallbackData());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(physics.GetRigidBodyHandle(static_cast<std::int32_t>(object->GetPhysicsIdValue())).Get(), body.Get());
        ++bodies;
    }
    EXPECT_EQ(bodies, 3);
    const float crateY = Object("crateB")->GetPositionYValue();
    RunFrames(3);
    EXPECT_NE(Object("crateB")->GetPositionYValue(), crateY);
}

TEST_F(SaveReplayTest, TheStateFileHoldsItsSeventeenItemsInOrder)
{
    Game* made = Build();
    RunFrames(10);
    made->RequestSaveGame("items");
    made->RunSaveLoadRequest();
    const Bytes saved = ReadFile("Saves/items");
    const std::vector<std::size_t> ends = ItemEnds(*made);
    ASSERT_EQ(ends.size(), 17u);
    EXPECT_EQ(ends.back(), saved.size());
    EXPECT_EQ(Expected(*made), saved);
}

TEST_F(SaveReplayTest, RequestsAreServedAtTheStartOfTheNextFrame)
{
    Game* made = Build();
    RunFrames(2);
    // The later request wins: the save is dropped.
    made->RequestSaveGame("dropped");
    made->RequestLoadGame("missing");
    EXPECT_EQ(made->GetRequestCode(), Game::kLoadRequest);
    Frame();
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path("Saves/dropped")));
    EXPECT_EQ(made->GetRequestCode(), Game::kNoRequest);
    // Each path keeps its last value while another request stands.
    made->RequestSaveGame("kept");
    made->RequestReplayDataWrite("r");
    EXPECT_EQ(made->GetSavePathValue(), Game::GetProgramDirectory() + "\\Saves\\kept");

    struct NameCase
    {
        const char* name;
        const char* savedAs; // null: refused
    };
    const NameCase names[] = {
        {"plain", "plain"},
        {"..\\..\\escape", "escape"},
        {"../up", "up"},
        {"/tmp/absolute", "absolute"},
        {"C:\\dir\\drive", "drive"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"dir\\..", nullptr},
    };
    for (const NameCase& entry : names)
    {
        made->RequestLoadGame("reset");
        made->RequestSaveGame(entry.name);
        if (!entry.savedAs)
        {
            EXPECT_EQ(made->GetRequestCode(), Game::kLoadRequest) << entry.name;
            continue;
        }
        EXPECT_EQ(made->GetRequestCode(), Game::kSaveRequest) << entry.name;
        made->RunSaveLoadRequest();
        EXPECT_TRUE(std::filesystem::exists(programFolder.Path(std::string("Saves/") + entry.savedAs))) << entry.name;
    }
    made->RunSaveLoadRequest();
    // Nothing else was written anywhere in the program folder or beside it.
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path("escape")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(programFolder.Path()).parent_path() / "escape"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute"));
    Core::StringList saved;
    Game::ListSavedGames(saved);
    EXPECT_EQ(saved.size(), 5u);

    // Refused during a network game.
    Frame();
    Network()->networkGame = true;
    made->RequestSaveGame("net");
    made->RequestLoadGame("plain");
    made->RequestReplayDataWrite("net");
    made->RequestReplayDataRead("net");
    made->BeginReplay("plain");
    made->BeginRecording("net");
    EXPECT_EQ(made->GetRequestCode(), Game::kNoRequest);
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_FALSE(made->IsRecording());
    Network()->networkGame = false;
}

TEST_F(SaveReplayTest, WithoutASavesFolderNothingHappens)
{
    Game* made = Build();
    std::filesystem::remove_all(programFolder.Path("Saves"));
    RunFrames(2);
    Marrowbeck::Level* level = made->GetCurrentLevelPtr();
    made->RequestSaveGame("a");
    Frame();
    made->RequestLoadGame("a");
    testing::internal::CaptureStderr();
    Frame();
    made->BeginRecording("run");
    Frame();
    made->EndRecording();
    Frame();
    made->BeginReplay("run");
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(made->GetCurrentLevelPtr(), level);
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path("Saves")));
}

namespace
{
void FailTheWrite(Core::DiskFile& file)
{
    file.MarkFailed();
}
} // namespace

TEST_F(SaveReplayTest, AFailedWriteKeepsTheOldSave)
{
    Game* made = Build();
    RunFrames(2);
    made->RequestSaveGame("slot");
    made->RunSaveLoadRequest();
    const Bytes old = ReadFile("Saves/slot");
    ASSERT_FALSE(old.empty());
    RunFrames(4);
    const Game::SaveWrittenHook previous = Game::SetSaveWrittenHook(&FailTheWrite);
    made->RequestSaveGame("slot");
    testing::internal::CaptureStderr();
    made->RunSaveLoadRequest();
    const std::string printed = testing::internal::GetCapturedStderr();
    Game::SetSaveWrittenHook(previous);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("slot"), std::string::npos);
    // The save's engine path is printed as the system names it.
    EXPECT_NE(printed.find("\"" + programFolder.Path("Saves/slot") + "\""), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\\'), std::string::npos) << printed;
    EXPECT_EQ(ReadFile("Saves/slot"), old);
    // No half-written file is left, and the listings never show one being written.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.Path("Saves")))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"slot"});
    std::ofstream(programFolder.Path("Saves/~slot.saving")) << "x";
    Core::StringList listed;
    Game::ListSavedGames(listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], "slot");
}

TEST_F(SaveReplayTest, CorruptSavesAreReportedInOneLineAndTheGameRunsOn)
{
    Game* made = Build();
    RunFrames(10);
    made->RequestSaveGame("good");
    made->RunSaveLoadRequest();
    const Bytes good = ReadFile("Saves/good");
    const std::vector<std::size_t> ends = ItemEnds(*made);
    ASSERT_EQ(ends.size(), 17u);
    made->BeginRecording("rec");
    RunFrames(3);
    made->EndRecording();
    Frame();

    struct Case
    {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Cut inside each item and at its end (the file's own end excepted).
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i)
    {
        if (ends[i] > start + 1)
            cases.push_back({"inside item " + std::to_string(i + 1), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>((start + ends[i]) / 2))});
        if (i + 1 < ends.size())
            cases.push_back({"after item " + std::to_string(i + 1), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(ends[i]))});
        start = ends[i];
    }
    cases.push_back({"wrong class at the level", ReplaceClassName(good, "Marrowbeck::Level", "Marrowbeck::Camera")});
    cases.push_back({"wrong class at the physics engine",
                     ReplaceClassName(good, "Physics2D::PhysicsEngine", "Marrowbeck::Level")});
    cases.push_back({"unknown class at the level", ReplaceClassName(good, "Marrowbeck::Level", "Nobody::Level")});
    cases.push_back({"zeros", Bytes(256, 0)});
    cases.push_back({"empty", Bytes()});
    cases.push_back({"a replay data file", ReadFile("Saves/rec_replayData")});
    cases.push_back({"all ones", Bytes(4096, 0xFF)});

    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        WriteFile("Saves/bad", entry.bytes);
        made->GoToLevelByIndex(1);
        Frame();
        ASSERT_EQ(made->GetCurrentLevelIndexValue(), 1u);
        made->RequestLoadGame("bad");
        testing::internal::CaptureStderr();
        Frame();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_NE(printed.find("\"" + programFolder.Path("Saves/bad") + "\""), std::string::npos) << printed;
        EXPECT_EQ(printed.find('\\'), std::string::npos) << printed;
        ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
        ASSERT_NE(made->GetPhysicsEnginePtr(), nullptr);
        EXPECT_EQ(made->GetPhysicsEnginePtr()->GetContactListUpdateCallback(), &Game::PhysicsContactCallback);
        EXPECT_EQ(made->GetPhysicsEnginePtr()->GetContactListUpdateDataPtr(), made);
        EXPECT_FALSE(made->IsLevelChangePending());
        // The level of the stored index (0) when the file got that far, else the one before (1).
        EXPECT_LT(made->GetCurrentLevelIndexValue(), 2u);
        RunFrames(3);
        ASSERT_NE(Object("crateB"), nullptr);
    }
    // And a good file still loads afterwards.
    made->RequestLoadGame("good");
    testing::internal::CaptureStderr();
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- replays ----

TEST_F(SaveReplayTest, TheReplayFileIsTheFramesButTheLastAsTheTableSays)
{
    Game* made = Build();
    RunFrames(3);
    input.cursor = PAL::Point{10, 20};
    RunFrames(3);
    const std::uint32_t randomState = Math::GetRandomGeneratorState();
    made->BeginRecording("bytes");
    Frame(); // starting state saved; frame 1: nothing
    input.Hold('A');
    input.buttons[0] = true;
    input.cursor = PAL::Point{30, 40};
    Frame(); // frame 2
    input.buttons[0] = false;
    Frame(); // frame 3
    input.Release('A');
    Frame(); // frame 4
    Frame(); // frame 5: not written
    made->EndRecording();
    Frame();
    ASSERT_EQ(made->GetReplayFrames().size(), 5u);

    Bytes expected;
    auto u32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    auto state = [&](std::uint8_t pressed, std::uint8_t triggered, std::uint8_t held, std::uint8_t down,
                     std::uint8_t up) { expected.insert(expected.end(), {pressed, triggered, held, down, up}); };
    auto cursorAndDt = [&](std::int32_t x, std::int32_t y) {
        u32(static_cast<std::uint32_t>(x));
        u32(static_cast<std::uint32_t>(y));
        const float dt = 0.016f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &dt, 4);
        u32(bits);
    };
    u32(4);
    // 1: no key, the mouse still.
    expected.push_back(0);
    expected.push_back(0);
    cursorAndDt(10, 20);
    // 2: A goes down; the left button goes down (the buttons after it are listed too).
    expected.push_back(1);
    u32(1);
    expected.push_back('A');
    u32(1);
    state(1, 1, 1, 1, 0);
    expected.push_back(1);
    u32(3);
    expected.insert(expected.end(), {0, 1, 2});
    u32(3);
    state(1, 1, 1, 1, 0);
    state(0, 0, 0, 0, 0);
    state(0, 0, 0, 0, 0);
    cursorAndDt(30, 40);
    // 3: A held; the button comes up.
    expected.push_back(1);
    u32(1);
    expected.push_back('A');
    u32(1);
    state(1, 0, 1, 0, 0);
    expected.push_back(1);
    u32(3);
    expected.insert(expected.end(), {0, 1, 2});
    u32(3);
    state(0, 0, 0, 0, 1);
    state(0, 0, 0, 0, 0);
    state(0, 0, 0, 0, 0);
    cursorAndDt(30, 40);
    // 4: A comes up.
    expected.push_back(1);
    u32(1);
    expected.push_back('A');
    u32(1);
    state(0, 0, 0, 0, 1);
    expected.push_back(0);
    cursorAndDt(30, 40);
    // The generator's state when the starting state was saved.
    u32(randomState);
    EXPECT_EQ(ReadFile("Saves/bytes_replayData"), expected);
    EXPECT_TRUE(std::filesystem::exists(programFolder.Path("Saves/bytes_gameSaved")));
    Core::StringList replays;
    Game::ListReplayFiles(replays);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0], "bytes");
    Core::StringList games;
    Game::ListSavedGames(games);
    EXPECT_TRUE(games.empty());

    // Read back: the same frames, the first three mouse values 0.
    Core::DiskFile file(Game::GetProgramDirectory() + "\\Saves\\bytes_replayData", Core::DiskFile::ReadMode);
    Game* reader = made;
    const std::size_t had = reader->GetReplayFrames().size();
    ASSERT_TRUE(reader->ReadReplayData(file));
    ASSERT_EQ(reader->GetReplayFrames().size(), had + 4);
    const Marrowbeck::ReplayFrame& second = reader->GetReplayFrames()[had + 1];
    EXPECT_EQ(second.mouseValues.lastX, 0);
    EXPECT_EQ(second.mouseValues.lastY, 0);
    EXPECT_EQ(second.mouseValues.moved, 0);
    EXPECT_EQ(second.mouseValues.currentX, 30);
    ASSERT_TRUE(second.keyboard);
    EXPECT_EQ(second.keyboard->keys.size(), 1u);
}

TEST_F(SaveReplayTest, BadReplayDataAreRefusedBeforeAnythingIsMade)
{
    Game* made = Build();
    RunFrames(2);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"count beyond the file", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"short count", {1, 0}},
        {"key list beyond the file", {1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"state list beyond the file", {1, 0, 0, 0, 1, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"frame cut short", {2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& entry : cases)
    {
        Core::MemoryFile file(entry.bytes.data(), entry.bytes.size());
        EXPECT_FALSE(made->ReadReplayData(file)) << entry.name;
        EXPECT_TRUE(made->GetReplayFrames().empty()) << entry.name;
    }
    // A replay of such data does not start: nothing is saved or loaded.
    WriteFile("Saves/bad_replayData", cases[0].bytes);
    made->RequestSaveGame("start");
    made->RunSaveLoadRequest();
    std::filesystem::rename(programFolder.Path("Saves/start"), programFolder.Path("Saves/bad_gameSaved"));
    Marrowbeck::Level* level = made->GetCurrentLevelPtr();
    made->BeginReplay("bad");
    testing::internal::CaptureStderr();
    Frame();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_EQ(made->GetCurrentLevelPtr(), level);
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path("Saves/gameSaved_OnReplayStart")));
}

TEST_F(SaveReplayTest, AReplayPlaysTheFramesButTheLastThenTheSnapshotComesBack)
{
    Game* made = Build();
    RunFrames(3);
    made->BeginRecording("run");
    for (int i = 0; i < 6; ++i)
        Frame();
    made->EndRecording();
    Frame();
    RunFrames(4);
    const std::vector<Pose> beforeReplay = Poses();

    made->BeginReplay("run");
    EXPECT_TRUE(made->IsReplaying());
    int played = 0;
    int frames = 0;
    while (made->IsReplaying() && frames++ < 40)
    {
        const std::int32_t index = made->GetPlaybackIndex();
        Frame();
        played += made->GetPlaybackIndex() - index;
    }
    EXPECT_EQ(played, 5);
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_TRUE(std::filesystem::exists(programFolder.Path("Saves/gameSaved_OnReplayStart")));
    // The snapshot is loaded at the start of the next frame.
    EXPECT_EQ(made->GetRequestCode(), Game::kLoadRequest);
    made->RunSaveLoadRequest();
    EXPECT_EQ(Poses(), beforeReplay);
}

TEST_F(SaveReplayTest, TheStopKeyEndsTheReplayInItsFrame)
{
    Game* made = Build();
    RunFrames(3);
    made->BeginRecording("long");
    for (int i = 0; i < 20; ++i)
        Frame();
    made->EndRecording();
    Frame();
    const std::vector<Pose> beforeReplay = Poses();
    made->BeginReplay("long");
    Frame();
    Frame();
    Frame();
    ASSERT_TRUE(made->IsReplaying());
    // No recording while a replay plays.
    made->BeginRecording("during");
    EXPECT_FALSE(made->IsRecording());
    const std::int32_t index = made->GetPlaybackIndex();
    ASSERT_GT(index, 0);
    input.Hold(0x1B); // Esc, the keyboard's stop key
    Frame();
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_EQ(made->GetPlaybackIndex(), index) << "no frame played after the stop key";
    EXPECT_FALSE(made->GetKeyboard()->IsKeyPressed(22)) << "all keys cleared";
    input.Release(0x1B);
    made->RunSaveLoadRequest();
    EXPECT_EQ(Poses(), beforeReplay);
}

TEST_F(SaveReplayTest, EmptyRecordingsAndMissingFiles)
{
    Game* made = Build();
    RunFrames(2);
    // A recording of one frame writes no frame.
    made->BeginRecording("one");
    Frame();
    made->EndRecording();
    Frame();
    Bytes data = ReadFile("Saves/one_replayData");
    ASSERT_EQ(data.size(), 8u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0, 0, 0, 0}));
    // Stopped in the frame it started: the start save is replaced by the data write (one
    // request code), and the count is still 0.
    made->BeginRecording("none");
    made->EndRecording();
    Frame();
    data = ReadFile("Saves/none_replayData");
    ASSERT_EQ(data.size(), 8u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0, 0, 0, 0}));

    // A replay without frames ends at once: nothing is saved or loaded.
    Marrowbeck::Level* level = made->GetCurrentLevelPtr();
    const std::vector<Pose> state = Poses();
    made->BeginReplay("one");
    made->RunReplayWriteRequest();
    made->RunReplayReadRequest();
    made->RunSaveLoadRequest();
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_EQ(made->GetCurrentLevelPtr(), level);
    EXPECT_EQ(Poses(), state);
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path("Saves/gameSaved_OnReplayStart")));

    // Missing files: silent, and nothing changes.
    testing::internal::CaptureStderr();
    made->BeginReplay("absent");
    Frame();
    EXPECT_FALSE(made->IsReplaying());
    made->RequestLoadGame("absent");
    Frame();
    EXPECT_EQ(made->GetCurrentLevelPtr(), level);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Replay data with frames but no starting state: the replay ends, silently, on this level.
    made->BeginRecording("two");
    RunFrames(4);
    made->EndRecording();
    Frame();
    std::filesystem::remove(programFolder.Path("Saves/two_gameSaved"));
    level = made->GetCurrentLevelPtr();
    testing::internal::CaptureStderr();
    made->BeginReplay("two");
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(made->IsReplaying());
    EXPECT_TRUE(made->GetReplayFrames().empty());
    EXPECT_EQ(made->GetCurrentLevelPtr(), level);
    // Ending what is not running does nothing.
    made->EndReplay();
    made->EndRecording();
    EXPECT_EQ(made->GetRequestCode(), Game::kNoRequest);
}

TEST_F(SaveReplayTest, ARecordedSessionReplaysBitForBit)
{
    Game* made = Build();
    RunFrames(30); // the crates land
    made->BeginRecording("session");
    std::vector<std::vector<Pose>> recorded;
    const int kFrames = 90;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // Right for a while, then left, then nothing; the cursor wanders.
        if (frame == 5)
            input.Hold(0x27);
        if (frame == 35)
        {
            input.Release(0x27);
            input.Hold(0x25);
        }
        if (frame == 60)
            input.Release(0x25);
        input.cursor = PAL::Point{frame, 2 * frame};
        Frame();
        recorded.push_back(Poses(false));
    }
    made->EndRecording();
    Frame();
    input.ReleaseAll();
    // The hero moved and the crates met: the session is not trivial.
    ASSERT_NE(recorded.front(), recorded.back());

    made->BeginReplay("session");
    std::size_t compared = 0;
    int guard = 0;
    while (made->IsReplaying() && guard++ < 3 * kFrames)
    {
        const std::int32_t index = made->GetPlaybackIndex();
        Frame();
        if (made->GetPlaybackIndex() == index)
            continue;
        ASSERT_LT(static_cast<std::size_t>(index), recorded.size());
        ASSERT_EQ(Poses(false), recorded[static_cast<std::size_t>(index)]) << "replayed frame " << index;
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<std::size_t>(kFrames - 1));
}

} // namespace

namespace
{

// Files of engine classes only, which any Game reads: saved with the hero a plain sprite, they
// load without a word. With EMBERHOLD_WRITE_FUZZ_SEEDS set to a folder they become the save
// fuzzer's seeds there (a first byte of 1 for a Game state, 0 for replay data).
TEST_F(SaveReplayTest, SavesOfEngineClassesLoadAndBecomeTheFuzzersSeeds)
{
    plainHero = true;
    Game* made = Build();
    RunFrames(10);
    made->RequestSaveGame("seed");
    made->RunSaveLoadRequest();
    made->BeginRecording("seedrun");
    input.Hold('A');
    input.buttons[0] = true;
    RunFrames(3);
    input.Release('A');
    input.buttons[0] = false;
    RunFrames(2);
    made->EndRecording();
    Frame();
    made->GoToLevelByIndex(1);
    Frame();
    testing::internal::CaptureStderr();
    made->RequestLoadGame("seed");
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
    EXPECT_EQ(made->GetCurrentLevelPtr()->GetNameValue(), "First");

    const char* folder = std::getenv("EMBERHOLD_WRITE_FUZZ_SEEDS");
    if (!folder)
        return;
    auto seed = [&](const std::string& name, std::uint8_t kind, const Bytes& bytes) {
        Bytes out{kind};
        out.insert(out.end(), bytes.begin(), bytes.end());
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    };
    seed("state_level", 1, ReadFile("Saves/seed"));
    seed("state_recording_start", 1, ReadFile("Saves/seedrun_gameSaved"));
    seed("replay_keys_and_buttons", 0, ReadFile("Saves/seedrun_replayData"));
}

// A scripted level and object: their sections (presence byte, count) and a load that runs the
// same script again; the save fuzzer's seed.
TEST_F(SaveReplayTest, ScriptedLevelsAndObjectsSaveTheirSectionsAndLoadSilently)
{
    plainHero = true;
    scriptedSeed = true;
    Game* made = Build();
    RunFrames(5);
    ASSERT_NE(Object("scripted"), nullptr);
    ASSERT_NE(Object("scripted")->GetScript(), nullptr);
    made->RequestSaveGame("scripted");
    made->RunSaveLoadRequest();
    const int scripts = ScriptEngine::GetScriptCount();
    testing::internal::CaptureStderr();
    made->RequestLoadGame("scripted");
    made->RunSaveLoadRequest();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(Object("scripted"), nullptr);
    EXPECT_NE(Object("scripted")->GetScript(), nullptr);
    EXPECT_NE(made->GetCurrentLevelPtr()->GetScript(), nullptr);
    EXPECT_EQ(ScriptEngine::GetScriptCount(), scripts) << "the old level's scripts went";
    // Saved again, the same bytes but for the juke-box's time into its track.
    made->RequestSaveGame("again");
    made->RunSaveLoadRequest();
    const Bytes first = ReadFile("Saves/scripted");
    const Bytes second = ReadFile("Saves/again");
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t at = 0; at < first.size(); ++at)
        differing += first[at] != second[at] ? 1 : 0;
    EXPECT_LE(differing, 4u);
    if (const char* folder = std::getenv("EMBERHOLD_WRITE_FUZZ_SEEDS"))
    {
        Bytes out{1};
        out.insert(out.end(), first.begin(), first.end());
        std::ofstream(std::string(folder) + "/state_scripted", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
}

} // namespace

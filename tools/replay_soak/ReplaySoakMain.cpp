// Soak run of replays: a minute of scripted input is recorded on a level of sprites with
// collision and rigid bodies, sounds, texts and a shuffling juke-box, then played back over and
// over at 60 frames a second; the resident set size is written to a CSV every 10 s.
//
//     replay_soak [--minutes N] [--csv file]
//
// N defaults to 30. The run fails (exit code 1) when the resident size at the end, or at any
// sample after the first five minutes, is more than 5 % above the size at five minutes.
// Needs a display (xvfb-run) and runs silent on OpenAL Soft's null driver.

#include "collision/testing/Collision_TestBodies.h"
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
#include "gui/Gui_HUD.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "math/Math_Random.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"
#include "physics/Physics_Forces.h"
#include "sound/testing/Sound_TestSupport.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Math::Vector2D;

// One 60th of a second, about 16.667 ms. The frame lambda adds it to g_now on every update, so
// engine time runs at exactly 60 steps a second whatever the wall clock does.
constexpr double kFrameMilliseconds = 1000.0 / 60.0;
// 3600 frames: one minute of engine time at 60 frames a second.
constexpr int kRecordedFrames = 60 * 60;

// The engine clock of the run: a frame is 1/60 s however long it really takes, so the recorded
// and replayed time steps are the same.
double g_now = 1000.0;
// Installed with Core::SetClockFunction before the Game is built. Only the frame lambda moves
// g_now, so reading the clock twice within a frame gives the same value.
double SoakClock()
{
    return g_now;
}

// A two-column, one-row sheet of two frames, 0.1 s each. The name is both the picture's file stem
// and the animation's name; main writes "walk.png" with a matching 2 by 1 layout.
Marrowbeck::SpriteAnimationHandle Animation(const char* name)
{
    Marrowbeck::SpriteAnimationHandle animation(new Marrowbeck::SpriteAnimation(
        Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations\\" + name + ".png", 2, 1,
        std::vector<float>{0.1f, 0.1f}));
    animation->SetNameValue(name);
    return animation;
}

// Offers a single level. CreateLevel answers an empty handle for any index but 0, and lookup by
// name always fails.
class SoakLevelFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(SoakLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 1; }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String&, std::uint32_t&) const override { return false; }

    // The collision actor is made and handed to the game first, because every sprite body below is
    // built against it. Then come a map layer with the collision grid and floor, a HUD layer, the
    // sprites, sounds, texts, camera, viewport and juke-box.
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override
    {
        if (index != 0)
            return Marrowbeck::LevelHandle();
        Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
        const Collision2D::Testing::FrameSpec frame{
            Collision2D::BeckRect(10, -10, 10, -10), {}, {Collision2D::Testing::CircleSpec{Vector2D(0, 0), 10.0f, 5}}, {}};
        Collision2D::Testing::OwnedActor owned({{frame, frame}});
        // Released from the OwnedActor before AddCollisionActor, so the OwnedActor's destructor no
        // longer holds it; the raw pointer stays in use for MakeBody below.
        Collision2D::CollisionActor* actor = owned.Release();
        game->AddCollisionActor(actor);

        const Core::String dir = Marrowbeck::Game::GetProgramDirectory();
        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        level->SetNameValue("Soak");
        Core::ObjectHandle<Marrowbeck::Layer> map(new Marrowbeck::Layer(0.0f));
        level->AppendLayer(map.Get());
        map->SetCollisionGrid(Vector2D(-500, -500), 1000, 1000, 100);
        // Reads the one-segment floor file that main writes before the game is created.
        map->ReadStaticCollisionFile(dir + "\\Resources\\Layers Collisions\\floor.txt");
        Core::ObjectHandle<Marrowbeck::Layer> hud(new Marrowbeck::Layer(1.0f));
        level->AppendLayer(hud.Get());
        // 24 sprites across x -240..220 in steps of 20, at five heights from y 20 to 120; for
        // example i 7 sits at (-100, 70). Only the first is named "hero".
        for (int i = 0; i < 24; ++i)
        {
            auto* sprite = new Marrowbeck::Sprite(Marrowbeck::SpriteAnimationList{Animation("walk")});
            sprite->SetNameValue(i == 0 ? "hero" : "crate");
            sprite->SetPositionXY(static_cast<float>(-240 + 20 * i), static_cast<float>(20 + 25 * (i % 5)));
            sprite->SetLoopValue(true);
            sprite->PlayAnimation(true);
            Collision2D::Testing::BodySpec spec;
            spec.collidesWith = {0};
            spec.updateOnIdle = true;
            Collision2D::Testing::BodyPointer body = Collision2D::Testing::MakeBody(actor, spec);
            sprite->AddCollisionObject(body.get(), map->GetCollisionIdValue());
            // Released only after AddCollisionObject has taken the body, so the pointer stays
            // owned while that call runs.
            body.release();
            sprite->SetCollisionActorIndexValue(0);
            sprite->CreateRigidBody(Physics2D::MassProperties(1.0f, 50.0f, Vector2D(0, 0)), 0);
            sprite->AddForceObject(new Physics2D::GravityForce(Vector2D(0, -1), 400.0f));
            map->Add(sprite);
        }
        // Four HUD texts at y 200 and four map sounds at y 0, both at x -200, -100, 0 and 100. The
        // fourth constructor argument is true only for even i.
        for (int i = 0; i < 4; ++i)
        {
            auto* text = new Marrowbeck::Text("Score " + Core::String(std::to_string(i).c_str()));
            text->SetPositionXY(-200.0f + 100.0f * static_cast<float>(i), 200.0f);
            hud->Add(text);
            auto* sound = new Marrowbeck::Sound(dir + "\\Resources\\Sounds\\step.wav", 2, 100.0f, i % 2 == 0, 0.0f,
                                                false);
            sound->SetPositionXY(-200.0f + 100.0f * static_cast<float>(i), 0.0f);
            map->Add(sound);
            sound->StartSource(false);
        }
        auto* camera = new Marrowbeck::Camera(45.0f);
        camera->SetPositionXY(0, 60);
        map->Add(camera);
        Core::ObjectHandle<Marrowbeck::Viewport> viewport(new Marrowbeck::Viewport(0, 0, 320, 240));
        viewport->SetCameraValue(camera);
        level->AppendViewport(viewport.Get());
        // Both tracks are written by main. With shuffle and repeat on, the juke-box keeps
        // switching tracks for the whole soak.
        Core::StringList tracks{dir + "\\Resources\\Music\\one.wav", dir + "\\Resources\\Music\\two.wav"};
        Marrowbeck::JukeBoxHandle box(new Marrowbeck::JukeBox(tracks));
        box->SetShuffleValue(true);
        box->SetRepeatValue(true);
        box->SetFadeTimeValue(1.0f);
        box->PlayTrack(-1);
        level->AttachJukeBox(box.Get());
        return level;
    }
};

// The second field of /proc/self/statm is the resident page count, turned into kB by the page
// size. With 4096-byte pages, 10000 pages give 40000 kB. If the read fails, resident stays 0.
long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric value makes atof return 0, so the timed loop ends without a frame.
    double minutes = 30.0;
    std::string csvPath = "replay_soak.csv";
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--minutes" && i + 1 < argc)
            minutes = std::atof(argv[++i]);
        else if (argument == "--csv" && i + 1 < argc)
            csvPath = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: replay_soak [--minutes N] [--csv file]\n");
            return 2;
        }
    }
    {
        // Created and destroyed in its own block, only to learn whether a window can be opened.
        // Exit code 2 matches the usage error.
        PAL::Window probe(16, 16);
        if (!probe.GetHandle())
        {
            std::fprintf(stderr, "replay_soak: no display (run it under xvfb-run)\n");
            return 2;
        }
    }

    // The process id in the name keeps parallel runs from sharing files; the folder is removed
    // after the loop.
    const fs::path folder = fs::temp_directory_path() / ("eh_replay_soak_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Saves");
    fs::create_directories(folder / "Resources/Animations");
    fs::create_directories(folder / "Resources/Sounds");
    fs::create_directories(folder / "Resources/Music");
    fs::create_directories(folder / "Resources/Layers Collisions");
    Tools::WriteSpriteSheet((folder / "Resources/Animations/walk.png").string(), Tools::SheetLayout{2, 1, 16, 16, 2});
    SoundTesting::WriteToneWav((folder / "Resources/Sounds/step.wav").string(), 1, 8000, 4000);
    // Short tracks: the juke-box shuffles to the next one several times a minute.
    SoundTesting::WriteToneWav((folder / "Resources/Music/one.wav").string(), 1, 8000, 40000);
    SoundTesting::WriteToneWav((folder / "Resources/Music/two.wav").string(), 1, 8000, 56000);
    std::ofstream(folder / "Resources/Layers Collisions/floor.txt") << "LineSegments 1\n-400,0,400,0,0,1\nCircles 0\n";
    // Set before the Game exists, so the factory's program-directory paths are built from this
    // folder.
    PAL::SetExecutableDirectoryOverride(folder.string().c_str());
    // The fixed clock and random seed come before the game is made, so the recording and each
    // replay see the same time steps and random sequence.
    Core::SetClockFunction(&SoakClock);
    Marrowbeck::RandomSeed(1);

    InputTest::FakeInputDevice input;
    GUI::HUD::InstallGameHook();
    Engine::RenderingSettings settings(320, 240);
    settings.fullScreen = false;
    settings.verticalSync = false;
    Core::ObjectHandle<Marrowbeck::Game> game(new Marrowbeck::Game(new SoakLevelFactory(), settings, 0));
    game->LockFrameRate(false);
    // Time is advanced before Update, so each update sees a clock one frame later than the last.
    auto frame = [&] {
        g_now += kFrameMilliseconds;
        game->Update();
    };
    frame();
    frame();

    // A minute of scripted input: arrows, a letter, the left button, the cursor wandering.
    game->BeginRecording("soak");
    // Each phase lasts 90 frames in a cycle of four: phase 0 holds one key, phase 2 another,
    // phases 1 and 3 none; i 200 gives phase 2. 'J' is down for 3 of every 45 frames and button 0
    // for 10 of every 120. The cursor wraps within 320 by 240.
    for (int i = 0; i < kRecordedFrames; ++i)
    {
        const int phase = (i / 90) % 4;
        // Cleared every frame, so only the keys held for this frame are down.
        input.ReleaseAll();
        if (phase == 0)
            input.Hold(0x27);
        else if (phase == 2)
            input.Hold(0x25);
        if (i % 45 < 3)
            input.Hold('J');
        input.buttons[0] = (i % 120) < 10;
        input.cursor = PAL::Point{(i * 3) % 320, (i * 7) % 240};
        frame();
    }
    input.ReleaseAll();
    input.buttons[0] = false;
    game->EndRecording();
    frame();
    // The replay file is expected in the Saves folder made above.
    if (!fs::exists(folder / "Saves/soak_replayData"))
    {
        std::fprintf(stderr, "replay_soak: the recording was not written\n");
        return 1;
    }

    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv)
    {
        std::fprintf(stderr, "replay_soak: cannot write %s\n", csvPath.c_str());
        return 2;
    }
    std::fprintf(csv, "seconds,rss_kb,replays\n");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto total = std::chrono::duration<double, std::ratio<60>>(minutes);
    Clock::time_point nextSample = start;
    Clock::time_point nextFrame = start;
    long startRss = 0;
    long fiveMinuteRss = 0;
    long peakRss = 0;
    long worstAfterFive = 0;
    long lastRss = 0;
    int replays = 0;
    // The length of the run is measured in wall time, and each pass does one engine frame.
    while (Clock::now() - start < total)
    {
        // A new replay starts only when none is running and the game has no pending request;
        // replays counts the starts.
        if (!game->IsReplaying() && game->GetRequestCode() == Marrowbeck::Game::kNoRequest)
        {
            game->BeginReplay("soak");
            ++replays;
        }
        frame();
        const Clock::time_point now = Clock::now();
        // nextSample starts at the loop's start, so the first sample is taken at once and gives
        // startRss. fiveMinuteRss is the first sample at or after 300 s, and worstAfterFive is the
        // largest from then on.
        if (now >= nextSample)
        {
            const double seconds = std::chrono::duration<double>(now - start).count();
            lastRss = ResidentKilobytes();
            if (startRss == 0)
                startRss = lastRss;
            peakRss = std::max(peakRss, lastRss);
            if (seconds >= 300.0)
            {
                if (fiveMinuteRss == 0)
                    fiveMinuteRss = lastRss;
                worstAfterFive = std::max(worstAfterFive, lastRss);
            }
            std::fprintf(csv, "%.0f,%ld,%d\n", seconds, lastRss, replays);
            std::fflush(csv);
            nextSample += std::chrono::seconds(10);
        }
        // The schedule is absolute, so late wake-ups do not add up. When the loop falls behind,
        // sleep_until returns at once and frames run back to back until it catches up.
        nextFrame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(nextFrame);
    }
    std::fclose(csv);
    // The game is shut down and released before the override is cleared and the folder it reads
    // from is deleted.
    game->Shutdown();
    game = nullptr;
    PAL::SetExecutableDirectoryOverride(nullptr);
    fs::remove_all(folder);

    std::printf("replays %d; rss start %ld kB, five minutes %ld kB, final %ld kB, peak %ld kB\n", replays, startRss,
                fiveMinuteRss, lastRss, peakRss);
    // The limit uses integer division: with 200000 kB at five minutes it is 210000 kB, and 210001
    // fails. A run shorter than five minutes leaves fiveMinuteRss at 0 and skips the check.
    if (fiveMinuteRss != 0 && worstAfterFive > fiveMinuteRss + fiveMinuteRss / 20)
    {
        std::printf("replay_soak: resident size grew more than 5 %% after the first five minutes\n");
        return 1;
    }
    return 0;
}

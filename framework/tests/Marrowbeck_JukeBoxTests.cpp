// The juke-box with the Game's real sound engine on OpenAL Soft's null driver, driven by the
// test's frame times with the gains read back from OpenAL: track choices with and without
// shuffle, music volume and fades, cross-fades, repeats, playlists and the saved forms.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Sound.h"
#include "math/Math_Random.h"
#include "sound/testing/Sound_TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::JukeBox;
using Marrowbeck::JukeBoxHandle;
using Marrowbeck::Playlist;
using Marrowbeck::Testing::GameTest;
using SoundTesting::WaitUntil;

// Starts at -1 so that a query which writes nothing gives a value that no expected gain equals.
float AlGain(SoundSource* source)
{
    ALfloat value = -1.0f;
    alGetSourcef(source->GetSourceName(), AL_GAIN, &value);
    return value;
}

// Builds a Game and takes its sound engine, then writes four tone files under the program folder.
// The source count recorded before any juke-box exists lets each test check exactly how many
// sources a box holds, as baseSources + n.
class JukeBoxTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skipped fixture returns before building anything, so no test body touches a missing
        // engine.
        if (IsSkipped())
            return;
        BuildGame();
        engine = Marrowbeck::GameSoundEngine();
        // A fatal failure here ends SetUp, and the test body is not run.
        ASSERT_TRUE(engine && engine->IsInitialised());
        // The folders must exist before the tone files are written into them.
        std::filesystem::create_directories(programFolder.Path("Resources/JukeBoxes/Music"));
        // Ten seconds each: "one" is streamed (above the whole-load size), the others whole.
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/Music/one.wav"), 1, 16000,
                                               160000));
        // The sample counts over the rates give the lengths: 160000 / 16000 and 80000 / 8000 are
        // 10 s each, and "short" is 2205 / 22050 = 0.1 s.
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/Music/two.wav"), 1, 8000,
                                               80000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/Music/three.wav"), 1, 8000,
                                               80000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/Music/short.wav"), 1, 22050,
                                               2205));
        // Taken after the Game is built, so sources the engine holds for itself are not counted
        // against the juke-box.
        baseSources = engine->GetManagedSourceCount();
    }

    static Core::String Track(const char* name)
    {
        // Builds the whole path with backslashes under the program directory. Playlists match
        // tracks by this whole string, so a bare file name does not find a track.
        return Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\JukeBoxes\\Music\\" + name;
    }

    static JukeBoxHandle Make(std::initializer_list<const char*> names)
    {
        Core::StringList paths;
        for (const char* name : names)
            paths.push_back(Track(name));
        // The constructor loads the named files at once; names that fail to load are dropped from
        // the track list.
        return JukeBoxHandle(new JukeBox(paths));
    }

    // Updates by `dt` `count` times.
    static void Run(JukeBox& box, float dt, int count)
    {
        for (int i = 0; i < count; ++i)
            box.Update(dt);
    }

    // Borrowed from the Game, not owned by the fixture.
    SoundEngine* engine = nullptr;
    std::size_t baseSources = 0;
};

TEST_F(JukeBoxTest, InitLoadsTracksIntoTheDefaultPlaylistLeavingOutMissingOnes)
{
    // Three names but only two files exist, so the missing one leaves no gap: "two.wav" moves to
    // index 1.
    JukeBoxHandle box = Make({"one.wav", "missing.wav", "two.wav"});
    ASSERT_EQ(box->GetTracks().size(), 2u);
    EXPECT_EQ(box->GetTracks()[0]->GetBufferCount(), 2u); // streamed
    EXPECT_EQ(box->GetTracks()[1]->GetBufferCount(), 1u); // whole
    Playlist* playlist = box->GetCurrentPlaylistPtr();
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->GetNameValue(), "Default");
    ASSERT_EQ(playlist->GetEntryCount(), 2);
    EXPECT_EQ(playlist->GetEntries()[1].trackName, Track("two.wav"));
    // -1 means no track has been chosen yet, and no source exists until one plays.
    EXPECT_EQ(box->GetCurrentTrackValue(), -1);
    EXPECT_FALSE(box->GetRepeatValue());
    EXPECT_FALSE(box->GetShuffleValue());
    EXPECT_FLOAT_EQ(box->GetFadeTimeValue(), 0.0f);
    EXPECT_FALSE(box->IsPlayingValue());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);
}

TEST_F(JukeBoxTest, PlayTrackChoosesWithAndWithoutShuffle)
{
    JukeBoxHandle box = Make({"one.wav", "two.wav", "three.wav"});
    struct Case
    {
        std::int32_t index;
        std::int32_t expected;
    };
    // Without shuffle the index is taken as given when it is in range. The -1 and the out-of-range
    // 7 both fall back to entry 0.
    const Case plain[] = {{-1, 0}, {7, 0}, {2, 2}, {1, 1}};
    {
        // Held still: the streamed track's first second cannot run out before the question.
        SoundTesting::HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        for (const Case& c : plain)
        {
            ASSERT_TRUE(box->PlayTrack(c.index));
            EXPECT_EQ(box->GetCurrentTrackValue(), c.expected);
            EXPECT_TRUE(box->IsPlayingValue());
        }
    }

    // With shuffle: the engine's generator, drawn until an entry not yet played.
    box->SetShuffleValue(true);
    // A reference into the live playlist, so the played marks set below are the ones PlayTrack
    // reads.
    std::vector<Marrowbeck::PlaylistEntry>& entries = box->GetCurrentPlaylistPtr()->GetEntries();
    for (std::uint32_t seed : {1u, 7u, 12345u, 99u})
    {
        SCOPED_TRACE(seed);
        for (auto& entry : entries)
            entry.played = false;
        // Entry 0 is always marked as played. Odd seeds also mark entry 2, which leaves entry 1 as
        // the only possible pick.
        entries[0].played = true;
        entries[2].played = seed % 2 == 1;
        Math::SeedRandomGenerator(seed);
        std::int32_t expected = -1;
        // Replays the draw the juke-box is expected to make: NextRandomValue() % 3, repeated while
        // the drawn entry is already marked.
        while (expected < 0 || entries[static_cast<std::size_t>(expected)].played)
            expected = Math::NextRandomValue() % 3;
        // Reseeding makes the box's draws the same sequence that was just replayed.
        Math::SeedRandomGenerator(seed);
        ASSERT_TRUE(box->PlayTrack(-1));
        EXPECT_EQ(box->GetCurrentTrackValue(), expected);
        // PlayTrack does not mark the entry it picks. The mark comes when the entry has finished,
        // as the repeats test shows.
        EXPECT_FALSE(entries[static_cast<std::size_t>(expected)].played);
        EXPECT_TRUE(entries[0].played);
    }

    // A playlist whose entries have all played has its marks cleared first.
    for (auto& entry : entries)
        entry.played = true;
    // With every entry marked, the marks are cleared before the pick, so no entry stays marked
    // afterwards.
    ASSERT_TRUE(box->PlayTrack(-1));
    for (const auto& entry : entries)
        EXPECT_FALSE(entry.played);
}

TEST_F(JukeBoxTest, MusicVolumeRulesAndTheFadeIn)
{
    JukeBoxHandle box = Make({"two.wav", "three.wav"});
    // Nothing plays: ignored.
    box->SetMusicVolumeValue(0.3f, 0.0f);
    // The target keeps its default of 1.0, and the current gain stays 0 because nothing is
    // playing.
    EXPECT_FLOAT_EQ(box->GetTargetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(box->GetMusicVolumeValue(), 0.0f);

    // Fade time 0: silent at the start, the music volume at the first update.
    ASSERT_TRUE(box->PlayTrack(0));
    SoundSource* source = box->GetCurrentSourcePtr();
    // A new source starts silent. The first Update raises it straight to the volume because the
    // fade time is 0.
    EXPECT_FLOAT_EQ(AlGain(source), 0.0f);
    box->Update(0.016f);
    EXPECT_FLOAT_EQ(AlGain(source), 1.0f);
    box->SetMusicVolumeValue(0.5f, 0.0f);
    box->Update(0.016f);
    EXPECT_FLOAT_EQ(AlGain(source), 0.5f);

    // Over time: the gain moves at (target - gain) / time and stops at the target; the getter
    // reports the gain, not the target.
    box->SetMusicVolumeValue(1.0f, 2.0f);
    // The rate is (1.0 - 0.5) / 2 s = 0.25 per second, so one second of Update takes the gain from
    // 0.5 to 0.75.
    EXPECT_FLOAT_EQ(box->GetVolumeRateValue(), 0.25f);
    box->Update(1.0f);
    EXPECT_FLOAT_EQ(box->GetMusicVolumeValue(), 0.75f);
    EXPECT_FLOAT_EQ(AlGain(source), 0.75f);
    box->Update(1.5f);
    // A further 1.5 s would reach 0.75 + 0.375 = 1.125, so the gain stops at the 1.0 target.
    EXPECT_FLOAT_EQ(AlGain(source), 1.0f);
    box->SetMusicVolumeValue(0.2f, 1.0f);
    box->Update(0.5f);
    // The rate is (0.2 - 1.0) / 1 s = -0.8, so half a second gives 0.6. The next 0.75 s would
    // overshoot to 0.0 and stops at 0.2.
    EXPECT_FLOAT_EQ(AlGain(source), 0.6f);
    box->Update(0.75f);
    EXPECT_FLOAT_EQ(AlGain(source), 0.2f);

    // A new track fades in from 0 to the music volume over the fade time.
    box->SetMusicVolumeValue(0.8f, 0.0f);
    box->SetFadeTimeValue(2.0f);
    ASSERT_TRUE(box->PlayTrack(1));
    SoundSource* next = box->GetCurrentSourcePtr();
    // The fade-in rate is 0.8 / 2 s = 0.4, giving 0.2 after 0.5 s and 0.8 after the full 2 s.
    EXPECT_FLOAT_EQ(box->GetVolumeRateValue(), 0.4f);
    box->Update(0.5f);
    EXPECT_FLOAT_EQ(AlGain(next), 0.2f);
    box->Update(1.5f);
    EXPECT_FLOAT_EQ(AlGain(next), 0.8f);
    // Negative fade times count as 0.
    box->SetFadeTimeValue(-3.0f);
    EXPECT_FLOAT_EQ(box->GetFadeTimeValue(), 0.0f);
}

TEST_F(JukeBoxTest, CrossFadeStartsWhenTheFadeTimeIsLeftAndFadesTheOldTrackToSilence)
{
    JukeBoxHandle box = Make({"two.wav", "three.wav"});
    box->SetFadeTimeValue(2.0f);
    ASSERT_TRUE(box->PlayTrack(0));
    box->SetMusicVolumeValue(1.0f, 0.0f);
    SoundSource* first = box->GetCurrentSourcePtr();
    // 31 steps of a quarter second: 7.75 s heard, 2.25 s of the 10 s left.
    Run(*box, 0.25f, 31);
    EXPECT_EQ(box->GetCurrentSourcePtr(), first);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_FLOAT_EQ(box->GetTrackTimeValue(), 7.75f);

    // 2 s left: the next track starts and both move a step within this update.
    box->Update(0.25f);
    EXPECT_EQ(box->GetCurrentTrackValue(), 1);
    EXPECT_EQ(box->GetPreviousSourcePtr(), first);
    SoundSource* second = box->GetCurrentSourcePtr();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The old track fades from its gain of 1.0 to 0 over the 2 s fade time, a rate of -0.5 per
    // second. The new one rises at +0.5.
    EXPECT_FLOAT_EQ(box->GetFadeOutRateValue(), -0.5f);
    // One quarter-second step each way: 1 - 0.125 = 0.875 for the old track and 0.125 for the new.
    EXPECT_FLOAT_EQ(AlGain(first), 0.875f);
    EXPECT_FLOAT_EQ(AlGain(second), 0.125f);
    // During the cross-fade both sources are alive at once.
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 2);
    for (int step = 2; step <= 7; ++step)
    {
        box->Update(0.25f);
        // At step 7 the old track is at 0.125 and the new at 0.875.
        EXPECT_FLOAT_EQ(AlGain(first), 1.0f - 0.125f * static_cast<float>(step));
        EXPECT_FLOAT_EQ(AlGain(second), 0.125f * static_cast<float>(step));
    }
    // The old track reaches silence over its last 2 s and goes; the new one is at full volume.
    box->Update(0.25f);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_FLOAT_EQ(AlGain(second), 1.0f);
    // Only the new track's source is left once the old one reaches silence.
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 1);

    // Stopping fades the music out over the fade time.
    box->StopTrack();
    EXPECT_FALSE(box->IsPlayingFlag());
    EXPECT_EQ(box->GetCurrentTrackValue(), -1);
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    // Stopping moves the current source into the previous slot and clears the current one, so the
    // fade-out goes through the same path as a cross-fade.
    EXPECT_EQ(box->GetPreviousSourcePtr(), second);
    box->Update(1.0f);
    // Over 2 s the gain falls from 1.0 at -0.5 per second: 0.5 after 1 s, then silence, and the
    // source is released.
    EXPECT_FLOAT_EQ(AlGain(second), 0.5f);
    box->Update(1.0f);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);
}

TEST_F(JukeBoxTest, OneTrackWithRepeatCrossFadesIntoItselfDroppingTheOldSourceAtOnce)
{
    // The level builders' settings for most levels: one (streamed) track, fade 1 s, repeat.
    JukeBoxHandle box = Make({"one.wav"});
    box->SetFadeTimeValue(1.0f);
    box->SetRepeatValue(true);
    ASSERT_TRUE(box->PlayTrack(-1));
    box->SetMusicVolumeValue(0.8f, 0.0f);
    box->Update(0.5f);
    // The volume set with time 0 takes effect on this first Update: the gain is 0.8, not a value
    // partway through the 1 s fade-in.
    EXPECT_FLOAT_EQ(AlGain(box->GetCurrentSourcePtr()), 0.8f);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        SoundSource* old = box->GetCurrentSourcePtr();
        // The first round already has the half-second Update above behind it, so the second round
        // takes one step more to reach the same point.
        Run(*box, 0.5f, 16 + (round == 0 ? 0 : 1)); // 9 s heard
        EXPECT_EQ(box->GetCurrentSourcePtr(), old);
        SoundTesting::HeldDevice held(*engine); // the new stream's queue cannot run dry unseen
        ASSERT_TRUE(held.IsHeld());
        box->Update(0.5f); // 1 s left, within the fade time
        EXPECT_EQ(box->GetCurrentTrackValue(), 0);
        // With a single repeating track, the old source is released at once instead of being kept
        // to fade out, so only one source exists.
        EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
        ASSERT_NE(box->GetCurrentSourcePtr(), nullptr);
        EXPECT_TRUE(box->IsPlayingValue());
        // The new source fades in at 0.8 / 1 s, so half a second gives 0.4.
        EXPECT_FLOAT_EQ(AlGain(box->GetCurrentSourcePtr()), 0.4f); // rising at 0.8 per second
        EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 1);
    }
}

TEST_F(JukeBoxTest, OneTrackWithoutRepeatPlaysOnceThenStaysSilent)
{
    JukeBoxHandle box = Make({"two.wav"});
    box->SetFadeTimeValue(1.0f);
    ASSERT_TRUE(box->PlayTrack(-1));
    box->SetMusicVolumeValue(1.0f, 0.0f);
    // With no repeat and no next entry, the last second starts a fade-out only. The source moves
    // to the previous slot, and half a second at -1 per second leaves 0.5.
    Run(*box, 0.5f, 18); // 9 s heard: the fade-out of the last second starts
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    ASSERT_NE(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_FLOAT_EQ(AlGain(box->GetPreviousSourcePtr()), 0.5f);
    Run(*box, 0.5f, 1);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    Run(*box, 0.5f, 30);
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    // Afterwards the index stays at 0 and the playing flag stays set, although no source exists.
    EXPECT_EQ(box->GetCurrentTrackValue(), 0);
    EXPECT_TRUE(box->IsPlayingFlag());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);
}

TEST_F(JukeBoxTest, FadeTimeZeroRemovesTheOldSourceAtTheNextUpdate)
{
    JukeBoxHandle box = Make({"two.wav", "three.wav"});
    ASSERT_TRUE(box->PlayTrack(0));
    SoundSource* first = box->GetCurrentSourcePtr();
    ASSERT_TRUE(box->PlayTrack(1));
    // With fade time 0 the fade-out rate is 0. The old source is kept in the previous slot only
    // until the next Update.
    EXPECT_EQ(box->GetPreviousSourcePtr(), first);
    EXPECT_FLOAT_EQ(box->GetFadeOutRateValue(), 0.0f);
    box->Update(0.016f);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_FLOAT_EQ(AlGain(box->GetCurrentSourcePtr()), 1.0f);

    // At the track's end by frame time the next starts without fading, and the old goes at once.
    Run(*box, 1.0f, 9);
    SoundSource* second = box->GetCurrentSourcePtr();
    box->Update(1.0f);
    EXPECT_EQ(box->GetCurrentTrackValue(), 1); // no repeat: the playlist has ended
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    (void)second;
    // The track ended without repeat, which leaves no source at all.
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);

    box->StopTrack();
    // Playing and then stopping with fade time 0: a single Update releases the stopped source.
    ASSERT_TRUE(box->PlayTrack(0));
    box->StopTrack();
    box->Update(0.016f);
    EXPECT_EQ(box->GetPreviousSourcePtr(), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);
}

TEST_F(JukeBoxTest, AnEntryWithRepeatsPlaysThatManyMoreTimesThenTheNextStarts)
{
    JukeBoxHandle box = Make({"short.wav", "two.wav"});
    Playlist* list = box->CreatePlaylist("repeats");
    ASSERT_TRUE(list->AddTrack(Track("short.wav"), 2));
    // A negative repeat count is stored as 0.
    ASSERT_TRUE(list->AddTrack(Track("two.wav"), -4));
    EXPECT_EQ(list->GetEntries()[1].repeats, 0);
    ASSERT_TRUE(box->SetCurrentPlaylistValue("repeats"));
    ASSERT_TRUE(box->PlayTrack(0));
    SoundSource* source = box->GetCurrentSourcePtr();
    // Frame time 0: only the real end of the 0.1 s track counts.
    for (std::int32_t expected : {1, 2})
    {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(WaitUntil([&] {
            box->Update(0.0f);
            return box->GetRepeatCountValue() == expected;
        }));
        // Each repeat replays on the same source rather than making a new one.
        EXPECT_EQ(box->GetCurrentSourcePtr(), source);
        EXPECT_EQ(box->GetCurrentTrackValue(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] {
        box->Update(0.0f);
        return box->GetCurrentTrackValue() == 1;
    }));
    // Moving on resets the repeat count and marks the finished entry as played. The old source is
    // gone, leaving one.
    EXPECT_EQ(box->GetRepeatCountValue(), 0);
    EXPECT_TRUE(list->GetEntries()[0].played);
    EXPECT_TRUE(box->IsPlayingValue());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 1);
}

TEST_F(JukeBoxTest, NextAndPreviousStopAtTheEnds)
{
    JukeBoxHandle box = Make({"one.wav", "two.wav", "three.wav"});
    ASSERT_TRUE(box->PlayTrack(2));
    SoundSource* last = box->GetCurrentSourcePtr();
    box->NextTrack();
    EXPECT_EQ(box->GetCurrentTrackValue(), 2);
    // Next at the last entry changes nothing and does not restart the source.
    EXPECT_EQ(box->GetCurrentSourcePtr(), last);
    box->PreviousTrack();
    EXPECT_EQ(box->GetCurrentTrackValue(), 1);
    box->PreviousTrack();
    EXPECT_EQ(box->GetCurrentTrackValue(), 0);
    SoundSource* first = box->GetCurrentSourcePtr();
    box->PreviousTrack();
    EXPECT_EQ(box->GetCurrentTrackValue(), 0);
    // Previous at entry 0 likewise keeps the same source.
    EXPECT_EQ(box->GetCurrentSourcePtr(), first);
    box->NextTrack();
    EXPECT_EQ(box->GetCurrentTrackValue(), 1);

    // Without playlists nothing plays.
    JukeBoxHandle empty(new JukeBox());
    EXPECT_FALSE(empty->PlayTrack(0));
    empty->NextTrack();
    empty->PreviousTrack();
    empty->Update(0.1f);
    EXPECT_EQ(empty->GetCurrentTrackValue(), -1);
}

TEST_F(JukeBoxTest, PlaylistsAreCreatedFoundAndSwitched)
{
    JukeBoxHandle box = Make({"one.wav", "two.wav", "three.wav"});
    Playlist* defaults = box->GetCurrentPlaylistPtr();
    Playlist* mix = box->CreatePlaylist("mix");
    // Creating a playlist does not make it current, but it does link it back to its box.
    EXPECT_EQ(box->GetCurrentPlaylistPtr(), defaults);
    EXPECT_EQ(mix->GetJukeBoxPtr(), box.Get());
    EXPECT_EQ(box->FindPlaylist("mix"), mix);
    EXPECT_EQ(box->FindPlaylist("Default"), defaults);
    EXPECT_EQ(box->FindPlaylist("none"), nullptr);
    EXPECT_TRUE(mix->AddTrack(Track("three.wav"), 1));
    EXPECT_FALSE(mix->AddTrack(Track("nope.wav"), 0));
    // Tracks are matched by the whole path, so a bare file name finds no track.
    EXPECT_FALSE(mix->AddTrack("three.wav", 0)); // the whole path names the track
    EXPECT_EQ(mix->GetEntryCount(), 1);
    Playlist orphan;
    // A playlist with no box cannot look up tracks. With no entries, AllPlayed holds trivially.
    EXPECT_FALSE(orphan.AddTrack(Track("one.wav"), 0));
    EXPECT_TRUE(orphan.AllPlayed());

    ASSERT_TRUE(box->PlayTrack(1));
    EXPECT_TRUE(defaults->GetEntries()[0].played == false);
    defaults->GetEntries()[0].played = true;
    // An unknown name is refused, and the playing track and playlist stay as they were.
    EXPECT_FALSE(box->SetCurrentPlaylistValue("none"));
    EXPECT_EQ(box->GetCurrentTrackValue(), 1);
    ASSERT_TRUE(box->SetCurrentPlaylistValue("mix"));
    EXPECT_EQ(box->GetCurrentPlaylistPtr(), mix);
    // Switching stops playback, clears the current source and index, and clears the old playlist's
    // played marks.
    EXPECT_EQ(box->GetCurrentTrackValue(), -1);
    EXPECT_FALSE(box->IsPlayingFlag());
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    EXPECT_FALSE(defaults->GetEntries()[0].played);
    // With mix's single entry, -1 picks three.wav.
    ASSERT_TRUE(box->PlayTrack(-1));
    EXPECT_EQ(box->GetCurrentSourcePtr()->GetSoundData()->GetFileName(), Track("three.wav"));

    // Listed until a new start lets every playlist go.
    EXPECT_TRUE(box->HasPlaylist(mix));
    EXPECT_TRUE(box->HasPlaylist(defaults));
    EXPECT_FALSE(box->HasPlaylist(&orphan));
    Marrowbeck::PlaylistHandle kept(mix);
    // Init drops every playlist and makes one fresh one. The handle keeps the old mix object
    // alive, but it is no longer listed.
    box->Init(Core::StringList());
    EXPECT_FALSE(box->HasPlaylist(kept.Get()));
    EXPECT_EQ(box->GetPlaylists().size(), 1u);
    EXPECT_TRUE(box->HasPlaylist(box->GetCurrentPlaylistPtr()));
}

TEST(JukeBoxPathTest, SavedTrackPathsAndTheirAcceptance)
{
    struct Saved
    {
        const char* path;
        const char* saved;
    };
    // The saved form is the path from a backslash-delimited "Resources" or "resources" folder on.
    // In the third case the later "resources" is kept. A path with no such folder saves as empty.
    const Saved saved[] = {{"/opt/game\\Resources\\JukeBoxes\\a.wav", "\\Resources\\JukeBoxes\\a.wav"},
                           {"C:\\x\\resources\\Music\\b.wav", "\\resources\\Music\\b.wav"},
                           {"C:\\Resources\\x\\resources\\c.wav", "\\resources\\c.wav"},
                           {"/opt/game/Music/d.wav", ""}};
    for (const Saved& s : saved)
        EXPECT_EQ(JukeBox::SavedTrackPath(s.path), s.saved) << s.path;

    struct Accepted
    {
        const char* saved;
        bool accepted;
    };
    // Accepted paths must begin exactly with a backslash and "Resources" or "resources" as a whole
    // folder name. A ".." component under either kind of slash is refused, while ".." inside a
    // file name is allowed. The empty path is refused.
    const Accepted accepted[] = {{"\\Resources\\JukeBoxes\\a.wav", true},
                                 {"\\resources\\Music\\b.wav", true},
                                 {"\\Resources\\..\\..\\etc\\passwd", false},
                                 {"\\Resources\\Music/../../x.wav", false},
                                 {"\\Resources\\a..b.wav", true},
                                 {"\\Resources\\..", false},
                                 {"\\Other\\a.wav", false},
                                 {"Resources\\a.wav", false},
                                 {"\\RESOURCES\\a.wav", false},
                                 {"\\Resourcesx\\a.wav", false},
                                 {"", false}};
    for (const Accepted& a : accepted)
        EXPECT_EQ(JukeBox::IsAcceptedTrackPath(a.saved), a.accepted) << a.saved;
}

TEST_F(JukeBoxTest, SavedFormsRoundTripAndALoadedJukeBoxPlays)
{
    JukeBoxHandle box = Make({"one.wav", "two.wav", "three.wav"});
    Playlist* mix = box->CreatePlaylist("mix");
    ASSERT_TRUE(mix->AddTrack(Track("three.wav"), 1));
    ASSERT_TRUE(mix->AddTrack(Track("one.wav"), 0));
    box->SetRepeatValue(true);
    box->SetFadeTimeValue(1.5f);
    ASSERT_TRUE(box->SetCurrentPlaylistValue("mix"));
    ASSERT_TRUE(box->PlayTrack(1));
    box->SetMusicVolumeValue(0.6f, 0.0f);
    box->Update(0.25f);

    Core::MemoryFile file;
    file.WriteObject(box.Get());
    // Copied out, so the bytes survive the box being stopped and changed below.
    const std::vector<std::uint8_t> bytes = file.GetBuffer().bytes;
    // The juke-box's own part starts with its tracks below the program's folder.
    Core::MemoryFile head;
    // Builds the expected start of the juke-box's own part the same way the save writes it: the
    // track count 3, then the first track's saved path. The whole file must contain these bytes.
    Core::WriteUInt32(head, 3);
    Core::WriteString(head, "\\Resources\\JukeBoxes\\Music\\one.wav");
    const std::vector<std::uint8_t>& expectedHead = head.GetBuffer().bytes;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), expectedHead.begin(), expectedHead.end()), bytes.end());

    box->StopTrack();
    // A 2 s Update outlasts the 1.5 s fade-out, so the old source is gone before the count is
    // taken.
    box->Update(2.0f);
    const std::size_t before = engine->GetManagedSourceCount();

    // Held still: the loaded box's stream cannot run dry before the questions (nor its fade stop
    // for a frame in which it did).
    SoundTesting::HeldDevice held(*engine);
    ASSERT_TRUE(held.IsHeld());
    Core::MemoryFile reading(bytes.data(), bytes.size());
    JukeBoxHandle loaded(reading.ReadObjectAs<JukeBox>());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(reading.HasFailed());
    ASSERT_EQ(loaded->GetTracks().size(), 3u);
    EXPECT_EQ(loaded->GetTracks()[2]->GetFileName(), Track("three.wav"));
    // The saved playlists (their "Default" among them) take the place of Init's fresh one.
    ASSERT_EQ(loaded->GetPlaylists().size(), 2u);
    std::vector<std::string> names;
    for (const Marrowbeck::PlaylistHandle& playlist : loaded->GetPlaylists())
    {
        names.push_back(std::string(playlist->GetNameValue().c_str()));
        EXPECT_EQ(playlist->GetJukeBoxPtr(), loaded.Get());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "mix"}));
    Playlist* loadedMix = loaded->GetCurrentPlaylistPtr();
    ASSERT_NE(loadedMix, nullptr);
    EXPECT_EQ(loadedMix->GetNameValue(), "mix");
    ASSERT_EQ(loadedMix->GetEntryCount(), 2);
    EXPECT_EQ(loadedMix->GetEntries()[0].trackName, Track("three.wav"));
    EXPECT_EQ(loadedMix->GetEntries()[0].repeats, 1);
    // Loaded entries point at the box's own track objects, not at copies.
    EXPECT_EQ(loadedMix->GetEntries()[1].sound, loaded->GetTracks()[0]);
    EXPECT_TRUE(loaded->GetRepeatValue());
    EXPECT_FALSE(loaded->GetShuffleValue());
    EXPECT_FLOAT_EQ(loaded->GetFadeTimeValue(), 1.5f);
    // The saved value is the 0.6 target, not the gain at the time of saving.
    EXPECT_FLOAT_EQ(loaded->GetTargetMusicVolume(), 0.6f);
    // It plays its current track from the start, fading in.
    EXPECT_EQ(loaded->GetCurrentTrackValue(), 1);
    EXPECT_TRUE(loaded->IsPlayingValue());
    // Loading starts the current track on one new source.
    EXPECT_EQ(engine->GetManagedSourceCount(), before + 1);
    loaded->Update(0.75f);
    // The fade-in runs 0.6 / 1.5 s = 0.4 per second, so 0.75 s gives 0.3.
    EXPECT_FLOAT_EQ(AlGain(loaded->GetCurrentSourcePtr()), 0.3f);
    EXPECT_EQ(loaded->GetCurrentSourcePtr()->GetSoundData(), loaded->GetTracks()[0]);
}

TEST_F(JukeBoxTest, RefusedTrackPathsLoadNothing)
{
    // A saved juke-box whose track path leaves the resources folder.
    Core::MemoryFile crafted;
    JukeBoxHandle model = Make({"two.wav"});
    crafted.WriteObject(model.Get());
    std::vector<std::uint8_t> bytes = crafted.GetBuffer().bytes;
    const std::string good = "\\Resources\\JukeBoxes\\Music\\two.wav";
    // The same file reached through "..", which the acceptance rule refuses.
    const std::string bad = "\\Resources\\..\\Resources\\JukeBoxes\\Music\\two.wav";
    auto at = std::search(bytes.begin(), bytes.end(), good.begin(), good.end());
    ASSERT_NE(at, bytes.end());
    const std::uint32_t length = static_cast<std::uint32_t>(bad.size());
    // Keeps everything before the four bytes in front of the path, which this edit treats as the
    // string's length.
    std::vector<std::uint8_t> edited(bytes.begin(), at - 4);
    // Writes the new length in the machine's own byte order, matching the bytes just replaced.
    edited.insert(edited.end(), reinterpret_cast<const std::uint8_t*>(&length),
                  reinterpret_cast<const std::uint8_t*>(&length) + 4);
    edited.insert(edited.end(), bad.begin(), bad.end());
    // Resumes after the old path, so the rest of the saved form is unchanged.
    edited.insert(edited.end(), at + static_cast<std::ptrdiff_t>(good.size()), bytes.end());
    Core::MemoryFile reading(edited.data(), edited.size());
    JukeBoxHandle loaded(reading.ReadObjectAs<JukeBox>());
    ASSERT_TRUE(loaded);
    // The refused path loads no track. With no tracks, nothing plays and no source is made.
    EXPECT_TRUE(loaded->GetTracks().empty());
    EXPECT_FALSE(loaded->IsPlayingValue());
    EXPECT_EQ(loaded->GetCurrentSourcePtr(), nullptr);
}

TEST(JukeBoxAloneTest, RegisteredClassesAndNoGame)
{
    for (const char* name : {"Marrowbeck::JukeBox", "Marrowbeck::Playlist"})
    {
        // Both classes can be made by name through the registry and report the same name back.
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        ASSERT_TRUE(made) << name;
        EXPECT_STREQ(made->GetClassName(), name);
    }
    // Without a Game fixture, a path that names no file loads nothing. Every call below then runs
    // with no tracks.
    JukeBoxHandle box(new JukeBox(Core::StringList{"\\nowhere\\a.wav"}));
    EXPECT_TRUE(box->GetTracks().empty());
    EXPECT_EQ(box->GetCurrentPlaylistPtr()->GetEntryCount(), 0);
    EXPECT_FALSE(box->PlayTrack(-1));
    box->Update(0.5f);
    EXPECT_EQ(box->GetScript(), nullptr);
}

} // namespace

/*
 * Keeps a level's music going through the game's sound engine. Init loads the tracks and builds a
 * "Default" playlist; PlayTrack, StopTrack and Advance move music between two engine sources.
 * Update, called every frame, notices ended tracks, replays repeats, starts the cross-fade before
 * the end and steps both gains. currentSource is the track heard now and previousSource the one
 * fading out; each switch first removes any older previousSource. Volume changes are stored as
 * per-second rates (volumeRate, fadeOutRate) that Update applies with dt, and Load rebuilds
 * through Init before restarting the saved track.
 */
#include "framework/Marrowbeck_JukeBox.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Sound.h"
#include "math/Math_Random.h"
#include "sound/Sound_SoundEngine.h"

#include <algorithm>
#include <unordered_set>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(JukeBox, "Marrowbeck::JukeBox")

namespace
{

// Draws beyond this many fall back to a walk, so a playlist longer than the generator's range
// still finds its unplayed entries.
constexpr int kRandomDraws = 4096;

} // namespace

JukeBox::JukeBox() = default;

// All loading is done by Init, so a juke-box built from paths matches one that is constructed
// empty and then given Init.
JukeBox::JukeBox(const Core::StringList& paths)
{
    Init(paths);
}

JukeBox::~JukeBox()
{
    // A playlist handle held elsewhere can outlive the juke-box; clearing its back pointer keeps
    // it from pointing at freed memory. A playlist that points at another juke-box is left alone.
    for (const PlaylistHandle& playlist : playlists)
        if (playlist->GetJukeBoxPtr() == this)
            playlist->SetJukeBoxPtr(nullptr);
}

void JukeBox::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "JukeBox");
}

void JukeBox::Init(const Core::StringList& paths)
{
    // Both sources go before the lists are cleared, so re-initialising a playing juke-box silences
    // it.
    RemoveSource(previousSource);
    RemoveSource(currentSource);
    tracks.clear();
    for (const PlaylistHandle& playlist : playlists)
        if (playlist->GetJukeBoxPtr() == this)
            playlist->SetJukeBoxPtr(nullptr);
    playlists.clear();
    // Without a sound engine, tracks stays empty, but the Default playlist below still lists every
    // path.
    if (SoundEngine* engine = GameSoundEngine())
    {
        // A path that fails to load is skipped, so tracks can be shorter than paths and indices of
        // the two need not match.
        for (const Core::String& path : paths)
            if (SoundData* sound = engine->LoadSound(path, kWholeSoundThreshold))
                tracks.push_back(sound);
    }
    currentPlaylist = nullptr;
    currentTrack = -1;
    repeatCount = 0;
    // currentPlaylist was just set to null, so CreatePlaylist makes this one current.
    Playlist* defaultPlaylist = CreatePlaylist("Default");
    for (const Core::String& path : paths)
        defaultPlaylist->AddTrack(path, 0);
    playing = false;
    shuffle = false;
    repeat = false;
    musicVolume = 1.0f;
    fadeTime = 0.0f;
    volumeRate = 0.0f;
    trackTime = 0.0f;
}

Playlist* JukeBox::CreatePlaylist(const Core::String& name)
{
    // The handle stored in playlists keeps the playlist alive; the returned raw pointer stays
    // valid while it is listed.
    PlaylistHandle playlist(CORE_NEW Playlist());
    playlist->SetNameValue(name);
    playlist->SetJukeBoxPtr(this);
    playlists.push_back(playlist);
    // Only the first playlist created becomes current on its own; later ones need
    // SetCurrentPlaylistValue.
    if (!currentPlaylist)
        currentPlaylist = playlist.Get();
    return playlist.Get();
}

// The first playlist with the name wins; CreatePlaylist does not refuse a name already used.
Playlist* JukeBox::FindPlaylist(const Core::String& name) const
{
    for (const PlaylistHandle& playlist : playlists)
        if (playlist->GetNameValue() == name)
            return playlist.Get();
    return nullptr;
}

bool JukeBox::HasPlaylist(const Playlist* playlist) const
{
    return std::any_of(playlists.begin(), playlists.end(),
                       [playlist](const PlaylistHandle& held) { return held.Get() == playlist; });
}

bool JukeBox::SetCurrentPlaylistValue(const Core::String& name)
{
    Playlist* found = FindPlaylist(name);
    // An unknown name changes nothing: the music goes on and false is returned.
    if (!found)
        return false;
    // StopTrack fades the current source out and clears the played marks, so the new playlist
    // starts from no track.
    StopTrack();
    currentTrack = -1;
    repeatCount = 0;
    if (currentPlaylist)
        currentPlaylist->ClearPlayed();
    currentPlaylist = found;
    return true;
}

void JukeBox::RemoveSource(SoundSource*& source)
{
    // A null source is a no-op. Without an engine the pointer is still nulled, and taking it by
    // reference is what clears the caller's member.
    if (!source)
        return;
    if (SoundEngine* engine = GameSoundEngine())
        engine->RemoveSource(source);
    source = nullptr;
}

bool JukeBox::PlaysSound(SoundSource* source, const SoundData* sound) const
{
    // Used to keep a track from cross-fading into another source playing the same sound data.
    return source && source->GetSoundData() == sound;
}

std::int32_t JukeBox::DrawUnplayed(const Playlist& playlist) const
{
    // Precondition: at least one entry, since the draw divides by count. Example: entries 0 and 2
    // are played out of 3, so each draw has a one in three chance of giving 1.
    const std::vector<PlaylistEntry>& entries = playlist.GetEntries();
    const std::size_t count = entries.size();
    std::size_t drawn = 0;
    for (int i = 0; i < kRandomDraws; ++i)
    {
        drawn = static_cast<std::size_t>(Math::NextRandomValue()) % count;
        if (!entries[drawn].played)
            return static_cast<std::int32_t>(drawn);
    }
    // The fallback walks from the last draw and wraps modulo count, so it visits every entry once.
    for (std::size_t step = 0; step < count; ++step)
    {
        const std::size_t index = (drawn + step) % count;
        if (!entries[index].played)
            return static_cast<std::int32_t>(index);
    }
    // This is reached only when every entry is played; the callers clear or check AllPlayed first,
    // so in practice it is not hit.
    return static_cast<std::int32_t>(drawn);
}

void JukeBox::FadeOutPrevious(float seconds)
{
    if (!previousSource)
        return;
    // No time to fade in: a rate of 0 has the next fade step remove it.
    fadeOutRate = seconds > 0.0f ? -previousSource->GetGain() / seconds : 0.0f;
}

bool JukeBox::PlayTrack(std::int32_t index)
{
    SoundEngine* engine = GameSoundEngine();
    if (!engine || !currentPlaylist || currentPlaylist->GetEntryCount() == 0)
        return false;
    // Played marks are cleared before the pick, so a shuffle draw always has an unplayed entry.
    if (currentPlaylist->AllPlayed())
        currentPlaylist->ClearPlayed();
    if (index < 0 || index >= currentPlaylist->GetEntryCount())
        index = shuffle ? DrawUnplayed(*currentPlaylist) : 0;
    PlaylistEntry& entry = *currentPlaylist->GetEntry(index);
    entry.played = false;
    // The older fading source is removed first, and the track heard now becomes the one fading
    // out.
    RemoveSource(previousSource);
    previousSource = currentSource;
    currentSource = nullptr;
    if (previousSource)
    {
        // A track never fades into itself.
        if (PlaysSound(previousSource, entry.sound))
            RemoveSource(previousSource);
        else
            FadeOutPrevious(fadeTime);
    }
    currentSource = engine->CreateSource(entry.sound, true, false);
    // When the engine refuses to play, currentTrack, repeatCount and playing keep their old
    // values.
    if (!engine->PlaySource(currentSource))
        return false;
    // The new source starts silent and SetMusicVolumeValue turns the fade into a rate. Example:
    // volume 1 and fadeTime 2 give 0.5 per second; fadeTime 0 gives rate 0, and Update then sets
    // full gain on the next frame.
    currentSource->SetGain(0.0f);
    SetMusicVolumeValue(musicVolume, fadeTime);
    currentTrack = index;
    repeatCount = 0;
    trackTime = 0.0f;
    playing = true;
    return true;
}

void JukeBox::StopTrack()
{
    // With currentSource null, Update no longer checks for a track end, and only the fade-out of
    // previousSource runs.
    RemoveSource(previousSource);
    previousSource = currentSource;
    currentSource = nullptr;
    FadeOutPrevious(fadeTime);
    if (currentPlaylist)
        currentPlaylist->ClearPlayed();
    currentTrack = -1;
    repeatCount = 0;
    trackTime = 0.0f;
    playing = false;
}

void JukeBox::PauseTrack()
{
    // Only the engine source pauses; the playing flag stays true.
    SoundEngine* engine = GameSoundEngine();
    if (engine && currentSource)
        engine->PauseSource(currentSource);
}

void JukeBox::RewindTrack()
{
    SoundEngine* engine = GameSoundEngine();
    if (engine && currentSource)
    {
        engine->RewindSource(currentSource);
        // The reset restarts the cross-fade timing in Update along with the sound.
        trackTime = 0.0f;
    }
}

void JukeBox::NextTrack()
{
    // The 64-bit sum cannot overflow at the int32 maximum. With currentTrack -1 (no track), this
    // plays entry 0.
    if (currentPlaylist && static_cast<std::int64_t>(currentTrack) + 1 < currentPlaylist->GetEntryCount())
        PlayTrack(currentTrack + 1);
}

void JukeBox::PreviousTrack()
{
    // Nothing happens at entry 0 or with no track (-1).
    if (currentPlaylist && static_cast<std::int64_t>(currentTrack) - 1 >= 0)
        PlayTrack(currentTrack - 1);
}

void JukeBox::Advance()
{
    // Expects the caller to have removed or moved currentSource already, since a new source is
    // stored over it; Update does this before calling.
    SoundEngine* engine = GameSoundEngine();
    if (!engine || !currentPlaylist)
        return;
    if (PlaylistEntry* current = currentPlaylist->GetEntry(currentTrack))
        current->played = true;
    // Example with repeat on and 3 entries all played after track 2: the marks are cleared, next
    // becomes 3 and wraps to 0. Without repeat, nothing starts and playing stays true.
    bool all = currentPlaylist->AllPlayed();
    if (repeat && all)
    {
        currentPlaylist->ClearPlayed();
        all = false;
    }
    if (all)
        return;
    const std::int64_t count = currentPlaylist->GetEntryCount();
    std::int64_t next = shuffle ? DrawUnplayed(*currentPlaylist) : static_cast<std::int64_t>(currentTrack) + 1;
    if (repeat && next >= count)
        next = 0;
    if (next < 0 || next >= count)
        return;
    const PlaylistEntry& entry = *currentPlaylist->GetEntry(static_cast<std::int32_t>(next));
    // When the fading source already plays the next entry's sound, it is dropped at once instead
    // of fading against itself.
    if (PlaysSound(previousSource, entry.sound))
        RemoveSource(previousSource);
    currentSource = engine->CreateSource(entry.sound, true, false);
    // When the engine refuses, currentTrack keeps the finished track and no source is left.
    if (engine->PlaySource(currentSource))
    {
        currentSource->SetGain(0.0f);
        SetMusicVolumeValue(musicVolume, fadeTime);
        currentTrack = static_cast<std::int32_t>(next);
        trackTime = 0.0f;
    }
}

void JukeBox::Update(float dt)
{
    SoundEngine* engine = GameSoundEngine();
    if (!engine)
        return;
    // Sampled before the branches below can remove or replace the source; it is used to zero
    // trackTime at the end.
    const bool hadSource = currentSource != nullptr;
    if (currentSource && !engine->IsSourceStarted(currentSource))
    {
        // The track ended or was stopped.
        if (!playing)
        {
            RemoveSource(currentSource);
            return;
        }
        const PlaylistEntry* entry = currentPlaylist ? currentPlaylist->GetEntry(currentTrack) : nullptr;
        // repeats counts extra plays: repeats 2 plays the entry three times in all, and
        // repeatCount goes 1, 2.
        if (entry && entry->repeats > repeatCount)
        {
            ++repeatCount;
            // The same source is replayed at full music volume, with no fade-in between repeats.
            engine->PlaySource(currentSource);
            currentSource->SetGain(musicVolume);
            trackTime = 0.0f;
            return;
        }
        repeatCount = 0;
        RemoveSource(currentSource);
        trackTime = 0.0f;
        if (currentPlaylist)
            Advance();
    }
    else if (currentSource && playing && IsPlayingValue())
    {
        trackTime += dt;
        const PlaylistEntry* entry = currentPlaylist ? currentPlaylist->GetEntry(currentTrack) : nullptr;
        // The cross-fade is only timed on the last repetition, or when no playlist entry matches.
        if (!entry || repeatCount >= entry->repeats)
        {
            const SoundData* sound = currentSource->GetSoundData();
            const float duration = sound ? static_cast<float>(sound->GetDuration()) : 0.0f;
            const float remaining = duration - trackTime;
            // Example: duration 180, fadeTime 5; at trackTime 175 remaining is 5, so the track
            // starts fading over the 5 left while Advance fades the next one in over fadeTime.
            if (fadeTime >= remaining)
            {
                // Cross-fade: the old track reaches silence at its end.
                RemoveSource(previousSource);
                previousSource = currentSource;
                FadeOutPrevious(remaining);
                repeatCount = 0;
                currentSource = nullptr;
                trackTime = 0.0f;
                if (currentPlaylist)
                    Advance();
            }
        }
    }
    // A frame that began with no source leaves the timer at 0, even when Advance started a track
    // during it.
    if (!hadSource)
        trackTime = 0.0f;

    if (currentSource)
    {
        // With rate 0 the gain snaps to musicVolume. Otherwise it moves by rate times dt and stops
        // at the target. Example: gain 0.2, rate 0.5, dt 0.1 gives 0.25.
        float gain = musicVolume;
        if (volumeRate != 0.0f)
        {
            gain = currentSource->GetGain() + volumeRate * dt;
            if ((volumeRate > 0.0f && gain >= musicVolume) || (volumeRate < 0.0f && gain <= musicVolume))
                gain = musicVolume;
        }
        currentSource->SetGain(gain);
    }

    if (previousSource)
    {
        // A fading source with the same sound as the current track is dropped, so the one sound is
        // never heard twice.
        if (currentSource && PlaysSound(currentSource, previousSource->GetSoundData()))
        {
            RemoveSource(previousSource);
        }
        else if (fadeOutRate < 0.0f)
        {
            const float gain = previousSource->GetGain() + fadeOutRate * dt;
            if (gain > 0.0f)
            {
                previousSource->SetGain(gain);
            }
            else
            {
                fadeOutRate = 0.0f;
                RemoveSource(previousSource);
            }
        }
        else
        {
            RemoveSource(previousSource);
        }
    }
}

bool JukeBox::IsPlayingValue()
{
    SoundEngine* engine = GameSoundEngine();
    // This is the engine's view of the source, which a pause changes; the playing flag reports
    // what the juke-box intends.
    return engine && currentSource && engine->IsSourcePlaying(currentSource);
}

void JukeBox::SetMusicVolumeValue(float volume, float time)
{
    if (!currentSource)
        return;
    musicVolume = volume;
    // No time (or a time that is not one): the gain is set at the next update.
    volumeRate = time > 0.0f ? (volume - currentSource->GetGain()) / time : 0.0f;
}

float JukeBox::GetMusicVolumeValue() const
{
    return currentSource ? currentSource->GetGain() : 0.0f;
}

void JukeBox::SetFadeTimeValue(float seconds)
{
    // A NaN also fails the comparison, so it is stored as 0.
    fadeTime = seconds > 0.0f ? seconds : 0.0f;
}

Core::String JukeBox::SavedTrackPath(const Core::String& path)
{
    // The lowercase form is searched first. Example: "X\Resources\music\a.ogg" gives
    // "\Resources\music\a.ogg".
    std::size_t at = path.rfind("\\resources");
    if (at == Core::String::npos)
        at = path.rfind("\\Resources");
    if (at == Core::String::npos)
        return Core::String();
    return path.SubstringFrom(static_cast<std::uint32_t>(at));
}

bool JukeBox::IsAcceptedTrackPath(const Core::String& saved)
{
    if (saved.rfind("\\Resources\\", 0) != 0 && saved.rfind("\\resources\\", 0) != 0)
        return false;
    std::size_t start = 0;
    // Components are split on either slash. Example: "\Resources\..\x" is refused, while
    // "\Resources\a..b" is accepted. The empty first component never equals "..".
    while (start <= saved.size())
    {
        std::size_t end = saved.find_first_of("\\/", start);
        if (end == Core::String::npos)
            end = saved.size();
        if (saved.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

void JukeBox::Save(Core::File& file)
{
    // The layout must match Load field for field: tracks, playlist references, current playlist,
    // ints, flags, five floats, then the engine's playing state.
    Core::WriteUInt32(file, static_cast<std::uint32_t>(tracks.size()));
    for (SoundData* track : tracks)
        Core::WriteString(file, SavedTrackPath(track->GetFileName()));
    Core::WriteUInt32(file, static_cast<std::uint32_t>(playlists.size()));
    for (const PlaylistHandle& playlist : playlists)
        Core::WriteObjectReference(file, playlist.Get());
    Core::WriteObjectReference(file, currentPlaylist);
    Core::WriteInt32(file, currentTrack);
    Core::WriteInt32(file, repeatCount);
    Core::WriteBool(file, playing);
    Core::WriteBool(file, repeat);
    Core::WriteBool(file, shuffle);
    for (float value : {musicVolume, fadeTime, volumeRate, fadeOutRate, trackTime})
        Core::WriteFloat(file, value);
    Core::WriteBool(file, IsPlayingValue());
}

void JukeBox::Load(Core::File& file)
{
    std::uint32_t trackCount = 0;
    Core::ReadUInt32(file, trackCount);
    // A failed read, or a count that CheckLength refuses, returns before anything changes.
    if (file.HasFailed() || !file.CheckLength(trackCount, 4))
        return;
    const Core::String folder = Game::GetProgramDirectory();
    Core::StringList paths;
    for (std::uint32_t i = 0; i < trackCount && !file.HasFailed(); ++i)
    {
        Core::String saved;
        Core::ReadString(file, saved);
        // A path refused loads nothing.
        if (!file.HasFailed() && IsAcceptedTrackPath(saved))
            paths.push_back(folder + saved);
    }
    // A failure inside the list also returns before Init, so the juke-box keeps its old state.
    if (file.HasFailed())
        return;
    // Init resets every setting and creates a fresh Default playlist as the first entry of
    // playlists.
    Init(paths);

    std::uint32_t playlistCount = 0;
    Core::ReadUInt32(file, playlistCount);
    if (file.HasFailed() || !file.CheckLength(playlistCount, 4))
        return;
    // A playlist named twice is listed once (a set: a long list costs linear time).
    std::unordered_set<const Playlist*> listed;
    for (const PlaylistHandle& playlist : playlists)
        listed.insert(playlist.Get());
    for (std::uint32_t i = 0; i < playlistCount && !file.HasFailed(); ++i)
    {
        Playlist* playlist = file.ReadObjectAs<Playlist>();
        // A null reference, or a playlist already listed, is skipped.
        if (playlist && listed.insert(playlist).second)
            playlists.push_back(PlaylistHandle(playlist));
    }
    // The saved playlists include the "Default" one the saved juke-box had: Init's fresh one
    // goes when any was read, so a load followed by a save gives the file it came from instead
    // of one more "Default" each time.
    if (playlists.size() > 1)
    {
        if (playlists.front()->GetJukeBoxPtr() == this)
            playlists.front()->SetJukeBoxPtr(nullptr);
        playlists.erase(playlists.begin());
    }
    // Every kept playlist is pointed back at this juke-box, including those read from the file.
    for (const PlaylistHandle& playlist : playlists)
        playlist->SetJukeBoxPtr(this);
    // Track and fade are read into locals, so that validation and clamping happen before they take
    // effect.
    Playlist* current = file.ReadObjectAs<Playlist>();
    std::int32_t track = currentTrack;
    Core::ReadInt32(file, track);
    Core::ReadInt32(file, repeatCount);
    Core::ReadBool(file, playing);
    Core::ReadBool(file, repeat);
    Core::ReadBool(file, shuffle);
    float fade = fadeTime;
    for (float* value : {&musicVolume, &fade, &volumeRate, &fadeOutRate, &trackTime})
        Core::ReadFloat(file, *value);
    bool wasPlaying = false;
    Core::ReadBool(file, wasPlaying);
    // Only one of its own playlists: any other would be freed with the file.
    currentPlaylist = current && HasPlaylist(current) ? current : playlists.front().Get();
    SetFadeTimeValue(fade);
    // After a failed read currentTrack stays -1 from Init and nothing plays; fields read before
    // the failure keep their values.
    if (file.HasFailed())
        return;
    currentTrack = track;
    // PlayTrack restarts from the beginning and sets trackTime back to 0. An index outside the
    // playlist is picked as PlayTrack describes.
    PlayTrack(currentTrack);
}

} // namespace Marrowbeck

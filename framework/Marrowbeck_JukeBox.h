#pragma once
// A level's music: tracks loaded as sound data of the Game's sound engine, grouped into named
// playlists of which one plays. New tracks fade in to the music volume, the juke-box cross-fades
// into the next track before the current one ends, repeats tracks and playlists and can pick
// tracks at random (from the engine's generator). The level updates it once per frame.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_Playlist.h"

#include <cstdint>
#include <list>
#include <unordered_set>
#include <vector>

class SoundData;
class SoundSource;

namespace Marrowbeck
{

class JukeBox : public Core::Object
{
    CORE_DECLARE_CLASS(JukeBox)

public:
    // Files whose sample data is below this many bytes load whole, others are streamed.
    static constexpr std::uint32_t kWholeSoundThreshold = 262144;

    // Empty: no tracks, no playlists (the class registry's constructor; Load fills it).
    JukeBox();
    explicit JukeBox(const Core::StringList& paths);
    // Frees its lists only: the sound engine removes the sources at the level switch.
    ~JukeBox() override;
    JukeBox(const JukeBox&) = delete;
    JukeBox& operator=(const JukeBox&) = delete;

    LuaScript* GetScript() override { return nullptr; }
    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // Track paths are taken only below "\Resources" without a ".." component and rebuilt under
    // the program's folder; a loaded juke-box plays its current track from the start.
    void Load(Core::File& file) override;

    // Loads every path (paths that fail are left out), makes a fresh "Default" playlist of them
    // and sets every setting to its default.
    void Init(const Core::StringList& paths);
    Playlist* CreatePlaylist(const Core::String& name);
    Playlist* FindPlaylist(const Core::String& name) const;
    // Stops the music and makes the named playlist current; nothing starts.
    bool SetCurrentPlaylistValue(const Core::String& name);

    // An index outside the playlist picks one: at random among those not yet played with
    // shuffle, else the first.
    bool PlayTrack(std::int32_t index);
    // The current track fades out over the fade time.
    void StopTrack();
    void PauseTrack();
    void RewindTrack();
    // Neither wraps.
    void NextTrack();
    void PreviousTrack();
    // The current track is over: the next one (or none) starts, fading in from silence.
    void Advance();
    void Update(float dt);

    bool IsPlayingValue();
    // Ignored while no track has a source. The gain reaches `volume` over `time` seconds (at
    // the next update when `time` is 0).
    void SetMusicVolumeValue(float volume, float time);
    // The current gain, not the target; 0 without a source.
    float GetMusicVolumeValue() const;
    void SetRepeatValue(bool value) { repeat = value; }
    bool GetRepeatValue() const { return repeat; }
    void SetShuffleValue(bool value) { shuffle = value; }
    bool GetShuffleValue() const { return shuffle; }
    // Negative times count as 0.
    void SetFadeTimeValue(float seconds);
    float GetFadeTimeValue() const { return fadeTime; }
    std::int32_t GetCurrentTrackValue() const { return currentTrack; }

    const std::vector<SoundData*>& GetTracks() const { return tracks; }
    const std::list<PlaylistHandle>& GetPlaylists() const { return playlists; }
    bool HasPlaylist(const Playlist* playlist) const;
    Playlist* GetCurrentPlaylistPtr() const { return currentPlaylist; }
    SoundSource* GetCurrentSourcePtr() const { return currentSource; }
    SoundSource* GetPreviousSourcePtr() const { return previousSource; }
    std::int32_t GetRepeatCountValue() const { return repeatCount; }
    bool IsPlayingFlag() const { return playing; }
    float GetTargetMusicVolume() const { return musicVolume; }
    float GetVolumeRateValue() const { return volumeRate; }
    float GetFadeOutRateValue() const { return fadeOutRate; }
    float GetTrackTimeValue() const { return trackTime; }

    // The part of a track's path that is saved: from the last "\resources" on, else from the
    // last "\Resources" on; empty when neither occurs.
    static Core::String SavedTrackPath(const Core::String& path);
    // Whether a saved track path may be opened: below "\Resources" (or "\resources") and
    // without a ".." component.
    static bool IsAcceptedTrackPath(const Core::String& saved);

private:
    void RemoveSource(SoundSource*& source);
    // A random entry not yet played; the playlist has at least one.
    std::int32_t DrawUnplayed(const Playlist& playlist) const;
    // Starts fading `previousSource` out over `seconds`; at once when there is no time.
    void FadeOutPrevious(float seconds);
    bool PlaysSound(SoundSource* source, const SoundData* sound) const;

    std::vector<SoundData*> tracks;     // owned by the sound engine
    std::list<PlaylistHandle> playlists;
    // What `playlists` holds: each playlist read with a juke-box asks whether it is listed.
    std::unordered_set<const Playlist*> playlistSet;
    Playlist* currentPlaylist = nullptr; // one of `playlists`
    std::int32_t currentTrack = -1;
    std::int32_t repeatCount = 0;
    SoundSource* currentSource = nullptr;  // owned by the sound engine
    SoundSource* previousSource = nullptr; // owned by the sound engine
    bool playing = false;
    bool repeat = false;
    bool shuffle = false;
    float musicVolume = 1.0f;
    float fadeTime = 0.0f;
    float volumeRate = 0.0f;
    float fadeOutRate = 0.0f;
    float trackTime = 0.0f;
};

using JukeBoxHandle = Core::ObjectHandle<JukeBox>;

} // namespace Marrowbeck

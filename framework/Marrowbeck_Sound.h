#pragma once
// The game object that plays one sound file: the sound effects of a level. It holds a sound of
// the Game's sound engine and, while it plays, one source, and keeps its volume, pitch, looping
// and intensity so that they survive the source being removed and made again.

#include "framework/Marrowbeck_GameObject.h"

#include <cstdint>

class SoundData;
class SoundEngine;
class SoundSource;

namespace Marrowbeck
{

class Sound : public GameObject
{
    CORE_DECLARE_CLASS(Sound)

public:
    // Files whose sample data is below this many bytes load whole and are shared.
    static constexpr std::uint32_t kWholeSoundThreshold = 262144;

    enum PositionMode : std::int32_t
    {
        kNotPlaced = 0,       // relative to the listener, never moved
        kListenerPlane = 1,   // at the object's x and y, at the listener's depth
        kOwnLayerPlane = 2,   // at the object's x and y, at the depth of its own layer
    };

    // Nothing loaded, no source; the level builders' settings (not looping, no intro, mode 0,
    // volume 1, pitch 1, intensity 10, not loaded whole). Load fills it.
    Sound();
    Sound(const Core::String& path, std::int32_t positionMode, float intensity, bool looping, float loopStart,
          bool loadWhole);
    // Lets go of its source like Release.
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void PushToScript(lua_State* state) override;
    // A new sound of the same file and settings, name and position; it starts without a source.
    Sound* Create() override;
    void Save(Core::File& file) override;
    // The file name read is cut to its last component and looked for in "\Resources\Sounds";
    // a sound that was playing starts again from the beginning.
    void Load(Core::File& file) override;
    // Stops the source; the next update removes it.
    void RequestDestroy() override;
    void NetworkSyncSend(Core::File& file) override;
    void NetworkSyncReceive(Core::File& file) override;
    // The game object's update, then the source's reference distance and position; a source
    // that has stopped or played to its end is removed (a paused one stays).
    void Update(float dt) override;
    void UpdateScript(float dt) override;
    // Removes the source: once the layer has let go of the object no update would.
    void Release() override;

    void InitSound(const Core::String& path, std::int32_t positionMode, float intensity, bool looping,
                   float loopStart, bool loadWhole);
    // Makes the source on first use (or stops it first when `restart`), puts the stored settings
    // on it and plays it; a source that plays already plays on.
    void StartSource(bool restart);
    void StopSource();
    void PauseSource();
    void RewindSource();
    // Asks OpenAL: false once a short sound has ended, which can be before the caller looks.
    bool IsPlayingValue();
    // Whether the last StartSource got its source playing (a play OpenAL refused does not count),
    // with no StopSource (or release) since. Kept on the caller's thread: a sound that ran to its
    // end stays started until it is stopped.
    bool WasStartedValue() const { return started; }
    // Times StartSource started a source (a source that played on is not counted), across the
    // sources the object makes.
    std::uint32_t GetStartCountValue() const { return startCount; }

    // Negative volumes are ignored.
    void SetVolumeValue(float value);
    float GetVolumeValue() const;
    // Pitches not above 0 are ignored.
    void SetPitchValue(float value);
    float GetPitchValue() const;
    void SetLoopingValue(bool value);
    bool GetLoopingValue() const { return looping; }
    // The source's reference distance, applied at the next update.
    void SetIntensityValue(float value) { intensity = value; }
    float GetIntensityValue() const { return intensity; }
    const Core::String& GetFileNameValue() const { return fileName; }

    std::int32_t GetPositionModeValue() const { return positionMode; }
    float GetLoopStartValue() const { return loopStart; }
    bool GetLoadWholeValue() const { return loadWhole; }
    // Null once the engine deleted them.
    SoundData* GetSoundDataPtr() const;
    SoundSource* GetSoundSourcePtr() const;

private:
    // Removes the source from the engine, if any.
    void DropSource();
    // The sound of `path` from the engine's list, loaded when it has none.
    SoundData* FindOrLoadData(SoundEngine& engine, const Core::String& path) const;
    // After the engine deleted every source and sound (a level switch, when this object outlives
    // its level): no source, and the sound found or loaded again.
    void ForgetClearedEngine();

    // Owned by the sound engine, which deletes them all at level switches: valid while
    // `clearCount` is the engine's.
    SoundData* soundData = nullptr;
    SoundSource* soundSource = nullptr;
    std::uint32_t clearCount = 0;
    Core::String fileName;
    bool looping = false;
    float loopStart = 0.0f;
    std::int32_t positionMode = kNotPlaced;
    float volume = 1.0f;
    float pitch = 1.0f;
    float intensity = 10.0f;
    bool loadWhole = false;
    bool started = false;
    std::uint32_t startCount = 0;
};

// The Game's sound engine; null without a Game.
SoundEngine* GameSoundEngine();

} // namespace Marrowbeck

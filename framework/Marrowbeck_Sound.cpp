/*
 * Plays one sound file as a game object through the Game's sound engine. Volume, pitch, looping
 * and intensity live in fields, and the setters and StartSource copy them onto an engine-owned
 * source. StartSource creates that source on first use, and Update removes it once the engine
 * reports it no longer started. Before touching a stored pointer, most methods call
 * ForgetClearedEngine, which compares the stored clear count with the engine's and, after a clear,
 * discards both pointers and finds the sound data again by file name. Save/Load and the two
 * network sync methods read fields back in the order they were written, and apply them only when
 * the file has not failed.
 */
#include "framework/Marrowbeck_Sound.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "scene/Engine_Sprite.h"
#include "sound/Sound_SoundEngine.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Sound, "Marrowbeck::Sound")

SoundEngine* GameSoundEngine()
{
    Game* game = Game::GetInstance();
    // Every caller checks the result for null, so without a Game the object keeps its settings but
    // makes no sound.
    return game ? game->GetSoundEnginePtr() : nullptr;
}

namespace
{

float LayerDepth(const Layer* layer)
{
    // Without a layer the depth is 0.
    return layer ? layer->GetZOrderValue() : 0.0f;
}

} // namespace

Sound::Sound() = default;

Sound::Sound(const Core::String& path, std::int32_t positionMode_, float intensity_, bool looping_, float loopStart_,
             bool loadWhole_)
{
    // Delegates so that construction and Load follow the same loading rules.
    InitSound(path, positionMode_, intensity_, looping_, loopStart_, loadWhole_);
}

Sound::~Sound()
{
    DropSource();
}

void Sound::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Sound");
}

void Sound::InitSound(const Core::String& path, std::int32_t positionMode_, float intensity_, bool looping_,
                      float loopStart_, bool loadWhole_)
{
    // A source of the sound before would otherwise play on with nobody to remove it.
    DropSource();
    loadWhole = loadWhole_;
    loopStart = loopStart_;
    soundData = nullptr;
    // Recorded before loading, so the data found now counts as valid for the current engine
    // generation.
    clearCount = SoundEngine::GetClearCount();
    SoundEngine* engine = GameSoundEngine();
    // With an empty path or no engine, soundData stays null and fileName keeps its previous value.
    if (engine && !path.empty())
        soundData = FindOrLoadData(*engine, path);
    if (soundData)
        fileName = soundData->GetFileName();
    looping = looping_;
    positionMode = positionMode_;
    intensity = intensity_;
    soundSource = nullptr;
    started = false;
    volume = 1.0f;
    pitch = 1.0f;
}

SoundData* Sound::FindOrLoadData(SoundEngine& engine, const Core::String& path) const
{
    // A sound already in the engine's list is matched by both path and loopStart. A non-zero loop
    // start or loadWhole goes through CreateSound; everything else goes through LoadSound with the
    // byte threshold.
    if (SoundData* found = engine.FindSound(path, loopStart))
        return found;
    if (loopStart != 0.0f || loadWhole)
        return engine.CreateSound(path, loopStart);
    return engine.LoadSound(path, kWholeSoundThreshold);
}

void Sound::ForgetClearedEngine()
{
    // Example: the object stored count 3 and a level switch raised the engine's count to 4. Both
    // pointers are dropped without calling RemoveSource, and the data is looked up again from
    // fileName; a source is only made by the next StartSource.
    if (clearCount == SoundEngine::GetClearCount())
        return;
    clearCount = SoundEngine::GetClearCount();
    soundSource = nullptr;
    soundData = nullptr;
    started = false;
    SoundEngine* engine = GameSoundEngine();
    if (engine && !fileName.empty())
        soundData = FindOrLoadData(*engine, fileName);
}

SoundData* Sound::GetSoundDataPtr() const
{
    // Being const, these getters only hide stale pointers; the actual refresh happens in
    // ForgetClearedEngine.
    return clearCount == SoundEngine::GetClearCount() ? soundData : nullptr;
}

SoundSource* Sound::GetSoundSourcePtr() const
{
    return clearCount == SoundEngine::GetClearCount() ? soundSource : nullptr;
}

void Sound::StartSource(bool restart)
{
    ForgetClearedEngine();
    SoundEngine* engine = GameSoundEngine();
    if (!engine)
        return;
    if (!soundSource)
        soundSource = engine->CreateSource(soundData, positionMode == kNotPlaced, looping);
    else if (restart)
        engine->StopSource(soundSource);
    // Pushes the stored settings onto the source, whether new or old; the setters also store them
    // again.
    SetVolumeValue(volume);
    SetPitchValue(pitch);
    SetLoopingValue(looping);
    // Started only when the source plays: a play OpenAL refused leaves the object not started.
    bool playsOn = false;
    const bool played = engine->PlaySource(soundSource, &playsOn);
    // Example: played false, playsOn true sets started but leaves startCount unchanged.
    if (played)
        ++startCount;
    started = played || playsOn;
}

void Sound::StopSource()
{
    ForgetClearedEngine();
    // Cleared even when there is no engine or source.
    started = false;
    SoundEngine* engine = GameSoundEngine();
    if (engine && soundSource)
        engine->StopSource(soundSource);
}

void Sound::PauseSource()
{
    ForgetClearedEngine();
    SoundEngine* engine = GameSoundEngine();
    if (engine && soundSource)
        engine->PauseSource(soundSource);
}

void Sound::RewindSource()
{
    ForgetClearedEngine();
    SoundEngine* engine = GameSoundEngine();
    if (engine && soundSource)
        engine->RewindSource(soundSource);
}

bool Sound::IsPlayingValue()
{
    ForgetClearedEngine();
    SoundEngine* engine = GameSoundEngine();
    // False when there is no engine or no source.
    return engine && soundSource && engine->IsSourcePlaying(soundSource);
}

void Sound::SetVolumeValue(float value)
{
    if (!(value >= 0.0f)) // negative or not a number
        return;
    // Stored before ForgetClearedEngine, so the value survives a reset and reaches the next
    // source.
    volume = value;
    ForgetClearedEngine();
    if (soundSource)
        soundSource->SetGain(value);
}

float Sound::GetVolumeValue() const
{
    const SoundSource* source = GetSoundSourcePtr();
    // Prefers the source's gain while the source is valid.
    return source ? source->GetGain() : volume;
}

void Sound::SetPitchValue(float value)
{
    // The negated test also rejects 0 and NaN.
    if (!(value > 0.0f))
        return;
    pitch = value;
    ForgetClearedEngine();
    if (soundSource)
        soundSource->SetPitch(value);
}

float Sound::GetPitchValue() const
{
    const SoundSource* source = GetSoundSourcePtr();
    return source ? source->GetPitch() : pitch;
}

void Sound::SetLoopingValue(bool value)
{
    looping = value;
    ForgetClearedEngine();
    if (soundSource)
        soundSource->SetLooping(value);
}

void Sound::Update(float dt)
{
    GameObject::Update(dt);
    ForgetClearedEngine();
    if (!soundSource)
        return;
    // Pushed on every update, which is why SetIntensityValue takes effect only at the next Update.
    soundSource->SetReferenceDistance(intensity);
    // A kNotPlaced source is never given a position.
    if (positionMode == kListenerPlane || positionMode == kOwnLayerPlane)
    {
        float z = 0.0f;
        if (positionMode == kListenerPlane)
        {
            const Camera* listener = Camera::GetActiveListener();
            // With no active listener, the depth is 0.
            z = listener ? LayerDepth(listener->GetLayerPtr()) : 0.0f;
        }
        else
        {
            z = LayerDepth(GetLayerPtr());
        }
        soundSource->SetPosition(GetPositionXValue(), GetPositionYValue(), z);
    }
    SoundEngine* engine = GameSoundEngine();
    // Runs after positioning. The started flag is left as it is, and the next StartSource makes a
    // new source.
    if (engine && !engine->IsSourceStarted(soundSource))
        DropSource();
}

void Sound::UpdateScript(float dt)
{
    GameObject::UpdateScript(dt);
}

void Sound::RequestDestroy()
{
    GameObject::RequestDestroy();
    // Only stops the source; the next Update then removes it through DropSource.
    StopSource();
}

void Sound::Release()
{
    started = false;
    DropSource();
    GameObject::Release();
}

void Sound::DropSource()
{
    // A source from an earlier engine generation has already been deleted by the engine, so it is
    // forgotten rather than removed.
    if (clearCount != SoundEngine::GetClearCount())
        soundSource = nullptr;
    if (!soundSource)
        return;
    if (SoundEngine* engine = GameSoundEngine())
        engine->RemoveSource(soundSource);
    soundSource = nullptr;
}

Sound* Sound::Create()
{
    // fileName is the loaded data's file name, so the clone finds the same data; the setters then
    // copy volume and pitch.
    Sound* clone = CORE_NEW Sound(fileName, positionMode, intensity, looping, loopStart, loadWhole);
    clone->SetVolumeValue(volume);
    clone->SetPitchValue(pitch);
    clone->SetNameValue(GetNameValue());
    clone->SetPositionPoint(GetPositionValue());
    // The clone has no script: the source's own script hears of it, with the clone.
    if (IsScripted() && GetScript())
        CallOnClone(clone);
    return clone;
}

void Sound::Save(Core::File& file)
{
    GameObject::Save(file);
    const std::size_t slash = fileName.find_last_of('\\');
    // Only the part after the last backslash is stored. Example:
    // "C:\Game\Resources\Sounds\rain.wav" is written as "rain.wav", and Load rebuilds the folder.
    const Core::String name = slash == Core::String::npos ? fileName : fileName.SubstringFrom(static_cast<std::uint32_t>(slash + 1));
    Core::WriteString(file, name);
    Core::WriteInt32(file, positionMode);
    Core::WriteFloat(file, loopStart);
    Core::WriteBool(file, loadWhole);
    Core::WriteFloat(file, GetVolumeValue());
    Core::WriteFloat(file, GetPitchValue());
    Core::WriteFloat(file, intensity);
    Core::WriteBool(file, looping);
    // A short sound that has already ended is saved as not playing.
    Core::WriteBool(file, IsPlayingValue());
}

void Sound::Load(Core::File& file)
{
    GameObject::Load(file);
    Core::String name;
    // The locals start from the current values, and nothing is applied when the read fails.
    std::int32_t mode = positionMode;
    float start = loopStart;
    bool whole = loadWhole;
    float savedVolume = volume;
    float savedPitch = pitch;
    float savedIntensity = intensity;
    bool savedLooping = looping;
    bool playing = false;
    Core::ReadString(file, name);
    Core::ReadInt32(file, mode);
    Core::ReadFloat(file, start);
    Core::ReadBool(file, whole);
    Core::ReadFloat(file, savedVolume);
    Core::ReadFloat(file, savedPitch);
    Core::ReadFloat(file, savedIntensity);
    Core::ReadBool(file, savedLooping);
    Core::ReadBool(file, playing);
    if (file.HasFailed())
        return;
    // Only a plain name inside the sounds folder: a stored folder or ".." never leaves it.
    const Core::String safe = Engine::SafeResourceName(name);
    const Core::String path = safe.empty() ? Core::String() : Game::GetProgramDirectory() + "\\Resources\\Sounds\\" + safe;
    // InitSound resets volume and pitch to 1, so the saved values are applied after it.
    InitSound(path, mode, savedIntensity, savedLooping, start, whole);
    SetVolumeValue(savedVolume);
    SetPitchValue(savedPitch);
    if (playing)
        StartSource(false);
}

void Sound::NetworkSyncSend(Core::File& file)
{
    GameObject::NetworkSyncSend(file);
    Core::WriteFloat(file, GetVolumeValue());
    Core::WriteFloat(file, GetPitchValue());
    Core::WriteFloat(file, intensity);
    Core::WriteBool(file, looping);
    Core::WriteBool(file, IsPlayingValue());
}

void Sound::NetworkSyncReceive(Core::File& file)
{
    GameObject::NetworkSyncReceive(file);
    // Same pattern as Load: defaults from the current state, and nothing changes on a failed read.
    float remoteVolume = volume;
    float remotePitch = pitch;
    float remoteIntensity = intensity;
    bool remoteLooping = looping;
    bool playing = false;
    Core::ReadFloat(file, remoteVolume);
    Core::ReadFloat(file, remotePitch);
    Core::ReadFloat(file, remoteIntensity);
    Core::ReadBool(file, remoteLooping);
    Core::ReadBool(file, playing);
    if (file.HasFailed())
        return;
    SetLoopingValue(remoteLooping);
    SetIntensityValue(remoteIntensity);
    SetVolumeValue(remoteVolume);
    SetPitchValue(remotePitch);
    // Not playing remotely stops the source. Playing remotely but not locally restarts from the
    // beginning; a source already playing is left alone.
    if (!playing)
        StopSource();
    else if (!IsPlayingValue())
        StartSource(true);
}

} // namespace Marrowbeck

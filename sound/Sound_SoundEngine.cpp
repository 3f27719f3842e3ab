/*
 * Owns the OpenAL device and context, the loaded sounds and two lists of sources, and drives
 * playback through a background streaming thread. Init and InitLoopback both go through Start,
 * which makes the locks and the thread, opens the device, creates the listener-relative main
 * source and reads the context's settings. ReleaseAll undoes all of this, both when Init fails and
 * on Shutdown. Loading turns files into SoundData held in `sounds`; whole sounds are also listed
 * in `soundCache`. Sources are created, played and erased under `sourceLock`, the same lock the
 * thread holds for each StreamingPass, which refills streams, switches intros to loops and erases
 * ended one-shot sources.
 */
#include "sound/Sound_SoundEngine.h"

#include "core/Core_Log.h"

#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

// Indexed by the number SetDistanceModel takes: index 2, the default of `distanceModel`, selects
// AL_INVERSE_DISTANCE_CLAMPED.
constexpr ALenum kDistanceModels[SoundEngine::kDistanceModelCount] = {
    AL_NONE,
    AL_INVERSE_DISTANCE,
    AL_INVERSE_DISTANCE_CLAMPED,
    AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED,
    AL_EXPONENT_DISTANCE,
    AL_EXPONENT_DISTANCE_CLAMPED,
};

// Stream buffers hold half a second each.
constexpr float kStreamSecondsPerBuffer = 0.5f;
// At 0.5 s each, a stream loaded by LoadSound keeps about one second of audio in its buffers.
constexpr std::uint32_t kStreamBufferCount = 2;
// How long Shutdown waits for the streaming thread to end after its exit signal.
constexpr unsigned int kJoinTimeoutMilliseconds = 10000;

// Drops any error left by earlier calls, so the Succeeded that follows reports only the call made
// between the two.
void ClearError()
{
    alGetError();
}

// OpenAL keeps one error code until it is read, and reading it here also resets it to AL_NO_ERROR.
bool Succeeded()
{
    return alGetError() == AL_NO_ERROR;
}

// SoundData has already said why it refused a file; these are the engine's own refusals.
void ReportUploadFailure(const Core::String& fileName)
{
    Core::ReportRefusedFile("sound", fileName.ToStd(), "OpenAL refused its buffers");
}

void ReportOutOfMemory(const Core::String& fileName)
{
    Core::ReportRefusedFile("sound", fileName.ToStd(), "there is not enough memory to load it");
}

// Runs one load; a failed allocation anywhere in it refuses the file instead of ending the game.
template <typename Load> SoundData* RefuseOnBadAllocation(const Core::String& fileName, Load load)
{
    try
    {
        return load();
    }
    catch (const std::bad_alloc&)
    {
        ReportOutOfMemory(fileName);
        // Whatever the failed load had made is freed by its owning unique_ptr as the exception
        // unwinds.
        return nullptr;
    }
}

Core::String ReadAlString(ALenum name)
{
    const ALchar* text = alGetString(name);
    // A null answer becomes an empty string rather than being passed to the string constructor.
    return Core::String(text ? text : "");
}

// Uploads `size` bytes of PCM into `buffer`; false on an OpenAL error or a size OpenAL cannot take.
bool UploadPcm(ALuint buffer, const SoundData& sound, const unsigned char* data, std::uint32_t size)
{
    // ALsizei is a signed int, so a size above INT_MAX would turn negative in the cast; such a
    // buffer is refused instead.
    if (size > static_cast<std::uint32_t>(INT_MAX))
        return false;
    ClearError();
    // The format comes from the sound itself and the rate from its wave info, so every buffer of
    // one sound is uploaded with the same pair.
    alBufferData(buffer, sound.GetFormat(), data, static_cast<ALsizei>(size),
                 static_cast<ALsizei>(sound.GetWaveInfo().samplesPerSecond));
    return Succeeded();
}

} // namespace

// ---- life cycle ----

SoundEngine::SoundEngine()
{
    // Asked without a device, ALC_DEVICE_SPECIFIER gives every output device as one block of
    // null-ended names closed by an extra null, e.g. "A\0B\0\0" for two devices.
    const ALCchar* list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    const ALCchar* defaultName = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    if (list)
    {
        // Each step skips a name and its terminator; the empty name at the end of the block stops
        // the loop.
        for (const ALCchar* name = list; *name; name += std::strlen(name) + 1)
        {
            // If the default name never matches, defaultDeviceIndex keeps 0 and Init falls back to
            // the first listed device.
            if (defaultName && std::strcmp(name, defaultName) == 0)
                defaultDeviceIndex = static_cast<std::int32_t>(deviceNames.size());
            deviceNames.emplace_back(name);
        }
    }
    // Set up before any load can read an Ogg file; the destructor clears it only after the sounds
    // are gone.
    SoundData::SetUpVorbisFunctions();
}

SoundEngine::~SoundEngine()
{
    // Shutdown returns at once for an engine that was never initialised, so RemoveAllSounds still
    // deletes sounds loaded without a successful Init.
    Shutdown();
    RemoveAllSounds();
    SoundData::ClearVorbisFunctions();
    oneShotSources.clear();
    managedSources.clear();
}

template <typename OpenDevice> bool SoundEngine::Start(std::int32_t periodMilliseconds, OpenDevice openDevice)
{
    // A second Init while running is refused before anything is touched; ReleaseAll is not
    // reached.
    if (initialised)
        return false;
    SetPeriod(periodMilliseconds);

    // The locks and the thread come before the device: the thread starts at once and passes over
    // the still-empty lists, which makes no OpenAL call, so it needs no context yet.
    sourceLock = threadManager.CreateMutex(0);
    shutdownLock = threadManager.CreateMutex(0);
    shutdownCondition = threadManager.CreateCondition();
    if (!sourceLock || !shutdownLock || !shutdownCondition)
    {
        ReleaseAll();
        return false;
    }

    threadExited = false;
    streamingThread = threadManager.CreateThread(
        nullptr, &SoundEngine::StreamingThread, this,
        PAL::ThreadManager::GetPriorityLevel(PAL::ThreadPriority::Normal), false);
    if (!streamingThread)
    {
        ReleaseAll();
        return false;
    }

    // openDevice sets `device` and `context`; whichever of them it set before failing is closed by
    // ReleaseAll.
    if (!openDevice() || alcMakeContextCurrent(context) != ALC_TRUE)
    {
        ReleaseAll();
        return false;
    }

    bool mainMade = false;
    // The streaming thread is already running and walks managedSources, so the main source is
    // added under the lock.
    if (PAL::ThreadManager::LockMutex(sourceLock))
    {
        managedSources.emplace_back();
        mainSource = &managedSources.back();
        // Listener-relative and not looping; a failed Create takes the entry out again, so no
        // half-made source stays in the list.
        mainMade = mainSource->Create(true, false);
        if (!mainMade)
        {
            managedSources.pop_back();
            mainSource = nullptr;
        }
        PAL::ThreadManager::UnlockMutex(sourceLock);
    }
    if (!mainMade)
    {
        ReleaseAll();
        return false;
    }

    ALfloat speed = 0.0f;
    ClearError();
    // The new context's speed of sound is read back so GetSpeedOfSound matches it, and the stored
    // distance model, 2 unless set before Init, is applied to the new context.
    alGetFloatv(AL_SPEED_OF_SOUND, &speed);
    if (!Succeeded() || !SetDistanceModel(distanceModel))
    {
        ReleaseAll();
        return false;
    }
    speedOfSound = speed;

    vendor = ReadAlString(AL_VENDOR);
    version = ReadAlString(AL_VERSION);
    renderer = ReadAlString(AL_RENDERER);
    // Set last: every earlier failure left it false, and Shutdown acts only when it is true.
    initialised = true;
    return true;
}

bool SoundEngine::Init(std::int32_t deviceIndex, std::int32_t periodMilliseconds)
{
    return Start(periodMilliseconds, [&] {
        // An empty list, or an index outside it, opens the default device.
        std::int32_t index = defaultDeviceIndex;
        // With three devices, deviceIndex -1 and the default at position 1, index stays 1;
        // deviceIndex 2 opens the third device.
        if (deviceIndex >= 0 && deviceIndex < static_cast<std::int32_t>(deviceNames.size()))
            index = deviceIndex;
        // An empty list passes null, which asks OpenAL for its default device.
        const char* deviceName = deviceNames.empty() ? nullptr : deviceNames[static_cast<std::size_t>(index)].c_str();
        device = alcOpenDevice(deviceName);
        if (!device)
            return false;
        context = alcCreateContext(device, nullptr);
        return context != nullptr;
    });
}

bool SoundEngine::InitLoopback(std::int32_t frequency, std::int32_t periodMilliseconds)
{
    // A non-positive frequency is refused before Start, so no lock or thread is made for it.
    if (frequency < 1)
        return false;
    return Start(periodMilliseconds, [&] {
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
            return false;
        // The loopback functions are extension entry points looked up by name; all three must be
        // found.
        const auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        const auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        // Kept for RenderLoopback; only a loopback engine has it set, and ReleaseAll clears it.
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !supported || !renderSamples)
            return false;
        device = open(nullptr);
        // The device must accept stereo 32-bit float at this frequency, the format RenderLoopback
        // writes.
        if (!device || supported(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE)
            return false;
        // Float output keeps every peak as it is: no limiter, and no HRTF reshaping the mix.
        const ALCint attributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, frequency,
            ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0,
        };
        context = alcCreateContext(device, attributes);
        return context != nullptr;
    });
}

void SoundEngine::Shutdown()
{
    // A failed Init has already run ReleaseAll itself, so only a running engine has anything to
    // release here.
    if (!initialised)
        return;
    ReleaseAll();
}

void SoundEngine::StopStreamingThread()
{
    if (!streamingThread)
        return;
    // The shutdown lock is held from before the stop request until the wait releases it, and the
    // thread sets its flag under that lock, so neither the signal nor an early wake-up misleads us.
    bool exited = false;
    if (PAL::ThreadManager::LockMutex(shutdownLock))
    {
        threadManager.StopThread(streamingThread, false);
        // A false WaitCondition ends the loop early; `exited` then records only what was really
        // observed.
        while (!threadExited)
            if (!PAL::ThreadManager::WaitCondition(shutdownCondition, shutdownLock))
                break;
        exited = threadExited;
        PAL::ThreadManager::UnlockMutex(shutdownLock);
    }
    else
    {
        // Without the shutdown lock there is no waiting, so the join below is the only check.
        threadManager.StopThread(streamingThread, false);
    }
    // After its signal the thread still unlocks the shutdown lock: only a join says it is done.
    if (!PAL::ThreadManager::JoinThread(streamingThread, kJoinTimeoutMilliseconds) || !exited)
        keepLocks = true;
    // The record is released even after a failed join, and clearing the pointer makes a second
    // call return at once.
    PAL::ThreadManager::ReleaseThread(streamingThread);
    streamingThread = nullptr;
}

void SoundEngine::ReleaseAll()
{
    StopStreamingThread();

    // Sources before the sounds they play, sounds before the context that owns their buffers.
    ++s_clearCount;
    // s_clearCount rises on every release, including the one after a failed Init.
    oneShotSources.clear();
    managedSources.clear();
    mainSource = nullptr;
    sounds.clear();
    soundCache.clear();

    // Destroyed only once the thread is stopped, since the thread takes them; the pointers are
    // nulled either way so a later Init makes new ones.
    if (!keepLocks)
    {
        threadManager.DestroyCondition(shutdownCondition);
        threadManager.DestroyMutex(shutdownLock);
        threadManager.DestroyMutex(sourceLock);
    }
    shutdownCondition = nullptr;
    shutdownLock = nullptr;
    sourceLock = nullptr;

    vendor.clear();
    version.clear();
    renderer.clear();
    speedOfSound = 0.0f;

    // The context is made non-current before it is destroyed, so no current context is left
    // pointing at it.
    if (context)
    {
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    // The device closes last, after the context that was created on it.
    if (device)
    {
        alcCloseDevice(device);
        device = nullptr;
    }
    renderSamples = nullptr;
    initialised = false;
}

// ---- listener and world ----

bool SoundEngine::SetListenerPosition(float x, float y, float z)
{
    // The cached value changes only when OpenAL reports no error, so the getter returns what
    // OpenAL accepted; the other world setters follow the same rule.
    ClearError();
    alListener3f(AL_POSITION, x, y, z);
    if (!Succeeded())
        return false;
    listenerPosition.Set(x, y, z);
    return true;
}

bool SoundEngine::SetListenerVelocity(float x, float y, float z)
{
    ClearError();
    alListener3f(AL_VELOCITY, x, y, z);
    if (!Succeeded())
        return false;
    listenerVelocity.Set(x, y, z);
    return true;
}

bool SoundEngine::SetListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    const ALfloat values[6] = {atX, atY, atZ, upX, upY, upZ};
    ClearError();
    // AL_ORIENTATION takes the at vector followed by the up vector, six floats in all.
    alListenerfv(AL_ORIENTATION, values);
    if (!Succeeded())
        return false;
    listenerAt.Set(atX, atY, atZ);
    listenerUp.Set(upX, upY, upZ);
    return true;
}

void SoundEngine::GetListenerOrientation(Math::Vector3D& at, Math::Vector3D& up) const
{
    at = listenerAt;
    up = listenerUp;
}

bool SoundEngine::SetMasterVolume(float gain)
{
    ClearError();
    alListenerf(AL_GAIN, gain);
    if (!Succeeded())
        return false;
    masterVolume = gain;
    return true;
}

bool SoundEngine::SetSpeedOfSound(float speed)
{
    ClearError();
    alSpeedOfSound(speed);
    if (!Succeeded())
        return false;
    speedOfSound = speed;
    return true;
}

bool SoundEngine::SetDopplerFactor(float factor)
{
    ClearError();
    alDopplerFactor(factor);
    if (!Succeeded())
        return false;
    dopplerFactor = factor;
    return true;
}

bool SoundEngine::SetDistanceModel(std::int32_t index)
{
    // An index outside 0 to 6 skips OpenAL but is stored: SetDistanceModel(9) returns true,
    // GetDistanceModel gives 9, and Start applies nothing for it on the next context.
    if (index >= 0 && index < kDistanceModelCount)
    {
        ClearError();
        alDistanceModel(kDistanceModels[index]);
        if (!Succeeded())
            return false;
    }
    distanceModel = index;
    return true;
}

// ---- sounds ----

SoundData* SoundEngine::LoadSound(const Core::String& fileName, std::uint32_t threshold)
{
    return RefuseOnBadAllocation(fileName, [&]() -> SoundData* {
        // The open that tells the size serves the load: opening an Ogg file checks its headers
        // and builds the decoder's tables, which cost more than decoding a short sound.
        auto sound = std::make_unique<SoundData>();
        // A file that fails to open gives null; SoundData has reported why.
        if (sound->Open(fileName) != kSoundOk)
            return nullptr;
        // With kWholeSoundThreshold (262144 bytes), 100000 bytes of PCM load whole as one plain
        // buffer cached under 0, and 300000 bytes stream.
        if (sound->GetDataSize() < threshold)
            return CreateSoundUnguarded(fileName, 0.0f, std::move(sound));
        return CreateStreamUnguarded(fileName, kStreamSecondsPerBuffer, kStreamBufferCount, std::move(sound));
    });
}

SoundData* SoundEngine::CreateSound(const Core::String& fileName, float loopPoint)
{
    return RefuseOnBadAllocation(fileName, [&] { return CreateSoundUnguarded(fileName, loopPoint); });
}

SoundData* SoundEngine::CreateStream(const Core::String& fileName, float secondsPerBuffer, std::uint32_t bufferCount)
{
    return RefuseOnBadAllocation(fileName,
                                 [&] { return CreateStreamUnguarded(fileName, secondsPerBuffer, bufferCount); });
}

SoundData* SoundEngine::CreateSoundUnguarded(const Core::String& fileName, float loopPoint,
                                              std::unique_ptr<SoundData> opened)
{
    const bool wasOpen = opened != nullptr;
    // A file opened by LoadSound is loaded from where it stands; otherwise LoadWhole opens and
    // decodes it here.
    std::unique_ptr<SoundData> sound = wasOpen ? std::move(opened) : std::make_unique<SoundData>();
    if ((wasOpen ? sound->LoadOpened() : sound->LoadWhole(fileName)) != kSoundOk)
        return nullptr;

    // Not above 0 (NaN included): one plain buffer. An empty intro buffer would make Attach
    // treat the sound as a stream over a file that is closed.
    const float point = loopPoint > 0.0f ? std::min(loopPoint, 1.0f) : 0.0f;
    const std::uint32_t size = sound->GetDataSize();
    if (point == 0.0f)
    {
        if (!sound->GenerateBuffers(1) || !UploadPcm(sound->GetBuffers()[0], *sound, sound->GetData(), size))
        {
            ReportUploadFailure(fileName);
            return nullptr;
        }
    }
    else
    {
        sound->SetLoopPoint(point);
        const std::uint16_t blockAlign = sound->GetWaveInfo().blockAlign;
        // Example: 100000 bytes, blockAlign 4 and point 0.3333 give 33330, trimmed to 33328 so the
        // split falls between frames; the loop buffer gets the other 66672 bytes.
        auto split = static_cast<std::uint32_t>(static_cast<double>(point) * size);
        split = std::min(split, size);
        // A blockAlign of 0 would divide by zero, so the split is then left untrimmed.
        if (blockAlign > 0)
            split -= split % blockAlign;
        const unsigned char* data = sound->GetData();
        // `data` may be null, so the loop buffer's start is computed only from a real pointer.
        if (!sound->GenerateBuffers(2) || !UploadPcm(sound->GetBuffers()[0], *sound, data, split) ||
            !UploadPcm(sound->GetBuffers()[1], *sound, data ? data + split : nullptr, size - split))
        {
            ReportUploadFailure(fileName);
            return nullptr;
        }
    }
    // The PCM is now in OpenAL's buffers, so the engine's decoded copy is no longer needed.
    sound->FreeData();

    // A failed allocation leaves neither list holding a half-added sound.
    SoundData* result = sound.get();
    // The cache stores the clamped point: a sound created with loop point 2.5 is found by
    // FindSound under 1.0, and one created with -1 under 0.
    soundCache.push_back({fileName, point, result});
    try
    {
        sounds.push_back(std::move(sound));
    }
    catch (const std::bad_alloc&)
    {
        soundCache.pop_back();
        throw;
    }
    return result;
}

SoundData* SoundEngine::CreateStreamUnguarded(const Core::String& fileName, float secondsPerBuffer,
                                              std::uint32_t bufferCount, std::unique_ptr<SoundData> opened)
{
    std::unique_ptr<SoundData> sound = opened ? std::move(opened) : std::make_unique<SoundData>();
    // An already open file is not opened again; a stream never decodes its file as a whole.
    if (!sound->IsOpen() && sound->Open(fileName) != kSoundOk)
        return nullptr;
    const double seconds = secondsPerBuffer > 0.0f ? secondsPerBuffer : 0.0;
    // At least two buffers, so one can play while another is refilled; a request for 0 or 1 gets
    // 2.
    if (!sound->GenerateBuffers(std::max<std::uint32_t>(bufferCount, 2)))
    {
        ReportUploadFailure(fileName);
        return nullptr;
    }
    // The chunk is the byte size of one buffer's worth of audio; non-positive seconds are passed
    // as 0.
    const std::uint32_t chunk = sound->ComputeChunkSize(seconds);
    if (!sound->AllocateChunkBuffer(chunk))
    {
        Core::ReportRefusedFile("sound", fileName.ToStd(),
                                "there is not enough memory for its stream buffer (" + std::to_string(chunk) +
                                    " bytes)");
        return nullptr;
    }

    // Each buffer is filled with the next chunk in turn, uploading exactly the byte count
    // ReadChunk wrote to `bytes`.
    for (std::uint32_t i = 0; i < sound->GetBufferCount(); ++i)
    {
        std::int32_t bytes = 0;
        sound->ReadChunk(bytes);
        if (!UploadPcm(sound->GetBuffers()[i], *sound, sound->GetData(), static_cast<std::uint32_t>(bytes)))
        {
            ReportUploadFailure(fileName);
            return nullptr;
        }
    }

    SoundData* result = sound.get();
    // Streams go into `sounds` only: FindSound never returns them, while FindSoundByName can.
    sounds.push_back(std::move(sound));
    return result;
}

SoundData* SoundEngine::FindSound(const Core::String& fileName, float loopPoint) const
{
    // The loop point is compared exactly, so callers must pass the same clamped value the cache
    // stored.
    for (const SoundCacheEntry& entry : soundCache)
        if (entry.loopPoint == loopPoint && entry.fileName == fileName)
            return entry.sound;
    return nullptr;
}

SoundData* SoundEngine::FindSoundByName(const Core::String& fileName) const
{
    // When a file was loaded more than once, the earliest load wins.
    for (const auto& sound : sounds)
        if (sound->GetFileName() == fileName)
            return sound.get();
    return nullptr;
}

SoundData* SoundEngine::GetSound(std::size_t index) const
{
    return index < sounds.size() ? sounds[index].get() : nullptr;
}

void SoundEngine::RemoveAllSounds()
{
    // Without a lock there is no thread either: nothing else can reach the sounds.
    const bool locked = PAL::ThreadManager::LockMutex(sourceLock);
    RemoveAllSoundsLocked();
    if (locked)
        PAL::ThreadManager::UnlockMutex(sourceLock);
}

void SoundEngine::RemoveAllSoundsLocked()
{
    // No source may keep a deleted sound's buffers queued or read its file.
    for (SoundSource& source : managedSources)
        if (source.GetSoundData() && !source.Detach())
            source.ForgetSoundData();
    // A source whose Detach fails still drops its pointer to the sound; one-shot sources are
    // deleted outright, both before the sounds they play.
    oneShotSources.clear();
    soundCache.clear();
    sounds.clear();
}

// ---- sources ----

template <typename Operation> bool SoundEngine::WithLock(Operation operation)
{
    if (!PAL::ThreadManager::LockMutex(sourceLock))
        return false;
    // The operation runs only with the lock held; when the lock cannot be taken it is skipped and
    // false returned, so results passed out through captures keep their initial values.
    const bool result = operation();
    PAL::ThreadManager::UnlockMutex(sourceLock);
    return result;
}

SoundSource* SoundEngine::CreateSource(SoundData* sound, bool relative, bool looping)
{
    if (!sound)
        return nullptr;
    SoundSource* made = nullptr;
    // The lambda always returns true; success is reported through `made`, which stays null when
    // the lock, Create or Attach fails.
    WithLock([&] {
        managedSources.emplace_back();
        SoundSource& source = managedSources.back();
        if (source.Create(relative, looping) && source.Attach(sound))
            made = &source;
        else
            managedSources.pop_back();
        return true;
    });
    return made;
}

bool SoundEngine::RemoveSource(SoundSource* source)
{
    if (!source)
        return false;
    return WithLock([&] {
        // Managed sources are searched before one-shot ones; the first address match is stopped,
        // erased and reported true.
        for (auto* list : {&managedSources, &oneShotSources})
        {
            for (auto it = list->begin(); it != list->end(); ++it)
            {
                if (&*it != source)
                    continue;
                it->Stop();
                // Clearing mainSource keeps the main-source methods off the erased element.
                if (source == mainSource)
                    mainSource = nullptr;
                list->erase(it);
                return true;
            }
        }
        return false;
    });
}

bool SoundEngine::PlaySource(SoundSource* source, bool* playsOn)
{
    if (playsOn)
        *playsOn = false;
    if (!source)
        return false;
    return WithLock([&] {
        if (source->IsPlaying())
        {
            if (playsOn)
                *playsOn = true;
            return false;
        }
        return source->Play();
    });
}

bool SoundEngine::PauseSource(SoundSource* source)
{
    return source && source->Pause();
}

bool SoundEngine::StopSource(SoundSource* source)
{
    if (!source)
        return false;
    return WithLock([&] { return source->Stop(); });
}

bool SoundEngine::RewindSource(SoundSource* source)
{
    if (!source)
        return false;
    return WithLock([&] { return source->Rewind(); });
}

bool SoundEngine::IsSourcePlaying(SoundSource* source)
{
    return source && source->IsPlaying();
}

bool SoundEngine::IsSourceStarted(SoundSource* source)
{
    return source && source->IsStarted();
}

bool SoundEngine::StopSourceById(std::int32_t id)
{
    return WithLock([&] {
        // The lookup and the call share one lock hold, so a one-shot source the thread would erase
        // stays valid for the call.
        SoundSource* source = FindSourceLocked(id);
        return source && source->Stop();
    });
}

bool SoundEngine::RewindSourceById(std::int32_t id)
{
    return WithLock([&] {
        SoundSource* source = FindSourceLocked(id);
        return source && source->Rewind();
    });
}

bool SoundEngine::IsSourcePlayingById(std::int32_t id)
{
    return WithLock([&] {
        SoundSource* source = FindSourceLocked(id);
        return source && source->IsPlaying();
    });
}

bool SoundEngine::IsSourceStartedById(std::int32_t id)
{
    return WithLock([&] {
        SoundSource* source = FindSourceLocked(id);
        return source && source->IsStarted();
    });
}

SoundSource* SoundEngine::FindSource(std::int32_t id)
{
    // The search itself takes the lock: the thread erases one-shot sources from the list.
    SoundSource* found = nullptr;
    WithLock([&] {
        found = FindSourceLocked(id);
        return true;
    });
    return found;
}

SoundSource* SoundEngine::FindSourceLocked(std::int32_t id)
{
    // One-shot sources are searched first, so if both lists held the same id the one-shot source
    // would be returned.
    for (auto* list : {&oneShotSources, &managedSources})
        for (SoundSource& source : *list)
            if (source.GetId() == id)
                return &source;
    return nullptr;
}

void SoundEngine::RemoveAllSources()
{
    // Counted before the lock is taken, so even a call whose lock attempt fails raises the count.
    ++s_clearCount;
    WithLock([&] {
        for (SoundSource& source : managedSources)
            source.Stop();
        // Every managed source but the main one is erased; the main source stays in the list, so
        // its address stays valid.
        managedSources.remove_if([this](const SoundSource& source) { return &source != mainSource; });
        for (SoundSource& source : oneShotSources)
            source.Stop();
        oneShotSources.clear();
        if (mainSource)
            mainSource->Detach();
        RemoveAllSoundsLocked();
        return true;
    });
}

std::size_t SoundEngine::GetManagedSourceCount()
{
    std::size_t count = 0;
    WithLock([&] {
        count = managedSources.size();
        return true;
    });
    return count;
}

std::size_t SoundEngine::GetOneShotSourceCount()
{
    std::size_t count = 0;
    WithLock([&] {
        count = oneShotSources.size();
        return true;
    });
    return count;
}

template <typename SetUp>
bool SoundEngine::PlayOneShot(SoundData* sound, std::int32_t* id, bool looping, SetUp setUp)
{
    if (!sound)
        return false;
    return WithLock([&] {
        oneShotSources.emplace_back();
        SoundSource& source = oneShotSources.back();
        // Always listener-relative; the id is written as soon as Create succeeds, so after a later
        // failure *id holds the id of a source already removed.
        bool ok = source.Create(true, looping);
        if (ok && id)
            *id = source.GetId();
        // Stops at the first failing step; a refused setter in setUp also removes the source.
        ok = ok && source.Attach(sound) && setUp(source) && source.Play();
        if (!ok)
            oneShotSources.pop_back();
        return ok;
    });
}

bool SoundEngine::Play2D(SoundData* sound, std::int32_t* id, bool looping, float gain, float pitch)
{
    return PlayOneShot(sound, id, looping,
                       [&](SoundSource& source) { return source.SetGain(gain) && source.SetPitch(pitch); });
}

bool SoundEngine::Play3D(SoundData* sound, std::int32_t* id, const Math::Vector3D& position,
                         const Math::Vector3D& velocity, float rolloffFactor, float referenceDistance,
                         float maxDistance, bool looping, float gain, float pitch)
{
    return PlayOneShot(sound, id, looping, [&](SoundSource& source) {
        // The setters run in this order and stop at the first one that fails, which makes
        // PlayOneShot drop the source.
        return source.SetPosition(position.x, position.y, position.z) &&
               source.SetVelocity(velocity.x, velocity.y, velocity.z) &&
               source.SetReferenceDistance(referenceDistance) && source.SetMaxDistance(maxDistance) &&
               source.SetRolloffFactor(rolloffFactor) && source.SetGain(gain) && source.SetPitch(pitch);
    });
}

bool SoundEngine::Play3DWithCone(SoundData* sound, std::int32_t* id, const Math::Vector3D& position,
                                 const Math::Vector3D& velocity, const Math::Vector3D& /*reserved*/,
                                 float coneInnerAngle, float coneOuterAngle, float coneOuterGain, float rolloffFactor,
                                 float referenceDistance, float maxDistance, bool looping, float gain, float pitch)
{
    return PlayOneShot(sound, id, looping, [&](SoundSource& source) {
        return source.SetPosition(position.x, position.y, position.z) &&
               source.SetVelocity(velocity.x, velocity.y, velocity.z) &&
               source.SetConeInnerAngle(coneInnerAngle) && source.SetConeOuterAngle(coneOuterAngle) &&
               source.SetConeOuterGain(coneOuterGain) && source.SetReferenceDistance(referenceDistance) &&
               source.SetMaxDistance(maxDistance) && source.SetRolloffFactor(rolloffFactor) &&
               source.SetGain(gain) && source.SetPitch(pitch);
    });
}

// ---- the main source ----

bool SoundEngine::PlayMainSource(SoundData* sound, bool looping, float gain, float pitch)
{
    return WithLock([&] {
        if (!mainSource)
            return false;
        SoundSource& source = *mainSource;
        // Stopped before the new sound is attached; a failed attach or setter leaves it stopped.
        source.Stop();
        if (!source.Attach(sound) || !source.SetGain(gain) || !source.SetPitch(pitch) || !source.SetLooping(looping))
            return false;
        return source.Play();
    });
}

bool SoundEngine::StopMainSource()
{
    return WithLock([&] { return mainSource && mainSource->Stop(); });
}

bool SoundEngine::RewindMainSource()
{
    return WithLock([&] { return mainSource && mainSource->Rewind(); });
}

bool SoundEngine::PauseMainSource()
{
    return mainSource && mainSource->Pause();
}

bool SoundEngine::IsMainSourcePlaying()
{
    return mainSource && mainSource->IsPlaying();
}

bool SoundEngine::SetMainSourceGain(float gain)
{
    return mainSource && mainSource->SetGain(gain);
}

float SoundEngine::GetMainSourceGain() const
{
    // Before Init or after Shutdown there is no main source, and these getters answer 0 or false.
    return mainSource ? mainSource->GetGain() : 0.0f;
}

bool SoundEngine::SetMainSourcePitch(float pitch)
{
    return mainSource && mainSource->SetPitch(pitch);
}

float SoundEngine::GetMainSourcePitch() const
{
    return mainSource ? mainSource->GetPitch() : 0.0f;
}

bool SoundEngine::SetMainSourceLooping(bool looping)
{
    return mainSource && mainSource->SetLooping(looping);
}

bool SoundEngine::GetMainSourceLooping() const
{
    return mainSource && mainSource->GetLooping();
}

// ---- streaming ----

bool SoundEngine::RunStreamingPass()
{
    return WithLock([&] {
        // Runs on the caller's thread; with the streaming thread also running, the lock keeps the
        // two passes from overlapping.
        StreamingPass();
        return true;
    });
}

bool SoundEngine::RenderLoopback(float* stereo, std::int32_t frames)
{
    // renderSamples is set only by InitLoopback, so an engine opened by Init is refused here; zero
    // frames are accepted.
    if (!renderSamples || !stereo || frames < 0)
        return false;
    return WithLock([&] {
        // Streams are topped up before the mixer needs their next buffers, and whatever ended in
        // these frames is settled before anyone asks: the same answers however the thread runs.
        StreamingPass();
        // The mix advances only here, writing `frames` stereo frames of two floats each, so
        // `stereo` must hold frames * 2 floats.
        renderSamples(device, stereo, frames);
        StreamingPass();
        return true;
    });
}

double SoundEngine::GetStreamingThreadCpuSeconds()
{
    double seconds = 0.0;
    // -1 stands both for no running thread and for a CPU time query that failed.
    if (!streamingThread || !PAL::ThreadManager::GetThreadCpuTime(streamingThread, seconds))
        return -1.0;
    return seconds;
}

void SoundEngine::StreamingThread(PAL::ThreadRecord* record)
{
    auto* engine = static_cast<SoundEngine*>(record->GetUserData());
    // Each period runs one pass when the lock can be taken; the pass counter rises only for passes
    // that ran.
    while (PAL::ThreadManager::IsThreadRunning(record))
    {
        if (PAL::ThreadManager::LockMutex(engine->sourceLock))
        {
            engine->StreamingPass();
            PAL::ThreadManager::UnlockMutex(engine->sourceLock);
            engine->streamingPasses.fetch_add(1);
        }
        // period is atomic, so a SetPeriod on the main thread takes effect at the next sleep.
        PAL::ThreadManager::Sleep(static_cast<unsigned int>(engine->period.load()), record);
    }
    // The flag is set under the shutdown lock and then signalled, so StopStreamingThread's wait
    // loop sees it whether the signal comes before or during its wait.
    PAL::ThreadManager::LockMutex(engine->shutdownLock);
    engine->threadExited = true;
    PAL::ThreadManager::SignalCondition(engine->shutdownCondition, false);
    PAL::ThreadManager::UnlockMutex(engine->shutdownLock);
}

void SoundEngine::StreamingPass()
{
    // Taken before the one-shot loop can empty its list: if any source existed, OpenAL calls were
    // made and their error must be cleared at the end; with both lists empty, as before a context
    // exists, no OpenAL call is made.
    const bool touchesOpenAl = !oneShotSources.empty() || !managedSources.empty();

    for (auto it = oneShotSources.begin(); it != oneShotSources.end();)
    {
        SoundSource& source = *it;
        bool keep = true;
        switch (source.GetMode())
        {
        case SoundSource::kModeStatic:
            // Kept while playing or paused; removed once its sound ends or it has no sound.
            keep = source.GetSoundData() && source.IsPlayingOrPaused();
            break;
        case SoundSource::kModeIntroThenLoop:
            // Not started means stopped by someone, so it is removed; a looping one is switched to
            // its loop on every pass and stays.
            if (!source.GetSoundData() || !source.IsStarted())
                keep = false;
            else if (!source.GetLooping())
                keep = source.IsPlayingOrPaused();
            else
                source.SwitchToLoop();
            break;
        case SoundSource::kModeStreamed:
            if (!source.GetSoundData() || !source.IsStarted())
            {
                keep = false;
                break;
            }
            // Refill runs first, so buffers the mixer finished are topped up before the source's
            // state is judged.
            source.Refill();
            if (!source.IsPlayingOrPaused())
            {
                ALint queued = 0;
                alGetSourcei(source.GetSourceName(), AL_BUFFERS_QUEUED, &queued);
                // Buffers still queued while not playing means the mixer ran out before a refill,
                // not that the stream ended.
                if (queued > 0)
                {
                    source.Play(); // ran dry: start again
                }
                else if (source.GetLooping())
                {
                    // No buffers left: a looping stream restarts from its beginning, and a
                    // non-looping one is finished and erased.
                    source.RequeueFromStart();
                    source.Play();
                }
                else
                {
                    keep = false;
                }
            }
            break;
        default:
            break;
        }
        if (keep)
        {
            ++it;
        }
        else
        {
            // Detached before it is erased, so the deleted source leaves nothing of the sound
            // queued.
            source.Detach();
            it = oneShotSources.erase(it);
        }
    }

    for (SoundSource& source : managedSources)
    {
        switch (source.GetMode())
        {
        case SoundSource::kModeStatic:
            // Clears the started flag, so the owner learns that the sound has ended.
            if (source.IsStarted() && !source.IsPlayingOrPaused())
                source.Stop();
            break;
        case SoundSource::kModeIntroThenLoop:
            // Only started, looping managed sources are switched, and the switch is repeated on
            // every pass.
            if (source.IsStarted() && source.GetLooping())
                source.SwitchToLoop();
            break;
        case SoundSource::kModeStreamed:
        {
            // A managed stream is refilled only while started, so a Stop by its owner ends the
            // streaming.
            if (!source.IsStarted())
                break;
            source.Refill();
            if (source.IsPlayingOrPaused())
                break;
            ALint queued = 0;
            alGetSourcei(source.GetSourceName(), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0)
            {
                source.Play();
            }
            else if (source.GetLooping())
            {
                source.RequeueFromStart();
                source.Play();
            }
            else
            {
                // Ended: stopped, rewound and refilled, ready to play again.
                source.QueueAllBuffers();
                source.Stop();
            }
            break;
        }
        default:
            break;
        }
    }

    // Leave no error of the unchecked calls above for the main thread's next check.
    if (touchesOpenAl)
        alGetError();
}

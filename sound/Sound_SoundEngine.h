#pragma once
// The sound engine: the OpenAL device and context, every loaded sound, every source, the listener
// and a streaming thread that keeps streamed and intro-then-loop sources playing.
//
// Locks: one source lock guards both source lists, the sources' attachments and the streamed
// sound data. The streaming thread holds it for a whole pass; creating, removing, playing,
// stopping and rewinding sources, the by-id operations, RemoveAllSources and a loopback render
// take it. Pausing, IsSourcePlaying, IsSourceStarted, the main source's unlocked operations and
// the sources' own setters run without it. Loading runs on the caller's (main) thread without
// the lock.
//
// OpenAL's error state is shared by both threads: the streaming thread clears it after its own
// unchecked calls before it lets the lock go.

#include "core/Core_String.h"
#include "math/Math_Vector3D.h"
#include "pal/PAL_ThreadManager.h"
#include "sound/Sound_SoundData.h"
#include "sound/Sound_SoundSource.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

struct SoundCacheEntry
{
    Core::String fileName;
    float loopPoint = 0.0f;
    SoundData* sound = nullptr; // owned by the engine's sound list
};

class SoundEngine
{
public:
    static constexpr std::int32_t kDistanceModelCount = 7;
    // Files whose PCM data is below this many bytes load whole; the game passes it to LoadSound.
    static constexpr std::uint32_t kWholeSoundThreshold = 262144;

    // Lists the devices and sets up the vorbisfile table.
    SoundEngine();
    // Shuts down, deletes every sound and source and clears the vorbisfile table.
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Starts the streaming thread and opens the device: an index outside the device list (-1)
    // opens the default device. False when running already or on any failure, after which
    // nothing it made is left and a retry starts clean. Periods below 1 ms count as 1 ms.
    bool Init(std::int32_t deviceIndex, std::int32_t periodMilliseconds);
    // Init on an OpenAL Soft loopback device (ALC_SOFT_loopback) instead: nothing plays out loud,
    // and the mix advances only by RenderLoopback, so it keeps whatever clock its caller keeps.
    // False, as for Init, where the extension or the format is missing.
    bool InitLoopback(std::int32_t frequency, std::int32_t periodMilliseconds);
    // Mixes the next `frames` frames of stereo 32-bit float (unclamped, no limiter) into
    // `stereo`, with a streaming pass under the source lock before and after them. False unless
    // InitLoopback made the device.
    bool RenderLoopback(float* stereo, std::int32_t frames);
    // Stops and joins the streaming thread, then deletes every source and sound, then the
    // context and the device. Pointers to sources and sounds are invalid afterwards.
    void Shutdown();
    bool IsInitialised() const { return initialised; }

    const std::vector<Core::String>& GetDeviceNames() const { return deviceNames; }
    std::int32_t GetDefaultDeviceIndex() const { return defaultDeviceIndex; }
    const Core::String& GetVendor() const { return vendor; }
    const Core::String& GetVersion() const { return version; }
    const Core::String& GetRenderer() const { return renderer; }
    void SetPeriod(std::int32_t milliseconds) { period.store(milliseconds < 1 ? 1 : milliseconds); }
    std::int32_t GetPeriod() const { return period.load(); }
    ALCdevice* GetDevice() const { return device; }
    ALCcontext* GetContext() const { return context; }

    // ---- listener and world ----
    bool SetListenerPosition(float x, float y, float z);
    bool SetListenerVelocity(float x, float y, float z);
    bool SetListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    bool SetMasterVolume(float gain);
    bool SetSpeedOfSound(float speed);
    bool SetDopplerFactor(float factor);
    // 0 none, 1 inverse, 2 inverse clamped, 3 linear, 4 linear clamped, 5 exponent, 6 exponent
    // clamped; any other index is only stored.
    bool SetDistanceModel(std::int32_t index);
    const Math::Vector3D& GetListenerPosition() const { return listenerPosition; }
    const Math::Vector3D& GetListenerVelocity() const { return listenerVelocity; }
    void GetListenerOrientation(Math::Vector3D& at, Math::Vector3D& up) const;
    float GetMasterVolume() const { return masterVolume; }
    float GetSpeedOfSound() const { return speedOfSound; }
    float GetDopplerFactor() const { return dopplerFactor; }
    std::int32_t GetDistanceModel() const { return distanceModel; }

    // ---- sounds (main thread only) ----
    // Whole (and cached) below the threshold, otherwise a stream of two half-second buffers.
    // Loading gives null for a file it refuses, with one line on the error stream saying why.
    SoundData* LoadSound(const Core::String& fileName, std::uint32_t threshold);
    // A whole sound, cached. A loop point in (0, 1] splits it on a frame boundary into an intro
    // buffer and a loop buffer; larger points count as 1, others give one plain buffer (cached
    // under 0).
    SoundData* CreateSound(const Core::String& fileName, float loopPoint);
    // A streamed sound of at least two buffers; never cached.
    SoundData* CreateStream(const Core::String& fileName, float secondsPerBuffer, std::uint32_t bufferCount);
    // The cached sound with this name and exactly this loop point.
    SoundData* FindSound(const Core::String& fileName, float loopPoint) const;
    // The first sound, whole or streamed, loaded from this name.
    SoundData* FindSoundByName(const Core::String& fileName) const;
    SoundData* GetSound(std::size_t index) const;
    std::size_t GetSoundCount() const { return sounds.size(); }
    // Deletes every sound. Managed sources playing them are detached first; one-shot sources are
    // deleted.
    void RemoveAllSounds();

    // ---- sources (null arguments give false or null) ----
    SoundSource* CreateSource(SoundData* sound, bool relative, bool looping);
    bool RemoveSource(SoundSource* source);
    // False when the source plays already (then `playsOn`, when given, is set) or OpenAL refused
    // to play it; both answered under the source lock, so a sound ending meanwhile cannot mix them.
    bool PlaySource(SoundSource* source, bool* playsOn = nullptr);
    bool PauseSource(SoundSource* source);
    bool StopSource(SoundSource* source);
    bool RewindSource(SoundSource* source);
    bool IsSourcePlaying(SoundSource* source);
    bool IsSourceStarted(SoundSource* source);
    bool StopSourceById(std::int32_t id);
    bool RewindSourceById(std::int32_t id);
    bool IsSourcePlayingById(std::int32_t id);
    bool IsSourceStartedById(std::int32_t id);
    // Searches the one-shot sources, then the managed ones. A one-shot source is erased by the
    // streaming thread once it ends: its pointer is valid only while the caller holds the source
    // lock, so use the by-id operations for those.
    SoundSource* FindSource(std::int32_t id);
    // Stops and deletes every source except the main source, which stays stopped, detached and
    // usable; then deletes every sound.
    void RemoveAllSources();
    // Counts, over every engine of the process, the times all sources and sounds were deleted at
    // once (RemoveAllSources, Shutdown): a holder of plain pointers to them that noted the count
    // when it took them knows they are gone once it differs.
    static std::uint32_t GetClearCount() { return s_clearCount.load(); }
    std::size_t GetManagedSourceCount();
    std::size_t GetOneShotSourceCount();

    // One-shot sources: deleted by the streaming thread when they end. `id` receives the
    // source's id when not null. Play3D's sources are listener-relative as well.
    bool Play2D(SoundData* sound, std::int32_t* id, bool looping, float gain, float pitch);
    bool Play3D(SoundData* sound, std::int32_t* id, const Math::Vector3D& position, const Math::Vector3D& velocity,
                float rolloffFactor, float referenceDistance, float maxDistance, bool looping, float gain,
                float pitch);
    // `reserved` is accepted and not applied.
    bool Play3DWithCone(SoundData* sound, std::int32_t* id, const Math::Vector3D& position,
                        const Math::Vector3D& velocity, const Math::Vector3D& reserved, float coneInnerAngle,
                        float coneOuterAngle, float coneOuterGain, float rolloffFactor, float referenceDistance,
                        float maxDistance, bool looping, float gain, float pitch);

    // ---- the main source: listener-relative, made by Init ----
    SoundSource* GetMainSource() const { return mainSource; }
    bool PlayMainSource(SoundData* sound, bool looping, float gain, float pitch);
    bool StopMainSource();
    bool RewindMainSource();
    bool PauseMainSource();
    bool IsMainSourcePlaying();
    bool SetMainSourceGain(float gain);
    float GetMainSourceGain() const;
    bool SetMainSourcePitch(float pitch);
    float GetMainSourcePitch() const;
    bool SetMainSourceLooping(bool looping);
    bool GetMainSourceLooping() const;

    // ---- streaming ----
    // One streaming pass on the calling thread under the source lock: what the streaming thread
    // does every period. False when the lock cannot be taken (not initialised).
    bool RunStreamingPass();
    // Passes the streaming thread has completed since Init.
    std::uint64_t GetStreamingPassCount() const { return streamingPasses.load(); }
    // CPU time the streaming thread has used, in seconds; negative when it is not running.
    double GetStreamingThreadCpuSeconds();
    PAL::ThreadManager& GetThreadManager() { return threadManager; }

private:
    // The rest of Init once `openDevice` has set the device and the context (false when it could
    // not).
    template <typename OpenDevice> bool Start(std::int32_t periodMilliseconds, OpenDevice openDevice);
    static void StreamingThread(PAL::ThreadRecord* record);
    // CreateSound and CreateStream themselves; a failed allocation passes out of them. Given
    // `opened`, the file already open in it is used rather than opened again.
    SoundData* CreateSoundUnguarded(const Core::String& fileName, float loopPoint,
                                    std::unique_ptr<SoundData> opened = nullptr);
    SoundData* CreateStreamUnguarded(const Core::String& fileName, float secondsPerBuffer, std::uint32_t bufferCount,
                                     std::unique_ptr<SoundData> opened = nullptr);
    // Both lists, once; the source lock is held.
    void StreamingPass();
    void StopStreamingThread();
    // Releases whatever Init made, in the order that keeps the thread off freed data.
    void ReleaseAll();
    void RemoveAllSoundsLocked();
    SoundSource* FindSourceLocked(std::int32_t id);
    template <typename Operation> bool WithLock(Operation operation);
    // Appends a one-shot source, applies `setUp` and plays it; removes it again on failure.
    template <typename SetUp> bool PlayOneShot(SoundData* sound, std::int32_t* id, bool looping, SetUp setUp);

    bool initialised = false;
    PAL::ThreadManager threadManager;
    PAL::ThreadRecord* streamingThread = nullptr;
    PAL::Mutex* sourceLock = nullptr;
    PAL::Mutex* shutdownLock = nullptr;
    PAL::Condition* shutdownCondition = nullptr;
    bool threadExited = false; // under the shutdown lock
    // Set when the thread could not be joined: its locks are then left alive.
    bool keepLocks = false;
    std::vector<Core::String> deviceNames;
    std::int32_t defaultDeviceIndex = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr; // a loopback device's
    Core::String vendor;
    Core::String version;
    Core::String renderer;
    std::vector<std::unique_ptr<SoundData>> sounds;
    std::vector<SoundCacheEntry> soundCache;
    Math::Vector3D listenerPosition;
    Math::Vector3D listenerVelocity;
    Math::Vector3D listenerAt;
    Math::Vector3D listenerUp;
    float masterVolume = 1.0f;
    float speedOfSound = 0.0f;
    float dopplerFactor = 1.0f;
    std::int32_t distanceModel = 2;
    SoundSource* mainSource = nullptr;
    // Lists keep addresses stable: callers hold plain pointers to their sources.
    std::list<SoundSource> managedSources;
    std::list<SoundSource> oneShotSources;
    std::atomic<std::int32_t> period{1};
    std::atomic<std::uint64_t> streamingPasses{0};
    static inline std::atomic<std::uint32_t> s_clearCount{0};
};

#pragma once
// One OpenAL source, the sound data attached to it, the play mode that data implies and a cache
// of the source's settings.
//
// Every operation that talks to OpenAL clears the error state before its call and reads it
// after: an error gives false and leaves the cached value (and the mode and attachment) as they
// were. The defaults are not pushed to OpenAL.
//
// Sources are made, kept and deleted by the sound engine; callers hold plain pointers. The
// engine's locked operations call Create, Attach, Play, Stop and Rewind; the setters, getters,
// Pause and the state queries are called without the lock, so the two fields the streaming
// thread reads while the main thread may write them (started, looping) are atomics.

#include "math/Math_Vector3D.h"

#include <AL/al.h>

#include <atomic>
#include <cstdint>

class SoundData;

class SoundSource
{
public:
    enum Mode : std::int32_t
    {
        kModeNone = 0,
        kModeStatic = 1,        // one buffer; OpenAL plays and loops it
        kModeIntroThenLoop = 2, // intro and loop buffers; the streaming thread drops the intro
        kModeStreamed = 3,      // the streaming thread refills processed buffers
    };

    SoundSource() = default;
    // Detaches the data (stopping the source) and deletes the OpenAL source.
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Generates the OpenAL source and takes the next process-wide id; false when created already.
    bool Create(bool relative, bool looping);
    // Null data detaches. A stream attached to another source is refused (one line on stderr);
    // whole sounds attach to any number of sources.
    bool Attach(SoundData* data);
    // Stops the source and unbinds the data. The mode and a stream's hold are let go of on every
    // path; the data stays named (for a later retry) only when OpenAL refused the unbind.
    bool Detach();
    // For the engine when it deletes the data a failed Detach left named: lets go of it without
    // OpenAL, so nothing reads the deleted data later.
    void ForgetSoundData();

    bool Play();
    bool Pause();
    // A streamed source is then rewound and refilled from the start.
    bool Stop();
    // Back to the start, refilling a streamed source; a playing source plays on.
    bool Rewind();
    bool IsPlaying() const;
    bool IsPlayingOrPaused() const;

    // Reaches OpenAL only in static mode; in every mode the wish is cached.
    bool SetLooping(bool looping);
    bool GetLooping() const { return looping.load(); }
    // Set by Play, cleared by Stop.
    bool IsStarted() const { return started.load(); }

    bool SetPosition(float x, float y, float z);
    bool SetVelocity(float x, float y, float z);
    bool SetDirection(float x, float y, float z);
    bool SetConeInnerAngle(float value);
    bool SetConeOuterAngle(float value);
    bool SetGain(float value);
    bool SetMinGain(float value);
    bool SetMaxGain(float value);
    bool SetConeOuterGain(float value);
    bool SetPitch(float value);
    bool SetRolloffFactor(float value);
    bool SetReferenceDistance(float value);
    bool SetMaxDistance(float value);

    const Math::Vector3D& GetPosition() const { return position; }
    const Math::Vector3D& GetVelocity() const { return velocity; }
    const Math::Vector3D& GetDirection() const { return direction; }
    float GetConeInnerAngle() const { return coneInnerAngle; }
    float GetConeOuterAngle() const { return coneOuterAngle; }
    float GetGain() const { return gain; }
    float GetMinGain() const { return minGain; }
    float GetMaxGain() const { return maxGain; }
    float GetConeOuterGain() const { return coneOuterGain; }
    float GetPitch() const { return pitch; }
    float GetRolloffFactor() const { return rolloffFactor; }
    float GetReferenceDistance() const { return referenceDistance; }
    float GetMaxDistance() const { return maxDistance; }
    bool IsRelative() const { return relative; }

    bool IsCreated() const { return created; }
    std::int32_t GetMode() const { return mode.load(); }
    std::int32_t GetId() const { return id; }
    ALuint GetSourceName() const { return source; }
    SoundData* GetSoundData() const { return soundData; }

    // Called by the streaming thread, unbracketed: unqueue every processed buffer and queue it
    // again with the next chunk (wrapping to the start when looping). Streamed sources only.
    void Refill();
    // Rewinds the data and queues every buffer of it filled with a fresh chunk.
    void RequeueFromStart();
    // The intro-then-loop switch: drops a played intro buffer and loops the loop buffer.
    void SwitchToLoop();
    // Queues every buffer of the data again, as it is.
    void QueueAllBuffers();

private:
    bool SetFloat(ALenum parameter, float value, float& cached);
    bool SetVector(ALenum parameter, float x, float y, float z, Math::Vector3D& cached);
    // One chunk into `buffer` and queued; false when the chunk was empty.
    bool FillAndQueue(ALuint buffer);
    // The attached stream is free for other sources again when this source held it.
    void ReleaseStreamHold();

    bool created = false;
    std::atomic<std::int32_t> mode{kModeNone};
    std::int32_t id = 0;
    Math::Vector3D position;
    Math::Vector3D velocity;
    Math::Vector3D direction;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    bool relative = false;
    std::atomic<bool> looping{false};
    std::atomic<bool> started{false};
    float gain = 1.0f;
    float minGain = 1.0f;
    float maxGain = 1.0f;
    float coneOuterGain = 0.0f;
    float pitch = 1.0f;
    float rolloffFactor = 1.0f;
    float referenceDistance = 0.0f;
    float maxDistance = 0.0f;
    ALuint source = 0;
    SoundData* soundData = nullptr;
};

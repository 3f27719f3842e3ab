/*
 * Wraps one OpenAL source and the SoundData bound to it. Attach picks a mode from the data's
 * buffer count and loop point: one buffer bound for OpenAL to play and loop, an intro and a loop
 * buffer queued, or a queued stream. Detach and the destructor undo that binding. Every OpenAL
 * call is bracketed by ClearError and Succeeded, and the setters cache a value only after OpenAL
 * accepts it. Streamed data is held by one source at a time through the data's stream holder,
 * which is released whenever the mode is reset. Refill, SwitchToLoop, RequeueFromStart and
 * QueueAllBuffers manage the buffer queue for streamed and intro-then-loop sources.
 */
#include "sound/Sound_SoundSource.h"

#include "sound/Sound_SoundData.h"

#include "core/Core_Log.h"

#include <vector>

namespace
{

// Ids are unique in the process: the first source made gets 1.
std::atomic<std::int32_t> g_lastSourceId{0};

// Clears OpenAL's error state before a call.
void ClearError()
{
    // Reading the error also resets it, so an error left by an earlier call is not blamed on the
    // next one.
    alGetError();
}

// True when the call since the last ClearError raised no error.
bool Succeeded()
{
    return alGetError() == AL_NO_ERROR;
}

} // namespace

SoundSource::~SoundSource()
{
    if (source != 0)
    {
        // Detaching first stops the source and releases any stream hold while the source name is
        // still valid.
        Detach();
        alDeleteSources(1, &source);
        source = 0;
    }
    // Whatever OpenAL answered, a stream never stays held by a source that is gone.
    ReleaseStreamHold();
}

bool SoundSource::Create(bool relativeToListener, bool loop)
{
    // Refused so the source name generated earlier is never overwritten.
    if (created)
        return false;
    ALuint name = 0;
    ClearError();
    alGenSources(1, &name);
    if (!Succeeded())
        return false;
    source = name;

    ClearError();
    alSourcei(source, AL_SOURCE_RELATIVE, relativeToListener ? AL_TRUE : AL_FALSE);
    // Mode is still none here, so SetLooping only caches the wish; on failure the name is deleted
    // and zeroed, so a later Create can try again.
    if (!Succeeded() || !SetLooping(loop))
    {
        alDeleteSources(1, &source);
        source = 0;
        return false;
    }
    relative = relativeToListener;
    // Taken only once every call has succeeded, so a failed Create uses no id.
    id = ++g_lastSourceId;
    created = true;
    return true;
}

bool SoundSource::Attach(SoundData* data)
{
    if (!data)
        return Detach();
    const std::uint32_t count = data->GetBufferCount();
    // For example, 3 buffers are streamed, 2 buffers with loop point 0 are streamed, 2 with a
    // nonzero loop point play an intro and then loop, and 1 is static.
    const bool streamed = count > 2 || (count == 2 && data->GetLoopPoint() == 0.0f);
    // Two sources would refill the same buffers from one read position.
    const SoundSource* holder = data->GetStreamHolder();
    if (streamed && holder && holder != this)
    {
        Core::ReportRefusedFile("stream", data->GetFileName().ToStd(), "already attached to another source");
        return false;
    }
    Stop();
    // When the old data cannot be unbound, it stays attached and the new data is not bound.
    if (soundData && !Detach())
        return false;

    if (count < 1)
        return false;
    if (count == 1)
    {
        ClearError();
        // A single buffer is bound directly rather than queued, which lets OpenAL's own AL_LOOPING
        // repeat it.
        alSourcei(source, AL_BUFFER, static_cast<ALint>(data->GetBuffers()[0]));
        if (!Succeeded())
            return false;
        mode.store(kModeStatic);
        // The looping wish reaches OpenAL now that the mode allows it.
        if (!SetLooping(looping.load()))
        {
            // Unbinding puts the source back in step with the mode reset to none.
            alSourcei(source, AL_BUFFER, 0);
            mode.store(kModeNone);
            return false;
        }
    }
    else
    {
        ClearError();
        // All buffers are queued in the data's order; for intro-then-loop, buffer 0 is the intro
        // and buffer 1 the loop.
        alSourceQueueBuffers(source, static_cast<ALsizei>(count), data->GetBuffers());
        if (!Succeeded())
            return false;
        mode.store(streamed ? kModeStreamed : kModeIntroThenLoop);
        if (streamed)
            data->SetStreamHolder(this);
    }
    soundData = data;
    return true;
}

bool SoundSource::Detach()
{
    Stop();
    // Even when OpenAL refuses the unbind below, this source stops streaming from the data (the
    // streaming thread leaves a source without a mode alone), so another source may take it.
    mode.store(kModeNone);
    ReleaseStreamHold();
    ClearError();
    // Setting AL_BUFFER to 0 unbinds the data and empties the stopped source's queue.
    alSourcei(source, AL_BUFFER, 0);
    if (!Succeeded())
        return false;
    soundData = nullptr;
    return true;
}

void SoundSource::ForgetSoundData()
{
    // No OpenAL call is made, so this works even when the source refused the unbind.
    mode.store(kModeNone);
    ReleaseStreamHold();
    soundData = nullptr;
}

void SoundSource::ReleaseStreamHold()
{
    // The holder is compared with this source, so a stream held by another source is never
    // released.
    if (soundData && soundData->GetStreamHolder() == this)
        soundData->SetStreamHolder(nullptr);
}

bool SoundSource::Play()
{
    ClearError();
    alSourcePlay(source);
    if (!Succeeded())
        return false;
    started.store(true);
    return true;
}

bool SoundSource::Pause()
{
    ClearError();
    alSourcePause(source);
    // Started stays set, so IsStarted reports true while the source is paused.
    return Succeeded();
}

bool SoundSource::Stop()
{
    ClearError();
    alSourceStop(source);
    if (!Succeeded())
        return false;
    started.store(false);
    // A stopped stream keeps a part-played queue, so it is rewound and refilled from the start.
    if (mode.load() == kModeStreamed)
        return Rewind();
    return true;
}

bool SoundSource::Rewind()
{
    // Read before the stop below, which would always report not playing.
    const bool wasPlaying = IsPlaying();
    if (mode.load() == kModeStreamed)
    {
        ClearError();
        alSourceStop(source);
        if (!Succeeded())
            return false;
        if (soundData)
        {
            ALint processed = 0;
            // After the stop, the processed count is how many buffers can be unqueued; the data is
            // then rewound and each of its buffers refilled with a fresh chunk.
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            if (processed > 0)
            {
                soundData->Rewind();
                std::vector<ALuint> names(static_cast<std::size_t>(processed));
                alSourceUnqueueBuffers(source, processed, names.data());
                const ALuint* buffers = soundData->GetBuffers();
                for (std::uint32_t i = 0; i < soundData->GetBufferCount(); ++i)
                    FillAndQueue(buffers[i]);
            }
        }
    }
    ClearError();
    // Rewinding returns the source to its initial state; wasPlaying decides whether it is
    // restarted.
    alSourceRewind(source);
    if (!Succeeded())
        return false;
    if (wasPlaying && !Play())
        return false;
    return true;
}

bool SoundSource::IsPlaying() const
{
    ALint state = 0;
    ClearError();
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // An OpenAL error reads as not playing.
    return Succeeded() && state == AL_PLAYING;
}

bool SoundSource::IsPlayingOrPaused() const
{
    ALint state = 0;
    ClearError();
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return Succeeded() && (state == AL_PLAYING || state == AL_PAUSED);
}

bool SoundSource::SetLooping(bool loop)
{
    // In queued modes the wish is only cached; Refill reads it to wrap the stream.
    if (mode.load() == kModeStatic)
    {
        ClearError();
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        if (!Succeeded())
            return false;
    }
    looping.store(loop);
    return true;
}

bool SoundSource::SetFloat(ALenum parameter, float value, float& cached)
{
    ClearError();
    alSourcef(source, parameter, value);
    if (!Succeeded())
        return false;
    // Cached only after OpenAL accepts the value, so the getters report what the source really
    // has.
    cached = value;
    return true;
}

bool SoundSource::SetVector(ALenum parameter, float x, float y, float z, Math::Vector3D& cached)
{
    ClearError();
    alSource3f(source, parameter, x, y, z);
    if (!Succeeded())
        return false;
    cached.Set(x, y, z);
    return true;
}

bool SoundSource::SetPosition(float x, float y, float z)
{
    return SetVector(AL_POSITION, x, y, z, position);
}

bool SoundSource::SetVelocity(float x, float y, float z)
{
    return SetVector(AL_VELOCITY, x, y, z, velocity);
}

bool SoundSource::SetDirection(float x, float y, float z)
{
    return SetVector(AL_DIRECTION, x, y, z, direction);
}

bool SoundSource::SetConeInnerAngle(float value)
{
    return SetFloat(AL_CONE_INNER_ANGLE, value, coneInnerAngle);
}

bool SoundSource::SetConeOuterAngle(float value)
{
    return SetFloat(AL_CONE_OUTER_ANGLE, value, coneOuterAngle);
}

bool SoundSource::SetGain(float value)
{
    return SetFloat(AL_GAIN, value, gain);
}

bool SoundSource::SetMinGain(float value)
{
    return SetFloat(AL_MIN_GAIN, value, minGain);
}

bool SoundSource::SetMaxGain(float value)
{
    return SetFloat(AL_MAX_GAIN, value, maxGain);
}

bool SoundSource::SetConeOuterGain(float value)
{
    return SetFloat(AL_CONE_OUTER_GAIN, value, coneOuterGain);
}

bool SoundSource::SetPitch(float value)
{
    return SetFloat(AL_PITCH, value, pitch);
}

bool SoundSource::SetRolloffFactor(float value)
{
    return SetFloat(AL_ROLLOFF_FACTOR, value, rolloffFactor);
}

bool SoundSource::SetReferenceDistance(float value)
{
    return SetFloat(AL_REFERENCE_DISTANCE, value, referenceDistance);
}

bool SoundSource::SetMaxDistance(float value)
{
    return SetFloat(AL_MAX_DISTANCE, value, maxDistance);
}

bool SoundSource::FillAndQueue(ALuint buffer)
{
    std::int32_t bytes = 0;
    // ReadChunk reports the chunk's size through bytes; its samples are then read back through
    // GetData.
    soundData->ReadChunk(bytes);
    if (bytes <= 0)
        return false;
    const WaveInfo& wave = soundData->GetWaveInfo();
    alBufferData(buffer, soundData->GetFormat(), soundData->GetData(), bytes,
                 static_cast<ALsizei>(wave.samplesPerSecond));
    alSourceQueueBuffers(source, 1, &buffer);
    return true;
}

void SoundSource::Refill()
{
    if (!soundData)
        return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Each processed buffer is unqueued and refilled in turn, so the queue keeps its length while
    // data lasts.
    for (ALint i = 0; i < processed; ++i)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        std::int32_t bytes = 0;
        soundData->ReadChunk(bytes);
        // At the end of the data a looping source rewinds and reads the first chunk, so playback
        // wraps without a gap in the queue.
        if (bytes <= 0 && looping.load())
        {
            soundData->Rewind();
            bytes = 0;
            soundData->ReadChunk(bytes);
        }
        // With nothing read and no looping, the buffer stays unqueued, so the queue drains and the
        // source stops once it has played out.
        if (bytes > 0)
        {
            alBufferData(buffer, soundData->GetFormat(), soundData->GetData(), bytes,
                         static_cast<ALsizei>(soundData->GetWaveInfo().samplesPerSecond));
            alSourceQueueBuffers(source, 1, &buffer);
        }
    }
}

void SoundSource::RequeueFromStart()
{
    if (!soundData)
        return;
    soundData->Rewind();
    const ALuint* buffers = soundData->GetBuffers();
    // An empty chunk leaves that buffer unqueued, because FillAndQueue's false is ignored here.
    for (std::uint32_t i = 0; i < soundData->GetBufferCount(); ++i)
        FillAndQueue(buffers[i]);
}

void SoundSource::SwitchToLoop()
{
    if (!soundData || soundData->GetBufferCount() < 2)
        return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // One processed buffer means the intro has ended while the loop buffer plays; unqueuing it
    // leaves only the loop buffer for AL_LOOPING to repeat.
    if (processed == 1)
    {
        ALuint intro = 0;
        alSourceUnqueueBuffers(source, 1, &intro);
        alSourcei(source, AL_LOOPING, AL_TRUE);
    }
    else if (processed == 2)
    {
        // Both buffers played, so the source has stopped; the loop buffer (index 1) is queued
        // alone, looped and played again.
        ALuint both[2] = {};
        alSourceUnqueueBuffers(source, 2, both);
        alSourceQueueBuffers(source, 1, &soundData->GetBuffers()[1]);
        alSourcei(source, AL_LOOPING, AL_TRUE);
        Play();
    }
}

void SoundSource::QueueAllBuffers()
{
    // The buffers are queued with their current contents and nothing is refilled.
    if (soundData && soundData->GetBufferCount() > 0)
        alSourceQueueBuffers(source, static_cast<ALsizei>(soundData->GetBufferCount()), soundData->GetBuffers());
}

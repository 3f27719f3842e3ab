#pragma once
// One WAV or Ogg Vorbis file made ready for OpenAL: loaded whole for one upload, or
// served chunk by chunk to a streaming source.

#include "core/Core_String.h"
#include "sound/Sound_OggFileSpan.h"
#include "sound/Sound_OggPageWalk.h"
#include "sound/Sound_OggReadMeter.h"
#include "sound/Sound_VorbisSetup.h"

#include <AL/al.h>

// The stock callback tables in vorbisfile.h are unused statics in every includer.
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

class SoundSource;

// Result codes of the loading operations.
constexpr int kSoundOk = 0;
constexpr int kSoundCannotOpen = -1;       // name shorter than 3 characters, or the file cannot be opened
constexpr int kSoundBadFile = -2;          // unknown kind, malformed or unplayable contents
constexpr int kSoundNotOpen = -13;         // no WAV file and no Ogg stream is open
constexpr int kSoundDecoderNotReady = -16; // the vorbisfile function table is not set up

// Sample rates the engine plays, WAV and Ogg alike. OpenAL Soft mixes at most 192 kHz and plays a
// buffer at up to ten times its mixing rate; no sound card goes past 384 kHz. Below 1 kHz nothing
// audible is left. A rate outside would only size stream buffers from a made-up number.
constexpr std::uint32_t kLowestSampleRate = 1000;
constexpr std::uint32_t kHighestSampleRate = 384000;

// Description of the PCM data.
struct WaveInfo
{
    std::int32_t formatKind = 1; // 1 plain format block, 2 extensible format block
    std::uint16_t formatTag = 0; // 1 PCM, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0; // bytes per sample frame
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
    std::uint16_t validBitsPerSample = 0; // extensible only
    std::uint32_t channelMask = 0;        // extensible only
    std::uint8_t subFormat[16] = {};      // extensible only
    unsigned char* data = nullptr;        // whole PCM data of a whole load, or a stream's chunk buffer
    std::uint32_t dataSize = 0;           // bytes of PCM data
    double duration = 0.0;                // seconds
    std::FILE* file = nullptr;            // the open WAV file
    std::int64_t dataOffset = 0;          // file position of the first PCM byte (WAV)
};

class SoundData
{
public:
    static constexpr std::int32_t kWavFile = 0;
    static constexpr std::int32_t kOggFile = 1;

    SoundData();
    ~SoundData();
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;

    // 0 for ".wav", 1 for ".ogg" (any case), -2 for other endings, -1 for names under 3 characters.
    static int DetectFileKind(const Core::String& fileName);

    // Opens the file and describes it; WAV files are left at the data, Ogg streams at sample 0.
    int Open(const Core::String& fileName);
    // As Open for WAV files whose layout need not be playable by OpenAL (more channels, 24 or
    // 32 bits); Ogg files are refused. The converter reads its input this way.
    int OpenForConversion(const Core::String& fileName);
    // Open, read all PCM data into GetData(), close. An Ogg stream that decodes to far more than
    // its stated length is refused; a little more (a damaged last page) is kept.
    int LoadWhole(const Core::String& fileName);
    // The rest of LoadWhole for a file already open, from its first sample whatever was read.
    int LoadOpened();
    // Reads the next piece of at most the chunk size into the chunk buffer; 0 bytes at the end.
    int ReadChunk(std::int32_t& bytesRead);
    int Rewind();
    // WAV: byte position within the data, on a frame boundary; Ogg: PCM sample index.
    int Seek(std::int64_t position);
    int Close();
    int ChooseFormat();

    const Core::String& GetFileName() const { return fileName; }
    double GetDuration() const { return wave.duration; }

    std::int32_t GetFileKind() const { return fileKind; }
    const WaveInfo& GetWaveInfo() const { return wave; }
    ALenum GetFormat() const { return format; }
    bool IsOpen() const { return wave.file != nullptr || oggOpen; }

    const unsigned char* GetData() const { return wave.data; }
    std::uint32_t GetDataSize() const { return wave.dataSize; }
    // Frees the PCM data once it is uploaded.
    void FreeData();

    // Bytes of `seconds` of PCM, cut down to whole frames, at least one frame; 0 when nothing is open.
    std::uint32_t ComputeChunkSize(double seconds) const;
    // Replaces the data with a chunk buffer of `chunkSize` bytes for ReadChunk; false when the
    // size is out of range or the memory cannot be had.
    bool AllocateChunkBuffer(std::uint32_t chunkSize);
    std::uint32_t GetChunkSize() const { return chunkSize; }

    // Generates the OpenAL buffers this sound owns; false on an OpenAL error or when it has some.
    bool GenerateBuffers(std::uint32_t count);
    const ALuint* GetBuffers() const { return buffers.data(); }
    std::uint32_t GetBufferCount() const { return static_cast<std::uint32_t>(buffers.size()); }

    float GetLoopPoint() const { return loopPoint; }
    void SetLoopPoint(float value) { loopPoint = value; }

    // The one source a stream is attached to, or null: its buffers and read position belong to
    // that source alone. Kept by the sources under the engine's source lock.
    const SoundSource* GetStreamHolder() const { return streamHolder; }
    void SetStreamHolder(const SoundSource* source) { streamHolder = source; }

    // The process-wide vorbisfile function table: set up by the sound engine's constructor,
    // cleared by its destructor. Setting it up while ready does nothing.
    static void SetUpVorbisFunctions();
    static void ClearVorbisFunctions();
    static bool AreVorbisFunctionsReady();

private:
    int OpenFile(const Core::String& name, bool needPlayableFormat);
    std::string LoadWholeOgg();
    // `fault` names the layout when it is one the engine does not play.
    int OpenWav(const Core::String& name, bool needPlayableFormat, std::string& fault);
    // `fault` names the reason when the stream's headers are unsafe to decode with.
    int OpenOgg(const Core::String& name, std::string& fault);
    // The refusal for a layout `ChooseFormat` found no OpenAL format for.
    std::string DescribeUnplayableLayout() const;
    bool ReadFormatChunk(const unsigned char* block, std::uint32_t size);
    bool IsUsablePcmLayout() const;
    std::int32_t ReadOggPcm(unsigned char* buffer, std::int32_t length);
    int SeekOgg(std::int64_t position);
    void CloseOgg();
    void ClearDescription();
    void Reset();

    std::int32_t fileKind = kWavFile;
    WaveInfo wave;
    OggVorbis_File oggFile{};
    OggFileSpan oggSpan; // the stream's file while it is open
    bool oggOpen = false;
    int oggLink = -1; // the link whose layout was last checked
    // Frames decoded since sample 0, and the most any read may reach: the stated length and a
    // little over, so a stream whose packets hold far more than it states stops where it said.
    std::int64_t oggFramesRead = 0;
    std::int64_t oggFrameLimit = 0;
    Core::String fileName;
    ALenum format = 0;
    std::vector<ALuint> buffers;
    std::uint32_t chunkSize = 0;
    float loopPoint = 0.0f;
    const SoundSource* streamHolder = nullptr;
};

#include "sound/Sound_SoundData.h"

#include "sound/Sound_Bytes.h"
#include "sound/Sound_OggPageWalk.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_VorbisfileStreams.h"

#include "core/Core_Log.h"
#include "pal/PAL_File.h"

#include "core/Core_PoolAllocator.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>


namespace
{

constexpr std::uint16_t kFormatTagPcm = 1;
constexpr std::uint16_t kFormatTagExtensible = 0xFFFE;
constexpr std::uint32_t kLargestFormatChunk = 44;
constexpr std::uint32_t kSmallestPcmFormatChunk = 16;
constexpr std::uint32_t kSmallestExtensibleFormatChunk = 40;
// A whole Ogg load starts with room for its stated length up to this, and doubles as it fills:
// the room grows with what the file really decodes to, never with what it only states.
constexpr std::uint64_t kFirstWholeOggBytes = 1u << 22;
// What a damaged stream may decode past its stated length and still load: a last page that lost
// its end mark keeps its last packet untrimmed, at most half of Vorbis's longest block (8192).
// Those frames lie past the end and are dropped; a stream with more is refused.
constexpr std::int64_t kOggFramesPastStatedEnd = 8192;

// Sub-format of integer PCM in an extensible format block.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool EqualIgnoringCase(const unsigned char* bytes, const char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

struct VorbisFunctionTable
{
    int (*clear)(OggVorbis_File*);
    long (*read)(OggVorbis_File*, char*, int, int, int, int, int*);
    int (*pcmSeek)(OggVorbis_File*, ogg_int64_t);
    int (*rawSeek)(OggVorbis_File*, ogg_int64_t);
    ogg_int64_t (*pcmTotal)(OggVorbis_File*, int);
    double (*timeTotal)(OggVorbis_File*, int);
    vorbis_info* (*info)(OggVorbis_File*, int);
    int (*openCallbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks);
    ov_callbacks callbacks;
};

VorbisFunctionTable g_vorbis{};
std::atomic<bool> g_vorbisReady{false};

const VorbisFunctionTable* GetVorbis()
{
    return g_vorbisReady.load() ? &g_vorbis : nullptr;
}

std::int64_t GetFileSize(std::FILE* file)
{
    const std::int64_t here = PAL::TellFile(file);
    if (here < 0 || !PAL::SeekFile(file, 0, SEEK_END))
        return -1;
    const std::int64_t size = PAL::TellFile(file);
    if (!PAL::SeekFile(file, here, SEEK_SET))
        return -1;
    return size;
}

// Copies the setup header (the third header packet) of logical stream `serial` from the pages
// that lie in [begin, end) of the file, read as vorbisfile read them: false when libogg refuses
// its beginning page or its header packets have a gap. vorbisfile named the stream; whether its
// own rule would pick it again is not this reader's question.
bool ReadSetupPacket(std::FILE* file, std::int64_t begin, std::int64_t end, long serial,
                     std::vector<unsigned char>& setup)
{
    if (begin < 0 || end <= begin || !PAL::SeekFile(file, begin, SEEK_SET))
        return false;
    ogg_stream_state stream;
    if (!StartOggStream(stream, static_cast<int>(serial)))
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool begun = false;
    bool found = false;
    bool broken = false;
    int packets = 0;
    for (std::int64_t at = begin; at < end && !found && !broken;)
    {
        const long want = static_cast<long>(std::min<std::int64_t>(4096, end - at));
        char* space = ogg_sync_buffer(&sync, want);
        const std::size_t got = space ? std::fread(space, 1, static_cast<std::size_t>(want), file) : 0;
        if (got == 0)
            break;
        ogg_sync_wrote(&sync, static_cast<long>(got));
        at += static_cast<std::int64_t>(got);
        ogg_page page;
        for (int result; !found && !broken && (result = ogg_sync_pageout(&sync, &page)) != 0;)
        {
            // A negative answer only says bytes were skipped to the next page.
            if (result < 0 || ogg_page_serialno(&page) != static_cast<int>(serial))
                continue;
            if (!begun)
            {
                begun = true;
                broken = TakeBeginningPage(stream, page) == BeginningPage::Refused;
            }
            else if (ogg_stream_pagein(&stream, &page) != 0)
            {
                continue;
            }
            ogg_packet packet;
            for (int out; !found && !broken && (out = ogg_stream_packetout(&stream, &packet)) != 0;)
            {
                if (out < 0)
                {
                    broken = true; // a gap among the header packets
                    break;
                }
                if (++packets == 3)
                {
                    setup.assign(packet.packet, packet.packet + packet.bytes);
                    found = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return found;
}

// Reads the setup header of every link again, as vorbisfile found them while opening, and
// answers why one is unsafe to decode with, or nothing: the pages read before opening should have
// shown the same headers, but the decoder is built from what vorbisfile found. vorbisfile's
// offsets count from the start of the span; the file is left where it was.
std::string FindUnsafeOggLink(OggVorbis_File& ogg)
{
    if (!ogg.seekable || !ogg.offsets || !ogg.dataoffsets || !ogg.serialnos || ogg.links <= 0)
        return "the stream cannot be searched";
    const auto& span = *static_cast<const OggFileSpan*>(ogg.datasource);
    std::FILE* file = span.file;
    const std::int64_t here = OggSpanToFile(span, span.position);
    std::string fault;
    VorbisSetupBudget budget;
    for (int link = 0; link < ogg.links && fault.empty(); ++link)
    {
        std::vector<unsigned char> setup;
        if (!ReadSetupPacket(file, OggSpanToFile(span, ogg.offsets[link]), OggSpanToFile(span, ogg.dataoffsets[link]),
                             ogg.serialnos[link], setup))
            fault = "its Vorbis setup header cannot be found again";
        else
            fault = budget.Add(link, setup.data(), setup.size());
        if (!fault.empty() && ogg.links > 1 && fault.find(" (link ") == std::string::npos)
            fault += " (link " + std::to_string(link) + ")";
    }
    if (!PAL::SeekFile(file, here, SEEK_SET))
        return "it cannot be read again";
    return fault;
}

// Why vorbisfile refused to open a stream, as a person reads it.
std::string DescribeVorbisOpenError(int code)
{
    switch (code)
    {
    case OV_EREAD:
        return "its Ogg pages are damaged or cut short (the decoder cannot follow them)";
    case OV_ENOTVORBIS:
        return "it holds no whole Vorbis stream (not an Ogg Vorbis file, or its headers are damaged or cut short)";
    case OV_EVERSION:
        return "its Vorbis version is not one the decoder reads";
    case OV_EBADHEADER:
        return "its Vorbis headers are damaged or cut short";
    case OV_EFAULT:
        return "its stream is damaged (the decoder lost its place in it)";
    default:
        return "the Vorbis decoder refused it (code " + std::to_string(code) + ")";
    }
}

std::string DescribeRate(std::uint64_t rate)
{
    return "its sample rate of " + std::to_string(rate) + " Hz is outside the " +
           std::to_string(kLowestSampleRate) + " to " + std::to_string(kHighestSampleRate) +
           " Hz the engine plays";
}

bool IsPlayableRate(std::uint64_t rate)
{
    return rate >= kLowestSampleRate && rate <= kHighestSampleRate;
}

// A stated length in bytes, saturated: a made-up last granule position can state 2^62 frames,
// whose bytes would wrap to a small number.
std::uint64_t StatedBytes(std::int64_t frames, std::uint32_t blockAlign)
{
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / blockAlign;
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0));
    return count > most ? std::numeric_limits<std::uint64_t>::max() : count * blockAlign;
}

} // namespace

void SoundData::SetUpVorbisFunctions()
{
    if (g_vorbisReady.load())
        return;
    g_vorbis.clear = &ov_clear;
    g_vorbis.read = &ov_read;
    g_vorbis.pcmSeek = &ov_pcm_seek;
    g_vorbis.rawSeek = &ov_raw_seek;
    g_vorbis.pcmTotal = &ov_pcm_total;
    g_vorbis.timeTotal = &ov_time_total;
    g_vorbis.info = &ov_info;
    g_vorbis.openCallbacks = &ov_open_callbacks;
    g_vorbis.callbacks = GetOggSpanCallbacks();
    g_vorbisReady.store(true);
}

void SoundData::ClearVorbisFunctions()
{
    g_vorbisReady.store(false);
}

bool SoundData::AreVorbisFunctionsReady()
{
    return g_vorbisReady.load();
}

SoundData::SoundData() = default;

SoundData::~SoundData()
{
    if (!buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    Close();
    ClearDescription();
}

int SoundData::DetectFileKind(const Core::String& name)
{
    if (name.size() < 3)
        return kSoundCannotOpen;
    const auto* ending = reinterpret_cast<const unsigned char*>(name.data() + name.size() - 3);
    if (EqualIgnoringCase(ending, "WAV", 3))
        return kWavFile;
    if (EqualIgnoringCase(ending, "OGG", 3))
        return kOggFile;
    return kSoundBadFile;
}

int SoundData::Open(const Core::String& name)
{
    return OpenFile(name, true);
}

int SoundData::OpenForConversion(const Core::String& name)
{
    return OpenFile(name, false);
}

namespace
{
// One line on the error stream for a sound file that is refused; answers the code.
int ReportRefusal(const Core::String& name, int code, const char* kind, const std::string& detail = {})
{
    if (code == kSoundOk)
        return code;
    std::string reason;
    if (!detail.empty())
        reason = detail;
    else if (code == kSoundCannotOpen)
        reason = "cannot be opened";
    else if (code == kSoundDecoderNotReady)
        reason = "the Ogg Vorbis decoder is not set up";
    else if (!kind)
        reason = "neither a .wav nor an .ogg name";
    else
        reason = std::string("it is not a ") + kind + " file the engine reads (code " + std::to_string(code) + ")";
    Core::ReportRefusedFile("sound", name, reason);
    return code;
}
} // namespace

int SoundData::OpenFile(const Core::String& name, bool needPlayableFormat)
{
    Reset();
    const int kind = DetectFileKind(name);
    if (kind < 0)
        return ReportRefusal(name, kind, nullptr);
    fileKind = kind;
    const char* kindName = kind == kOggFile ? "Ogg Vorbis" : "WAV";
    std::string fault;
    int code = kSoundBadFile;
    try
    {
        if (kind == kOggFile)
            code = needPlayableFormat ? OpenOgg(name, fault) : kSoundBadFile;
        else
            code = OpenWav(name, needPlayableFormat, fault);
    }
    catch (const std::bad_alloc&)
    {
        Reset();
        fault = "there is not enough memory to open it";
        code = kSoundBadFile;
    }
    return ReportRefusal(name, code, kindName, fault);
}

std::string SoundData::DescribeUnplayableLayout() const
{
    if (fileKind == kOggFile)
        return "its " + std::to_string(wave.channels) +
               " channels are not a layout the engine plays (an Ogg Vorbis file has 1, 2, 4 or 6)";
    std::string layout = "its layout (" + std::to_string(wave.channels) +
                         (wave.channels == 1 ? " channel of " : " channels of ") +
                         std::to_string(wave.bitsPerSample) + " bits";
    if (wave.formatKind == 2)
        layout += ", channel mask " + std::to_string(wave.channelMask);
    return layout + ") is not one the engine plays";
}

int SoundData::OpenWav(const Core::String& name, bool needPlayableFormat, std::string& fault)
{
    wave.file = std::fopen(Core::ToNativePath(name).c_str(), "rb");
    if (!wave.file)
        return kSoundCannotOpen;

    unsigned char header[12];
    if (std::fread(header, 1, sizeof header, wave.file) != sizeof header ||
        !EqualIgnoringCase(header, "RIFF", 4) || !EqualIgnoringCase(header + 8, "WAVE", 4))
    {
        fault = "it is not a WAV file (it does not begin as RIFF WAVE)";
        ClearDescription();
        return kSoundBadFile;
    }
    const std::int64_t fileSize = GetFileSize(wave.file);
    if (fileSize < 0)
    {
        fault = "its size cannot be read";
        ClearDescription();
        return kSoundBadFile;
    }

    bool formatSeen = false;
    bool dataSeen = false;
    std::uint32_t declaredDataSize = 0;
    for (;;)
    {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, wave.file) != sizeof chunk)
            break;
        const std::uint32_t size = ReadLittle32(chunk + 4);
        const std::int64_t bodyStart = PAL::TellFile(wave.file);
        if (EqualIgnoringCase(chunk, "fmt ", 4))
        {
            // Larger blocks are not formats this reader knows; they do not count.
            if (size <= kLargestFormatChunk)
            {
                unsigned char block[kLargestFormatChunk] = {};
                if (std::fread(block, 1, size, wave.file) != size)
                {
                    fault = "its \"fmt \" chunk is cut short";
                    ClearDescription();
                    return kSoundBadFile;
                }
                if (ReadFormatChunk(block, size))
                    formatSeen = true;
            }
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            declaredDataSize = size;
            wave.dataOffset = bodyStart;
            dataSeen = true;
        }
        // Odd chunks carry one pad byte.
        const std::int64_t next = bodyStart + size + (size & 1u);
        if (next > fileSize || !PAL::SeekFile(wave.file, next, SEEK_SET))
            break;
    }

    if (!formatSeen || !dataSeen || !IsUsablePcmLayout() || !IsPlayableRate(wave.samplesPerSecond))
    {
        if (!formatSeen)
            fault = "it has no \"fmt \" chunk the engine reads";
        else if (!dataSeen)
            fault = "it has no \"data\" chunk";
        else if (!IsPlayableRate(wave.samplesPerSecond))
            fault = DescribeRate(wave.samplesPerSecond);
        else if (!IsUsablePcmLayout())
            fault = "its format (tag " + std::to_string(wave.formatTag) + ", " + std::to_string(wave.channels) +
                    " channels of " + std::to_string(wave.bitsPerSample) + " bits, " +
                    std::to_string(wave.blockAlign) + " bytes a frame) is not integer PCM the engine reads";
        ClearDescription();
        return kSoundBadFile;
    }

    // The header's figures are not trusted: the rate follows from rate and frame size, and the
    // data cannot run past the end of the file or end inside a frame.
    wave.averageBytesPerSecond = wave.samplesPerSecond * wave.blockAlign;
    const std::int64_t available = std::max<std::int64_t>(0, fileSize - wave.dataOffset);
    std::uint32_t dataSize = static_cast<std::uint32_t>(std::min<std::int64_t>(declaredDataSize, available));
    dataSize -= dataSize % wave.blockAlign;
    wave.dataSize = dataSize;
    wave.duration = static_cast<double>(wave.dataSize) / wave.averageBytesPerSecond;

    if (!PAL::SeekFile(wave.file, wave.dataOffset, SEEK_SET))
    {
        fault = "its data cannot be reached";
        ClearDescription();
        return kSoundBadFile;
    }
    if (needPlayableFormat)
    {
        const int code = ChooseFormat();
        if (code != kSoundOk)
        {
            fault = DescribeUnplayableLayout();
            ClearDescription();
            return code;
        }
    }
    fileName = name;
    return kSoundOk;
}

// Takes a "fmt " block of at most 44 bytes; answers whether it counts as the format.
bool SoundData::ReadFormatChunk(const unsigned char* block, std::uint32_t size)
{
    const std::uint16_t tag = ReadLittle16(block);
    if (tag == kFormatTagPcm && size < kSmallestPcmFormatChunk)
        return false;
    if (tag == kFormatTagExtensible && size < kSmallestExtensibleFormatChunk)
        return false;

    const std::int32_t kind = tag == kFormatTagExtensible ? 2 : 1;
    unsigned char* keepData = wave.data;
    std::FILE* keepFile = wave.file;
    const std::int64_t keepOffset = wave.dataOffset;
    wave = WaveInfo();
    wave.data = keepData;
    wave.file = keepFile;
    wave.dataOffset = keepOffset;

    // Any other tag leaves the description empty, so the format is refused later.
    wave.formatTag = tag;
    if (tag != kFormatTagPcm && tag != kFormatTagExtensible)
        return true;
    wave.formatKind = kind;
    wave.channels = ReadLittle16(block + 2);
    wave.samplesPerSecond = ReadLittle32(block + 4);
    wave.averageBytesPerSecond = ReadLittle32(block + 8);
    wave.blockAlign = ReadLittle16(block + 12);
    wave.bitsPerSample = ReadLittle16(block + 14);
    wave.extraSize = size >= 18 ? ReadLittle16(block + 16) : 0;
    if (tag == kFormatTagExtensible)
    {
        wave.validBitsPerSample = ReadLittle16(block + 18);
        wave.channelMask = ReadLittle32(block + 20);
        std::memcpy(wave.subFormat, block + 24, sizeof wave.subFormat);
    }
    return true;
}

// Integer PCM whose frames are whole samples of one of the depths the engine reads.
bool SoundData::IsUsablePcmLayout() const
{
    if (wave.formatTag != kFormatTagPcm && wave.formatTag != kFormatTagExtensible)
        return false;
    if (wave.channels == 0 || wave.samplesPerSecond == 0)
        return false;
    const std::uint16_t bits = wave.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (wave.blockAlign != static_cast<std::uint32_t>(wave.channels) * (bits / 8))
        return false;
    if (static_cast<std::uint64_t>(wave.samplesPerSecond) * wave.blockAlign >
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    if (wave.formatTag == kFormatTagExtensible)
    {
        if (std::memcmp(wave.subFormat, kPcmSubFormat, sizeof kPcmSubFormat) != 0)
            return false;
        if (wave.validBitsPerSample > bits)
            return false;
    }
    return true;
}

int SoundData::OpenOgg(const Core::String& name, std::string& fault)
{
    const VorbisFunctionTable* vorbis = GetVorbis();
    if (!vorbis)
        return kSoundDecoderNotReady;
    std::FILE* file = std::fopen(Core::ToNativePath(name).c_str(), "rb");
    if (!file)
        return kSoundCannotOpen;
    // vorbisfile unpacks every link's setup header while it opens: they are read first. It is
    // shown the pages alone: it looks for the first within 64 KB, and searches back through junk
    // after the last 64 KB at a time, each step reading on to the end.
    OggFileLayout layout;
    fault = FindUnsafeOggVorbisHeaders(file, &layout);
    if (fault.empty() && !MakeOggFileSpan(file, layout, oggSpan))
        fault = "it cannot be read again";
    if (!fault.empty())
    {
        std::fclose(file);
        oggSpan = OggFileSpan();
        return kSoundBadFile;
    }
    ArmOggReadMeter(oggSpan);
    const int refused = vorbis->openCallbacks(&oggSpan, &oggFile, nullptr, 0, vorbis->callbacks);
    if (refused != 0 || oggSpan.overBudget)
    {
        fault = oggSpan.overBudget ? DescribeOggReadBudget(oggSpan, "while opening it")
                                   : DescribeVorbisOpenError(refused);
        if (refused == 0)
            vorbis->clear(&oggFile); // closes the file
        else
            std::fclose(file);
        oggSpan = OggFileSpan();
        return kSoundBadFile;
    }
    DisarmOggReadMeter(oggSpan);
    // From here the stream owns the file.
    oggOpen = true;
    oggLink = -1;
    // Before libvorbis decodes a single packet (the seek below already does).
    fault = FindUnsafeOggLink(oggFile);
    if (!fault.empty())
    {
        CloseOgg();
        return kSoundBadFile;
    }

    const vorbis_info* info = vorbis->info(&oggFile, -1);
    const ogg_int64_t frames = vorbis->pcmTotal(&oggFile, -1);
    if (!info || info->channels <= 0 || info->channels > 255 || frames < 0)
        fault = "its stream states no usable layout or length";
    else if (info->rate <= 0 || !IsPlayableRate(static_cast<std::uint64_t>(info->rate)))
        fault = DescribeRate(static_cast<std::uint64_t>(std::max<long>(info->rate, 0)));
    if (!fault.empty())
    {
        CloseOgg();
        ClearDescription();
        return kSoundBadFile;
    }
    wave.formatKind = 1;
    wave.formatTag = kFormatTagPcm;
    wave.channels = static_cast<std::uint16_t>(info->channels);
    wave.samplesPerSecond = static_cast<std::uint32_t>(info->rate);
    wave.bitsPerSample = 16;
    wave.blockAlign = static_cast<std::uint16_t>(wave.channels * 2);
    wave.averageBytesPerSecond = wave.blockAlign * wave.samplesPerSecond;
    wave.duration = vorbis->timeTotal(&oggFile, -1);
    // Saturate: a stream too long for the size field is still far above any whole-load threshold.
    const std::uint64_t bytes = StatedBytes(frames, wave.blockAlign);
    wave.dataSize =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
    wave.dataOffset = 0;
    oggFrameLimit = frames;
    oggFramesRead = 0;
    if (SeekOgg(0) != kSoundOk)
    {
        fault = oggSpan.overBudget ? DescribeOggReadBudget(oggSpan, "while finding its start")
                : frames == 0      ? "it holds no sound (its audio pages are missing or cut short)"
                                   : "its start cannot be found again (its pages are damaged)";
        CloseOgg();
        ClearDescription();
        return kSoundBadFile;
    }

    const int code = ChooseFormat();
    if (code != kSoundOk)
    {
        fault = DescribeUnplayableLayout();
        CloseOgg();
        ClearDescription();
        return code;
    }
    fileName = name;
    return kSoundOk;
}

// Decodes 16-bit signed little-endian PCM into `buffer`; six-channel frames come out in OpenAL order.
std::int32_t SoundData::ReadOggPcm(unsigned char* buffer, std::int32_t length)
{
    const VorbisFunctionTable* vorbis = GetVorbis();
    if (!vorbis || !oggOpen || wave.blockAlign == 0)
        return 0;
    // Never past the stated length: the file said how long it is.
    const std::int64_t framesLeft = std::max<std::int64_t>(oggFrameLimit - oggFramesRead, 0);
    if (framesLeft < length / wave.blockAlign)
        length = static_cast<std::int32_t>(framesLeft * wave.blockAlign);
    std::int32_t total = 0;
    while (total < length)
    {
        int link = 0;
        const long count =
            vorbis->read(&oggFile, reinterpret_cast<char*>(buffer + total), length - total, 0, 2, 1, &link);
        if (count == OV_HOLE)
            continue; // a gap in the pages; decoding goes on after it
        if (count <= 0)
            break;
        if (link != oggLink)
        {
            // A chained stream may change its layout; such links are not part of this sound.
            const vorbis_info* info = vorbis->info(&oggFile, -1);
            if (!info || info->channels != wave.channels ||
                static_cast<std::uint32_t>(info->rate) != wave.samplesPerSecond)
                break;
            oggLink = link;
        }
        total += static_cast<std::int32_t>(count);
    }
    oggFramesRead += total / wave.blockAlign;

    if (wave.channels == 6)
    {
        // Vorbis: FL, C, FR, RL, RR, LFE. OpenAL: FL, FR, C, LFE, RL, RR.
        auto* samples = reinterpret_cast<std::int16_t*>(buffer);
        const std::int32_t frames = total / 12;
        for (std::int32_t i = 0; i < frames; ++i)
        {
            std::int16_t* frame = samples + i * 6;
            std::swap(frame[1], frame[2]);
            std::swap(frame[3], frame[5]);
            std::swap(frame[4], frame[5]);
        }
    }
    return total;
}

int SoundData::LoadWhole(const Core::String& name)
{
    const int code = Open(name);
    if (code != kSoundOk)
        return code;
    return LoadOpened();
}

int SoundData::LoadOpened()
{
    if (!IsOpen())
        return kSoundNotOpen;
    std::string fault;
    try
    {
        FreeData(); // a stream's chunk buffer
        if (fileKind == kOggFile)
        {
            if (oggFramesRead != 0 && SeekOgg(0) != kSoundOk)
                fault = oggSpan.overBudget ? DescribeOggReadBudget(oggSpan, "while finding its start")
                                           : "its start cannot be found again (its pages are damaged)";
            else
                fault = LoadWholeOgg();
        }
        else if (wave.dataSize > 0)
        {
            wave.data = static_cast<unsigned char*>(Core::HeapAllocate(wave.dataSize));
            if (Seek(0) != kSoundOk || std::fread(wave.data, 1, wave.dataSize, wave.file) != wave.dataSize)
                fault = "its data cannot be read whole";
        }
    }
    catch (const std::bad_alloc&)
    {
        fault = "there is not enough memory to load it whole (it states " + std::to_string(wave.dataSize) +
                " bytes of sound)";
    }
    if (!fault.empty())
    {
        const Core::String name = fileName;
        Reset();
        return ReportRefusal(name, kSoundBadFile, fileKind == kOggFile ? "Ogg Vorbis" : "WAV", fault);
    }
    Close();
    return kSoundOk;
}

// Decodes the open stream up to its stated length into one block; answers why it is refused, or
// nothing. The block grows with what is decoded, so a stream that states much and holds little
// costs little, and no second copy is made at the end.
std::string SoundData::LoadWholeOgg()
{
    const std::uint64_t statedBytes = StatedBytes(oggFrameLimit, wave.blockAlign);
    // One OpenAL buffer takes at most this; a whole sound is one buffer or two.
    if (statedBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return "it states " + std::to_string(oggFrameLimit) + " frames, more than a sound loaded whole holds";
    std::uint64_t capacity = std::min(statedBytes, kFirstWholeOggBytes);
    capacity -= capacity % wave.blockAlign;
    std::uint64_t total = 0;
    bool ended = false;
    while (capacity > 0)
    {
        wave.data = static_cast<unsigned char*>(Core::HeapReallocate(wave.data, static_cast<std::size_t>(capacity)));
        while (!ended && total < capacity)
        {
            std::uint64_t want = std::min<std::uint64_t>(capacity - total, 1u << 30);
            want -= want % wave.blockAlign;
            const std::int32_t count = ReadOggPcm(wave.data + total, static_cast<std::int32_t>(want));
            total += static_cast<std::uint64_t>(std::max<std::int32_t>(count, 0));
            ended = static_cast<std::uint64_t>(std::max<std::int32_t>(count, 0)) < want;
        }
        if (ended || capacity == statedBytes)
            break;
        capacity = std::min(capacity * 2, statedBytes);
        capacity -= capacity % wave.blockAlign;
    }
    wave.dataSize = static_cast<std::uint32_t>(total);

    // Past its stated end a stream only runs on when damaged or made up: a little is dropped, more
    // is refused. The look ahead decodes at most that little.
    if (total == statedBytes)
    {
        const VorbisFunctionTable* vorbis = GetVorbis();
        char scratch[4096];
        std::int64_t past = 0;
        while (vorbis && past <= kOggFramesPastStatedEnd)
        {
            int link = 0;
            const long count = vorbis->read(&oggFile, scratch, sizeof scratch, 0, 2, 1, &link);
            if (count == OV_HOLE)
                continue;
            if (count <= 0)
                break;
            const vorbis_info* info = vorbis->info(&oggFile, -1);
            if (link != oggLink && (!info || info->channels != wave.channels ||
                                    static_cast<std::uint32_t>(info->rate) != wave.samplesPerSecond))
                break; // a link of another layout is not part of this sound
            past += count / wave.blockAlign;
        }
        if (past > kOggFramesPastStatedEnd)
            return "its packets decode to far more than the " + std::to_string(oggFrameLimit) +
                   " frames it states (damaged or made up)";
    }

    if (total == 0)
    {
        FreeData();
    }
    else if (total < capacity)
    {
        // Hand back what a short stream left unused; the bytes stay where they are.
        wave.data = static_cast<unsigned char*>(Core::HeapReallocate(wave.data, static_cast<std::size_t>(total)));
    }
    return {};
}

int SoundData::ReadChunk(std::int32_t& bytesRead)
{
    if (!IsOpen())
        return kSoundNotOpen;
    bytesRead = 0;
    if (!wave.data || chunkSize == 0)
        return kSoundOk;
    if (fileKind == kOggFile)
    {
        bytesRead = ReadOggPcm(wave.data, static_cast<std::int32_t>(chunkSize));
        return kSoundOk;
    }
    const std::int64_t position = PAL::TellFile(wave.file);
    const std::int64_t end = wave.dataOffset + wave.dataSize;
    if (position < wave.dataOffset || position >= end)
        return kSoundOk;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(chunkSize, end - position));
    bytesRead = static_cast<std::int32_t>(std::fread(wave.data, 1, wanted, wave.file));
    return kSoundOk;
}

int SoundData::Rewind()
{
    return Seek(0);
}

int SoundData::Seek(std::int64_t position)
{
    if (!IsOpen())
        return kSoundNotOpen;
    if (fileKind == kOggFile)
    {
        const int code = SeekOgg(position);
        if (code == kSoundBadFile && oggSpan.overBudget)
            Core::ReportRefusedFile("sound", fileName, DescribeOggReadBudget(oggSpan, "while seeking in it") +
                                                           "; the stream stops");
        return code;
    }
    // Only frame boundaries inside the data: anything else would shift every later sample.
    if (position < 0 || position > wave.dataSize || position % wave.blockAlign != 0)
        return kSoundBadFile;
    std::clearerr(wave.file);
    return PAL::SeekFile(wave.file, wave.dataOffset + position, SEEK_SET) ? kSoundOk
                                                                                            : kSoundBadFile;
}

// vorbisfile's seek, metered; after one that failed nothing more is read until one succeeds (the
// decoder would go on from wherever the search stopped).
int SoundData::SeekOgg(std::int64_t position)
{
    const VorbisFunctionTable* vorbis = GetVorbis();
    if (!vorbis)
        return kSoundDecoderNotReady;
    ArmOggReadMeter(oggSpan);
    // After a seek that failed vorbisfile no longer holds a stream, and refuses every seek within
    // the link it was in; a raw seek to the first page takes it up again.
    const bool ready = oggFile.ready_state >= STREAMSET || vorbis->rawSeek(&oggFile, 0) == 0;
    const bool sought = ready && vorbis->pcmSeek(&oggFile, position) == 0 && !oggSpan.overBudget;
    DisarmOggReadMeter(oggSpan);
    oggFramesRead = sought ? position : oggFrameLimit;
    return sought ? kSoundOk : kSoundBadFile;
}

int SoundData::Close()
{
    if (wave.file)
    {
        std::fclose(wave.file);
        wave.file = nullptr;
    }
    CloseOgg();
    return kSoundOk;
}

int SoundData::ChooseFormat()
{
    if (!IsOpen())
        return kSoundNotOpen;
    const std::uint16_t channels = wave.channels;
    const std::uint16_t bits = wave.bitsPerSample;
    const std::uint32_t mask = wave.channelMask;
    const char* name = nullptr;
    if (fileKind == kOggFile)
    {
        switch (channels)
        {
        case 1:
            name = "AL_FORMAT_MONO16";
            break;
        case 2:
            name = "AL_FORMAT_STEREO16";
            break;
        case 4:
            name = "AL_FORMAT_QUAD16";
            break;
        case 6:
            name = "AL_FORMAT_51CHN16";
            break;
        default:
            break;
        }
    }
    else if (wave.formatKind == 1)
    {
        // Only 8 and 16 bits are playable; deeper samples are not narrowed here.
        if (channels == 1 && bits == 8)
            name = "AL_FORMAT_MONO8";
        else if (channels == 1 && bits == 16)
            name = "AL_FORMAT_MONO16";
        else if (channels == 2 && bits == 8)
            name = "AL_FORMAT_STEREO8";
        else if (channels == 2 && bits == 16)
            name = "AL_FORMAT_STEREO16";
        else if (channels == 4 && bits == 16)
            name = "AL_FORMAT_QUAD16";
    }
    else if (wave.formatKind == 2)
    {
        if (channels == 1 && mask == 4 && bits == 8)
            name = "AL_FORMAT_MONO8";
        else if (channels == 1 && mask == 4 && bits == 16)
            name = "AL_FORMAT_MONO16";
        else if (channels == 2 && mask == 3 && bits == 8)
            name = "AL_FORMAT_STEREO8";
        else if (channels == 2 && mask == 3 && bits == 16)
            name = "AL_FORMAT_STEREO16";
        else if (channels == 2 && mask == 48 && bits == 16)
            name = "AL_FORMAT_REAR16";
        else if (channels == 4 && mask == 51 && bits == 16)
            name = "AL_FORMAT_QUAD16";
        else if (channels == 6 && mask == 63 && bits == 16)
            name = "AL_FORMAT_51CHN16";
        else if (channels == 7 && mask == 319 && bits == 16)
            name = "AL_FORMAT_61CHN16";
        else if (channels == 8 && mask == 1599 && bits == 16)
            name = "AL_FORMAT_71CHN16";
    }
    if (!name)
        return kSoundBadFile;
    const ALenum value = alGetEnumValue(name);
    if (value == 0 || value == -1) // this OpenAL does not know the format
        return kSoundBadFile;
    format = value;
    return kSoundOk;
}

void SoundData::FreeData()
{
    if (wave.data)
    {
        Core::HeapFree(wave.data);
        wave.data = nullptr;
    }
    chunkSize = 0;
}

std::uint32_t SoundData::ComputeChunkSize(double seconds) const
{
    if (!IsOpen() || wave.blockAlign == 0)
        return 0;
    const double bytes = std::clamp(seconds * wave.averageBytesPerSecond, 0.0,
                                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    std::uint32_t size = static_cast<std::uint32_t>(bytes);
    size -= size % wave.blockAlign;
    // An empty chunk would never move the stream on.
    return std::max<std::uint32_t>(size, wave.blockAlign);
}

bool SoundData::AllocateChunkBuffer(std::uint32_t size)
{
    if (size == 0 || size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    FreeData();
    try
    {
        wave.data = static_cast<unsigned char*>(Core::HeapAllocate(size));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    chunkSize = size;
    return true;
}

bool SoundData::GenerateBuffers(std::uint32_t count)
{
    if (!buffers.empty() || count == 0 || count > 1024)
        return false;
    std::vector<ALuint> names(count, 0);
    alGetError();
    alGenBuffers(static_cast<ALsizei>(count), names.data());
    if (alGetError() != AL_NO_ERROR)
        return false;
    buffers = std::move(names);
    return true;
}

void SoundData::CloseOgg()
{
    if (!oggOpen)
        return;
    // Closing must not depend on the table: the stream owns an open file.
    const VorbisFunctionTable* vorbis = GetVorbis();
    if (vorbis)
        vorbis->clear(&oggFile);
    else
        ov_clear(&oggFile);
    oggOpen = false;
    oggLink = -1;
    oggFramesRead = 0;
    oggFrameLimit = 0;
}

void SoundData::ClearDescription()
{
    FreeData();
    if (wave.file)
        std::fclose(wave.file);
    wave = WaveInfo();
}

void SoundData::Reset()
{
    CloseOgg();
    ClearDescription();
    fileName.clear();
    format = 0;
}

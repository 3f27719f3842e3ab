/*
 * Converts a WAV file to an Ogg Vorbis file with libvorbis's VBR encoder. ConvertWavToOgg turns a
 * preset into a quality and hands off to EncodeWavFileToOgg, which opens the input through
 * SoundData and writes the three header packets on pages of their own. It then repeatedly fills
 * the encoder's buffers through ConvertPcmToFloat, which reorders channels by FindChannelMap and
 * scales each sample with SampleToFloat. Each pass drains blocks into packets and packets into
 * pages written to the file. The only state shared between calls is the serial-number counter.
 */
#include "sound/Sound_WavToOggConverter.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{

// Atomic, so conversions running at once each take a distinct stream serial from fetch_add.
std::atomic<std::int32_t> g_nextSerialNumber{3333};

const char* const kCommentTag = "R.T.Q";
const char* const kCommentValue = "SuperBeck";

// Encoder channel k takes file channel map[k]: Vorbis puts the centre second and the LFE last.
struct ChannelMapping
{
    std::uint32_t mask;
    std::uint16_t channels;
    int map[6];
};

constexpr ChannelMapping kChannelMappings[] = {
    {7, 3, {0, 2, 1}},
    {55, 5, {0, 2, 1, 3, 4}},
    {63, 6, {0, 2, 1, 4, 5, 3}},
};

// Only WAVs whose formatKind is 2 and whose channel mask and count both match a row get reordered;
// any other input keeps file order.
const int* FindChannelMap(const WaveInfo& wave)
{
    if (wave.formatKind != 2)
        return nullptr;
    for (const ChannelMapping& mapping : kChannelMappings)
        if (mapping.mask == wave.channelMask && mapping.channels == wave.channels)
            return mapping.map;
    return nullptr;
}

// Maps each width to about [-1, 1). Examples: 8-bit byte 0 gives -1.0 and 255 gives 127/128;
// 16-bit bytes 0x00,0x80 read as -32768, giving -1.0; unsupported widths give silence.
float SampleToFloat(const std::uint8_t* sample, std::uint16_t bits)
{
    switch (bits)
    {
    case 8:
        return (static_cast<int>(sample[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(sample[0] | (sample[1] << 8))) / 32768.0f;
    case 24:
    {
        // Sign-extends by hand: bytes FF FF FF make 0xFFFFFF, which has bit 23 set, becomes -1 and
        // gives -1/8388608.
        std::int32_t value = sample[0] | (sample[1] << 8) | (sample[2] << 16);
        if (value & 0x800000)
            value -= 0x1000000;
        return static_cast<float>(value / 8388608.0);
    }
    case 32:
    {
        const std::uint32_t bitsValue =
            static_cast<std::uint32_t>(sample[0]) | (static_cast<std::uint32_t>(sample[1]) << 8) |
            (static_cast<std::uint32_t>(sample[2]) << 16) | (static_cast<std::uint32_t>(sample[3]) << 24);
        return static_cast<float>(static_cast<std::int32_t>(bitsValue) / 2147483648.0);
    }
    default:
        return 0.0f;
    }
}

// True only when every header and body byte reached the stream, so a short write stops the encode.
bool WritePageWhole(const ogg_page& page, std::FILE* output)
{
    return WriteOggPage(page, output) == static_cast<std::size_t>(page.header_len + page.body_len);
}

} // namespace

// Presets 0 to 4 rise in quality; any other preset gets the same quality as preset 2.
float GetWavToOggQuality(std::uint32_t preset)
{
    switch (preset)
    {
    case 0:
        return -0.1f;
    case 1:
        return 0.1f;
    case 2:
        return 0.4f;
    case 3:
        return 0.7f;
    case 4:
        return 1.0f;
    default:
        return 0.4f;
    }
}

bool ConvertWavToOgg(const Core::String& inputFileName, const Core::String& outputFileName,
                     std::uint32_t preset)
{
    return EncodeWavFileToOgg(inputFileName, outputFileName, GetWavToOggQuality(preset));
}

std::size_t WriteOggPage(const ogg_page& page, std::FILE* output)
{
    std::size_t written = std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), output);
    written += std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), output);
    return written;
}

// Returns the frames converted, 0 when the data chunk is used up or the format fields disagree.
// Example: dataSize 1000 and blockAlign 4 make 250 frames; with 200 already read and 100 wanted,
// only 50 are read.
std::uint32_t ConvertPcmToFloat(const WaveInfo& wave, float** channelBuffers, std::uint32_t framesWanted,
                                std::uint32_t framesAlreadyRead)
{
    const std::uint32_t bytesPerFrame = wave.blockAlign;
    const std::uint32_t bytesPerSample = wave.bitsPerSample / 8u;
    if (!wave.file || bytesPerFrame == 0 || bytesPerSample == 0 ||
        bytesPerFrame != static_cast<std::uint32_t>(wave.channels) * bytesPerSample)
        return 0;
    const std::uint32_t totalFrames = wave.dataSize / bytesPerFrame;
    if (framesAlreadyRead >= totalFrames)
        return 0;
    // Never read past the data chunk: other chunks may follow it.
    const std::uint32_t frames = std::min(framesWanted, totalFrames - framesAlreadyRead);

    std::vector<std::uint8_t> raw(static_cast<std::size_t>(frames) * bytesPerFrame);
    const std::size_t bytesRead = std::fread(raw.data(), 1, raw.size(), wave.file);
    // A short fread drops any partial trailing frame.
    const std::uint32_t framesRead = static_cast<std::uint32_t>(bytesRead / bytesPerFrame);

    const int* map = FindChannelMap(wave);
    for (std::uint32_t k = 0; k < wave.channels; ++k)
    {
        const std::uint32_t fileChannel = map ? static_cast<std::uint32_t>(map[k]) : k;
        float* out = channelBuffers[k];
        // Encoder channel k reads its sample from file channel fileChannel, stepping a whole frame
        // at a time.
        const std::uint8_t* sample = raw.data() + fileChannel * bytesPerSample;
        for (std::uint32_t i = 0; i < framesRead; ++i, sample += bytesPerFrame)
            out[i] = SampleToFloat(sample, wave.bitsPerSample);
    }
    return framesRead;
}

bool EncodeWavFileToOgg(const Core::String& inputFileName, const Core::String& outputFileName, float quality)
{
    SoundData input;
    if (input.OpenForConversion(inputFileName) != kSoundOk)
        return false;
    const WaveInfo& wave = input.GetWaveInfo();
    // A Vorbis stream holds at most 255 channels.
    if (wave.channels > 255)
        return false;

    std::FILE* output = std::fopen(Core::ToNativePath(outputFileName).c_str(), "wb");
    if (!output)
        return false;

    vorbis_info info;
    vorbis_info_init(&info);
    // Fails for rates or channel counts libvorbis's VBR setup refuses.
    if (vorbis_encode_init_vbr(&info, wave.channels, static_cast<long>(wave.samplesPerSecond), quality) != 0)
    {
        vorbis_info_clear(&info);
        std::fclose(output);
        return false;
    }

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, g_nextSerialNumber.fetch_add(1));
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, kCommentTag, kCommentValue);

    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);

    bool ok = true;
    ogg_page page;
    // Flushing forces the headers onto pages of their own before any audio page, as Ogg Vorbis
    // requires.
    while (ok && ogg_stream_flush(&stream, &page) != 0)
        ok = WritePageWhole(page, output);

    // One second of frames, plus one, but at most a megabyte of input a read: both the read's
    // buffer and the encoder's are sized from the file's rate and frame size.
    const std::uint32_t framesPerRead =
        std::min(wave.averageBytesPerSecond / (wave.bitsPerSample / 8u * wave.channels) + 1,
                 std::max<std::uint32_t>(1, (1u << 20) / wave.blockAlign));
    std::uint32_t position = 0;
    bool end = false;
    while (ok && !end)
    {
        // Example for framesPerRead: 44.1 kHz 16-bit stereo gives 176400 / 4 + 1 = 44101 frames,
        // below the megabyte cap of 262144.
        float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(framesPerRead));
        const std::uint32_t frames = ConvertPcmToFloat(wave, buffers, framesPerRead, position);
        position += frames;
        // Zero frames tell the encoder that the input has ended.
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
        // Each analysed block may yield several packets, and each packet may complete several
        // pages; every stage is drained before the next read.
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ok && !end && ogg_stream_pageout(&stream, &page) != 0)
                {
                    ok = WritePageWhole(page, output);
                    // Once the end-of-stream page is written, nothing more is asked of the stream.
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
        if (ok && !end && frames == 0)
        {
            // Everything is drained; put out what the stream still holds rather than ask again.
            while (ok && ogg_stream_flush(&stream, &page) != 0)
                ok = WritePageWhole(page, output);
            end = true;
        }
    }

    // A read that stopped early is not a whole encoding.
    if (ok && position != wave.dataSize / wave.blockAlign)
        ok = false;

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Buffered page bytes are only known to be written once fclose succeeds.
    if (std::fclose(output) != 0)
        ok = false;
    return ok;
}

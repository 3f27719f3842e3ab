/*
 * Builds a RIFF WAVE file in memory. Each Add call appends a four-character id, a little-endian
 * 32-bit size and the body to one byte vector, and chunks stay in the order they were added.
 * GetBytes puts the 12-byte RIFF header in front, and its size counts "WAVE" plus every chunk and
 * pad byte. WriteToFile writes that image with a single fwrite. WriteFile is the one-shot path: a
 * format chunk, then a data chunk.
 */
#include "sound/Sound_WavWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Low byte first, so 0xFFFE is written as FE FF.
void Append16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Four bytes, least significant first; 44100 (0x0000AC44) becomes 44 AC 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

void WavWriter::AddFormatChunk(const WavFormat& format)
{
    // Bytes per frame: 2 channels at 16 bits give 4. The integer division rounds bit depths down,
    // so 12 bits counts as 1 byte per sample.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * (format.bitsPerSample / 8));
    std::vector<std::uint8_t> block;
    Append16(block, format.extensible ? 0xFFFE : 1);
    Append16(block, format.channels);
    Append32(block, format.samplesPerSecond);
    // Average byte rate is the rate times the frame size, e.g. 44100 × 4 = 176400.
    Append32(block, format.samplesPerSecond * blockAlign);
    Append16(block, blockAlign);
    Append16(block, format.bitsPerSample);
    if (format.extensible)
    {
        // Counts the bytes that follow: 2 + 4 + 16 = 22. With the 16 bytes already written, the
        // block is 40 bytes.
        Append16(block, 22);
        // The valid bits are written equal to the container bits.
        Append16(block, format.bitsPerSample);
        Append32(block, format.channelMask);
        // The fixed 16 bytes that close the extensible block.
        block.insert(block.end(), std::begin(kPcmSubFormat), std::end(kPcmSubFormat));
    }
    AddChunk("fmt ", block.data(), static_cast<std::uint32_t>(block.size()));
}

void WavWriter::AddChunk(const char id[4], const void* body, std::uint32_t size)
{
    // Copies exactly four characters with no terminator, so an id must be four characters long.
    chunks.insert(chunks.end(), id, id + 4);
    Append32(chunks, size);
    const auto* bytes = static_cast<const std::uint8_t*>(body);
    // A zero size inserts nothing, so an empty chunk may pass a null body.
    if (size > 0)
        chunks.insert(chunks.end(), bytes, bytes + size);
    // The size field keeps the unpadded length, while the vector gets one zero pad byte. A 3-byte
    // body therefore takes 8 + 3 + 1 = 12 bytes.
    if (size & 1u)
        chunks.push_back(0);
}

std::vector<std::uint8_t> WavWriter::GetBytes() const
{
    // Written in place: gcc 12 misjudges byte ranges inserted into a reserved vector and warns
    // of an overflow that cannot happen.
    std::vector<std::uint8_t> file(12 + chunks.size());
    std::memcpy(file.data(), "RIFF", 4);
    // The RIFF size excludes "RIFF" and the size field itself, so the whole file is riffSize + 8
    // bytes.
    const auto riffSize = static_cast<std::uint32_t>(4 + chunks.size());
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    std::memcpy(file.data() + 8, "WAVE", 4);
    std::copy(chunks.begin(), chunks.end(), file.begin() + 12);
    return file;
}

bool WavWriter::WriteToFile(const char* path) const
{
    const std::vector<std::uint8_t> bytes = GetBytes();
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write, and its result is checked as well, because buffered
    // data can still fail to reach the file at close.
    return std::fclose(file) == 0 && written;
}

bool WavWriter::WriteFile(const char* path, const WavFormat& format, const void* samples, std::uint32_t size)
{
    WavWriter writer;
    writer.AddFormatChunk(format);
    writer.AddDataChunk(samples, size);
    return writer.WriteToFile(path);
}

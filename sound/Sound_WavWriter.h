#pragma once
// Writes RIFF WAVE files: a format block, the PCM data and any other chunks, in the order added.

#include <cstddef>
#include <cstdint>
#include <vector>

struct WavFormat
{
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 44100;
    std::uint16_t bitsPerSample = 16;
    bool extensible = false;       // the extensible format block (tag 0xFFFE, integer PCM)
    std::uint32_t channelMask = 0; // extensible only
};

class WavWriter
{
public:
    // A 16-byte PCM block, or a 40-byte extensible one.
    void AddFormatChunk(const WavFormat& format);
    // Any chunk; an odd-sized body gets its pad byte.
    void AddChunk(const char id[4], const void* body, std::uint32_t size);
    void AddDataChunk(const void* samples, std::uint32_t size) { AddChunk("data", samples, size); }

    // The whole file: "RIFF", its size, "WAVE", then the chunks.
    std::vector<std::uint8_t> GetBytes() const;
    bool WriteToFile(const char* path) const;

    // One format chunk and one data chunk.
    static bool WriteFile(const char* path, const WavFormat& format, const void* samples, std::uint32_t size);

private:
    std::vector<std::uint8_t> chunks;
};

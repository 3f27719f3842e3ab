#include "sound/tests/Sound_TestHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace SoundTest
{

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "eh_sound_XXXXXX").string();
    if (mkdtemp(pattern.data()))
        root = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

void AppendSample(std::vector<std::uint8_t>& out, double value, std::uint16_t bits)
{
    value = std::fmax(-1.0, std::fmin(1.0, value));
    switch (bits)
    {
    case 8:
        out.push_back(static_cast<std::uint8_t>(std::lround(value * 127.0) + 128));
        break;
    case 16:
    {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        break;
    }
    case 24:
    {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 8388607.0)));
        for (int shift = 0; shift < 24; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        break;
    }
    case 32:
    {
        const auto v =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(value * 2147483647.0)));
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        break;
    }
    default:
        break;
    }
}

std::vector<std::uint8_t> MakeTones(const std::vector<double>& frequencies, std::uint32_t rate,
                                    std::uint32_t frames, std::uint16_t bits)
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(frames) * frequencies.size() * (bits / 8));
    for (std::uint32_t i = 0; i < frames; ++i)
        for (double frequency : frequencies)
            AppendSample(out, 0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / rate), bits);
    return out;
}

std::vector<std::uint8_t> MakePattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

double DominantFrequency(const std::int16_t* samples, std::size_t frames, int channels, int channel,
                         std::uint32_t rate, const std::vector<double>& candidates)
{
    double best = 0.0;
    double bestPower = -1.0;
    for (double frequency : candidates)
    {
        // Goertzel filter at one frequency.
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
        double previous = 0.0;
        double beforePrevious = 0.0;
        for (std::size_t i = 0; i < frames; ++i)
        {
            const double current = samples[i * channels + channel] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > bestPower)
        {
            bestPower = power;
            best = frequency;
        }
    }
    return best;
}

DecodedOgg DecodeOgg(const std::string& path)
{
    DecodedOgg decoded;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return decoded;
    decoded.opened = true;
    const vorbis_info* info = ov_info(&file, -1);
    decoded.channels = info->channels;
    decoded.rate = info->rate;
    decoded.serialNumber = ov_serialnumber(&file, -1);
    decoded.totalFrames = ov_pcm_total(&file, -1);
    const vorbis_comment* comment = ov_comment(&file, -1);
    for (int i = 0; i < comment->comments; ++i)
        decoded.comments.emplace_back(comment->user_comments[i], comment->comment_lengths[i]);
    char buffer[8192];
    for (;;)
    {
        int link = 0;
        const long count = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link);
        if (count <= 0)
            break;
        const auto* words = reinterpret_cast<const std::int16_t*>(buffer);
        decoded.samples.insert(decoded.samples.end(), words, words + count / 2);
    }
    ov_clear(&file);
    return decoded;
}

OpenAlContext::OpenAlContext()
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    device = alcOpenDevice(nullptr);
    if (!device)
        return;
    context = alcCreateContext(device, nullptr);
    if (context && alcMakeContextCurrent(context) != ALC_TRUE)
    {
        alcDestroyContext(context);
        context = nullptr;
    }
}

OpenAlContext::~OpenAlContext()
{
    alcMakeContextCurrent(nullptr);
    if (context)
        alcDestroyContext(context);
    if (device)
        alcCloseDevice(device);
}

} // namespace SoundTest

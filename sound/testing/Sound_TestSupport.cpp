/*
 * Builds sound-test fixtures: a temp folder made by mkdtemp and removed recursively, interleaved
 * sine PCM quantised per bit depth, WAV files through WavWriter, and Ogg files encoded from a WAV
 * written beside them. WaitUntil polls a condition against a steady-clock deadline. HeldDevice and
 * OpenAlRefusing undo in their destructors what their constructors changed in OpenAL.
 * NullDriverEngine selects OpenAL Soft's null driver, then counts as ready only after the engine's
 * first streaming pass.
 */
#include "sound/testing/Sound_TestSupport.h"

#include "pal/PAL_ThreadManager.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/Sound_WavWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace SoundTesting
{

// By default the folder goes in the system temp directory.
TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path().string())
{
}

TempFolder::TempFolder(const std::string& parent)
{
    std::string pattern = (std::filesystem::path(parent) / "eh_sound_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. On failure root stays empty, so IsMade is false and
    // Path yields "/name".
    if (mkdtemp(pattern.data()))
        root = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

void AppendSample(std::vector<std::uint8_t>& out, double value, std::uint16_t bits)
{
    // Clamping first keeps the scaled value inside the target integer range.
    value = std::fmax(-1.0, std::fmin(1.0, value));
    switch (bits)
    {
    case 8:
        // 8-bit samples are unsigned around 128: 1.0 gives 255, 0 gives 128 and -1.0 gives 1.
        out.push_back(static_cast<std::uint8_t>(std::lround(value * 127.0) + 128));
        break;
    case 16:
    {
        // Goes through int16 so negatives wrap to two's complement. For -0.5, -16383.5 rounds away
        // from zero to -16384, which is 0xC000 and is written as 00 C0.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        break;
    }
    case 24:
    {
        // Keeps the low three bytes of the two's-complement value, low byte first.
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
        // Any other bit depth appends nothing.
        break;
    }
}

std::vector<std::uint8_t> MakeTones(const std::vector<double>& frequencies, std::uint32_t rate,
                                    std::uint32_t frames, std::uint16_t bits)
{
    std::vector<std::uint8_t> out;
    // Reserves frames × channels × bytes per sample, so the loop never reallocates.
    out.reserve(static_cast<std::size_t>(frames) * frequencies.size() * (bits / 8));
    for (std::uint32_t i = 0; i < frames; ++i)
        for (double frequency : frequencies)
            AppendSample(out, 0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / rate), bits);
    return out;
}

bool WriteToneWav(const std::string& path, std::uint16_t channels, std::uint32_t rate, std::uint32_t frames)
{
    std::vector<double> tones;
    // Channel c gets 440 + 220c Hz: 440, 660, 880 and so on.
    for (std::uint16_t c = 0; c < channels; ++c)
        tones.push_back(440.0 + 220.0 * c);
    const std::vector<std::uint8_t> pcm = MakeTones(tones, rate, frames, 16);
    WavFormat format;
    format.channels = channels;
    format.samplesPerSecond = rate;
    format.bitsPerSample = 16;
    return WavWriter::WriteFile(path.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size()));
}

bool WriteToneOgg(const std::string& path, std::uint16_t channels, std::uint32_t rate, std::uint32_t frames,
                  float quality)
{
    // The intermediate WAV is removed whether encoding succeeds or not. Encoding is skipped when
    // the WAV could not be written.
    const std::string wav = path + ".source.wav";
    const bool made = WriteToneWav(wav, channels, rate, frames) &&
                      EncodeWavFileToOgg(Core::String(wav), Core::String(path), quality);
    std::remove(wav.c_str());
    return made;
}

bool WaitUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds)
{
    // A steady clock keeps wall-clock changes from moving the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        // The condition is tested before the deadline, so one that already holds returns true even
        // with a zero timeout.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        PAL::ThreadManager::Sleep(1, nullptr);
    }
}

namespace
{

using DeviceCall = void(ALC_APIENTRY*)(ALCdevice*);

DeviceCall DeviceFunction(ALCdevice* device, const char* name)
{
    // Without a device or the pause extension it answers null, and the callers then leave the
    // device alone.
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return nullptr;
    return reinterpret_cast<DeviceCall>(alcGetProcAddress(device, name));
}

} // namespace

HeldDevice::HeldDevice(SoundEngine& engine) : device(engine.GetDevice())
{
    // held is set only once pause was actually called, and the destructor relies on that.
    if (DeviceCall pause = DeviceFunction(device, "alcDevicePauseSOFT"))
    {
        pause(device);
        held = true;
    }
}

HeldDevice::~HeldDevice()
{
    // Resumes only a device this object paused.
    if (!held)
        return;
    if (DeviceCall resume = DeviceFunction(device, "alcDeviceResumeSOFT"))
        resume(device);
}

// Saves whichever context is current, possibly none, so the destructor can restore it.
OpenAlRefusing::OpenAlRefusing() : context(alcGetCurrentContext())
{
    alcMakeContextCurrent(nullptr);
}

OpenAlRefusing::~OpenAlRefusing()
{
    alcMakeContextCurrent(context);
}

NullDriverEngine::NullDriverEngine(std::int32_t periodMilliseconds)
{
    // The last argument 0 keeps any ALSOFT_DRIVERS already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    engine = std::make_unique<SoundEngine>();
    // Ready needs both a successful Init and a first streaming pass seen within WaitUntil's
    // default timeout.
    ready = engine->Init(-1, periodMilliseconds) &&
            WaitUntil([this] { return engine->GetStreamingPassCount() > 0; });
}

} // namespace SoundTesting

#pragma once
// Fixture of the engine tests: a temp folder, WAV and Ogg files of exact sizes, an engine on the
// null driver whose thread sleeps a long period, and OpenAL queries on sources and buffers.

#include "sound/Sound_SoundEngine.h"
#include "sound/testing/Sound_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace SoundEngineTest
{

constexpr std::uint32_t kRate = 44100;

class EngineTest : public ::testing::Test
{
protected:
    // The streaming rules are driven pass by pass; the real thread sleeps.
    void SetUp() override { ASSERT_TRUE(engine.IsReady()); }

    // 16-bit mono WAV of `frames` frames (2 bytes each).
    std::string MonoWav(const std::string& name, std::uint32_t frames);
    // 8-bit mono WAV of exactly `bytes` bytes of PCM.
    std::string ByteWav(const std::string& name, std::uint32_t bytes);
    // 16-bit stereo WAV of `frames` frames (4 bytes each).
    std::string StereoWav(const std::string& name, std::uint32_t frames);
    std::string StereoOgg(const std::string& name, std::uint32_t frames);

    // Runs streaming passes (a few milliseconds apart) until `condition` holds; false on timeout.
    bool DriveUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds = 30000);

    SoundTesting::TempFolder folder;
    SoundTesting::NullDriverEngine engine{SoundTesting::NullDriverEngine::kLongPeriod};
};

ALint SourceInt(const SoundSource* source, ALenum parameter);
ALint BufferSize(ALuint buffer);
// Bytes of a WAV stream's data read so far.
std::int64_t StreamPosition(const SoundData* sound);

} // namespace SoundEngineTest

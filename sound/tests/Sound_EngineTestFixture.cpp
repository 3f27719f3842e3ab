/*
 * Implements EngineTest's helpers. Each file helper writes into the fixture's temp folder and
 * reports a failed write through EXPECT_TRUE, which is non-fatal, so the path is still returned.
 * DriveUntil runs streaming passes on the test thread, because the engine's own thread sleeps the
 * long period. The free functions read OpenAL or stdio state and answer -1 when nothing is there
 * to read.
 */
#include "sound/tests/Sound_EngineTestFixture.h"

#include "pal/PAL_ThreadManager.h"
#include "sound/Sound_WavWriter.h"

#include <cstdio>
#include <vector>

namespace SoundEngineTest
{

std::string EngineTest::MonoWav(const std::string& name, std::uint32_t frames)
{
    const std::string path = folder.Path(name);
    EXPECT_TRUE(SoundTesting::WriteToneWav(path, 1, kRate, frames));
    return path;
}

std::string EngineTest::ByteWav(const std::string& name, std::uint32_t bytes)
{
    const std::string path = folder.Path(name);
    // One channel at 8 bits makes each frame one byte, so asking for `bytes` frames yields exactly
    // `bytes` bytes.
    const std::vector<std::uint8_t> pcm = SoundTesting::MakeTones({440.0}, kRate, bytes, 8);
    WavFormat format;
    format.channels = 1;
    format.samplesPerSecond = kRate;
    format.bitsPerSample = 8;
    EXPECT_TRUE(WavWriter::WriteFile(path.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    return path;
}

std::string EngineTest::StereoWav(const std::string& name, std::uint32_t frames)
{
    const std::string path = folder.Path(name);
    EXPECT_TRUE(SoundTesting::WriteToneWav(path, 2, kRate, frames));
    return path;
}

std::string EngineTest::StereoOgg(const std::string& name, std::uint32_t frames)
{
    const std::string path = folder.Path(name);
    EXPECT_TRUE(SoundTesting::WriteToneOgg(path, 2, kRate, frames));
    return path;
}

bool EngineTest::DriveUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds)
{
    return SoundTesting::WaitUntil(
        [&] {
            // A pass runs before each check, so the condition sees that pass's effects. The 4 ms
            // sleep adds to WaitUntil's own 1 ms.
            engine->RunStreamingPass();
            if (condition())
                return true;
            PAL::ThreadManager::Sleep(4, nullptr);
            return false;
        },
        timeoutMilliseconds);
}

ALint SourceInt(const SoundSource* source, ALenum parameter)
{
    // Starts at -1, so a query that writes nothing reads back as -1.
    ALint value = -1;
    alGetSourcei(source->GetSourceName(), parameter, &value);
    return value;
}

ALint BufferSize(ALuint buffer)
{
    ALint value = -1;
    alGetBufferi(buffer, AL_SIZE, &value);
    return value;
}

std::int64_t StreamPosition(const SoundData* sound)
{
    const WaveInfo& wave = sound->GetWaveInfo();
    // The file offset minus the data start: at offset 1044 with data at 44, 1000 bytes have been
    // read. The answer is -1 when no file is open.
    return wave.file ? static_cast<std::int64_t>(ftello(wave.file)) - wave.dataOffset : -1;
}

} // namespace SoundEngineTest

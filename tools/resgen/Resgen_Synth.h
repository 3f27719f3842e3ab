#pragma once
// A small synthesizer for the game's sound effects and music: oscillators with pitch sweeps,
// noise, envelopes and filters over buffers of float samples in -1..1.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Resgen
{

using Samples = std::vector<float>;

// The levels of the generated files. The game mixes a level's music with whatever of its sixteen
// effects are sounding, each at up to full volume; OpenAL adds them and clips what passes full
// scale. Every effect is scaled to one peak, low enough for the loudest moments a fight brings
// together (a blow that fells a wall and several enemies at once while the hero is hurt, over
// the music). Every track is scaled to one loudness (ITU-R BS.1770 integrated, as one channel),
// so each level's music sounds as loud as the next whatever its peaks, and a level with fights
// sits near the -23 LUFS games aim at in the game's stereo mix.
constexpr float kEffectPeak = 0.2f;
constexpr float kMusicLoudness = -21.5f; // LUFS

enum class Wave
{
    Sine,
    Square,
    Saw,
    Triangle,
};

struct ToneSettings
{
    Wave wave = Wave::Sine;
    float seconds = 0.1f;
    float startHz = 440.0f;
    float endHz = 440.0f; // exponential sweep from startHz
    float vibratoHz = 0.0f;
    float vibratoDepth = 0.0f; // fraction of the frequency
};

class Synth
{
public:
    explicit Synth(int sampleRate) : rate(sampleRate) {}

    int GetRate() const { return rate; }
    std::size_t Length(float seconds) const;

    Samples Tone(const ToneSettings& settings) const;
    // White noise from the engine's generator, seeded here so every render is the same.
    Samples Noise(float seconds, std::uint32_t seed) const;

    // Linear attack, then exponential decay with the given time constant; the last
    // few milliseconds fade to zero so nothing ends in a click.
    void Envelope(Samples& samples, float attack, float decay) const;
    // Rises linearly to 1 and back, for pads and swells.
    void Swell(Samples& samples, float attack, float release) const;
    void Tremolo(Samples& samples, float hz, float depth) const;

    void LowPass(Samples& samples, float cutoffHz) const;
    // Cut-off moving exponentially across the buffer.
    void SweepLowPass(Samples& samples, float fromHz, float toHz) const;
    void HighPass(Samples& samples, float cutoffHz) const;
    void BandPass(Samples& samples, float centreHz, float q) const;

private:
    int rate;
};

// Adds `source` x gain into `target` from sample `offset`, growing the target as needed.
void MixInto(Samples& target, const Samples& source, float gain, std::size_t offset);
// Scales so the largest magnitude is `peak` (silence stays silence).
void Normalise(Samples& samples, float peak);
// Scales so the integrated loudness is `lufs` (silence, and sound too short to measure, stay as
// they are).
void NormaliseLoudness(Samples& samples, int sampleRate, float lufs);
// Wraps everything past `length` back onto the start, so a loop's tails sound over its seam.
void WrapTail(Samples& samples, std::size_t length);

std::vector<std::int16_t> ToPcm16(const Samples& samples);
// A 16-bit mono PCM WAV file through the sound module's writer.
bool WriteWav(std::string_view path, const Samples& samples, int sampleRate);

} // namespace Resgen

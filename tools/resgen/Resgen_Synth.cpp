/*
 * Builds and shapes the float sample buffers behind the game's sound files. Tone and Noise create
 * new buffers at the Synth's rate. Envelope, Swell, Tremolo and the filters rewrite a buffer in
 * place. The free functions mix, scale and fold buffers, and WriteWav finally turns one into
 * 16-bit mono PCM for the sound module's writer. Each filter call starts from zero state, so one
 * buffer's result never depends on an earlier call. Noise reseeds the engine's generator on every
 * call, so equal seeds give equal noise.
 */
#include "tools/resgen/Resgen_Synth.h"

#include "math/Math_Random.h"
#include "sound/Sound_LoudnessMeter.h"
#include "sound/Sound_WavWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Resgen
{
namespace
{

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// One cycle spans phase 0 to 1. Square swings only to ±0.8. Triangle runs -1 at 0, 0 at 0.25, +1
// at 0.5 and back to -1 at 1.
float WaveValue(Wave wave, float phase) // phase in 0..1
{
    switch (wave)
    {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    case Wave::Square: return phase < 0.5f ? 0.8f : -0.8f;
    case Wave::Saw: return 2.0f * phase - 1.0f;
    case Wave::Triangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    }
    // Reached only for a value outside the four listed waves.
    return 0.0f;
}

} // namespace

std::size_t Synth::Length(float seconds) const
{
    // Rounds to the nearest sample, and negative times give zero. For example, 0.1 s at 22050 Hz
    // gives 2205.
    return static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate) + 0.5f);
}

Samples Synth::Tone(const ToneSettings& settings) const
{
    const std::size_t count = Length(settings.seconds);
    Samples out(count);
    double phase = 0.0;
    // The sweep is exponential, so only the end-to-start ratio matters. A start at or below 0 Hz
    // keeps the ratio at 1, which holds the tone at startHz.
    const double ratio = settings.startHz > 0.0f ? settings.endHz / settings.startHz : 1.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // t runs from 0 at the first sample to 1 at the last, so the last sample sounds exactly at
        // endHz. For example, a 440 to 880 Hz sweep passes about 622 Hz (440 times the square root
        // of 2) at its midpoint.
        const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        double hz = ratio == 1.0 ? settings.startHz : settings.startHz * std::pow(ratio, t);
        if (settings.vibratoHz > 0.0f)
        {
            const double seconds = static_cast<double>(i) / rate;
            // Vibrato scales the frequency by 1 ± depth. A depth of 0.02 at 440 Hz swings about
            // ±8.8 Hz.
            hz *= 1.0 + settings.vibratoDepth * std::sin(kTwoPi * settings.vibratoHz * seconds);
        }
        // Each sample is read before the phase advances, so every tone begins at phase 0.
        out[i] = WaveValue(settings.wave, static_cast<float>(phase));
        phase += hz / rate;
        // The phase accumulates and wraps into 0..1, so frequency changes never make the wave
        // jump.
        phase -= std::floor(phase);
    }
    return out;
}

Samples Synth::Noise(float seconds, std::uint32_t seed) const
{
    Math::SeedRandomGenerator(seed);
    Samples out(Length(seconds));
    for (float& sample : out)
    {
        // Maps 0..RandomValueMaximum onto roughly -1..1.
        sample = static_cast<float>(Math::NextRandomValue()) / (Math::RandomValueMaximum / 2.0f) - 1.0f;
    }
    return out;
}

void Synth::Envelope(Samples& samples, float attack, float decay) const
{
    // The attack is kept at one sample or more so the division below never divides by zero.
    // Because of this, the first sample always gets gain 0. The click-free fade lasts 110 samples
    // at 22050 Hz, or the whole buffer if the buffer is shorter.
    const std::size_t attackLength = std::max<std::size_t>(1, Length(attack));
    const std::size_t fadeLength = std::min(samples.size(), Length(0.005f));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        float gain;
        if (i < attackLength)
        {
            gain = static_cast<float>(i) / static_cast<float>(attackLength);
        }
        else
        {
            const float seconds = static_cast<float>(i - attackLength) / static_cast<float>(rate);
            // Decay is a time constant: after `decay` seconds the gain is e^-1, about 0.37. A
            // decay of zero or less holds the level at 1.
            gain = decay > 0.0f ? std::exp(-seconds / decay) : 1.0f;
        }
        const std::size_t fromEnd = samples.size() - i;
        if (fromEnd <= fadeLength)
        {
            // fromEnd is 1 at the last sample, so the last sample always gets gain 0.
            gain *= static_cast<float>(fromEnd - 1) / static_cast<float>(fadeLength);
        }
        samples[i] *= gain;
    }
}

void Synth::Swell(Samples& samples, float attack, float release) const
{
    // Both ramps are kept at one sample or more, so neither division can be by zero.
    const std::size_t up = std::max<std::size_t>(1, Length(attack));
    const std::size_t down = std::max<std::size_t>(1, Length(release));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        float gain = 1.0f;
        if (i < up)
        {
            gain = static_cast<float>(i) / static_cast<float>(up);
        }
        // fromEnd is 0 at the last sample. Taking the minimum lets overlapping ramps on a short
        // buffer form a peak below 1 instead of a jump.
        const std::size_t fromEnd = samples.size() - 1 - i;
        if (fromEnd < down)
        {
            gain = std::min(gain, static_cast<float>(fromEnd) / static_cast<float>(down));
        }
        samples[i] *= gain;
    }
}

void Synth::Tremolo(Samples& samples, float hz, float depth) const
{
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const float seconds = static_cast<float>(i) / static_cast<float>(rate);
        // The gain swings between 1 and 1 - depth, so depth 1 reaches silence. It starts midway
        // because sin(0) is 0.
        samples[i] *= 1.0f - depth * 0.5f * (1.0f + std::sin(kTwoPi * hz * seconds));
    }
}

void Synth::LowPass(Samples& samples, float cutoffHz) const
{
    SweepLowPass(samples, cutoffHz, cutoffHz);
}

void Synth::SweepLowPass(Samples& samples, float fromHz, float toHz) const
{
    float state = 0.0f;
    const std::size_t count = samples.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        // The cutoff moves geometrically from fromHz to toHz. When the two are equal, as LowPass
        // passes them, the cutoff stays constant.
        const float hz = fromHz * std::pow(toHz / fromHz, t);
        // One-pole smoothing coefficient. A higher cutoff brings alpha toward 1, which lets more
        // of each new sample through.
        const float alpha = 1.0f - std::exp(-kTwoPi * hz / static_cast<float>(rate));
        state += alpha * (samples[i] - state);
        samples[i] = state;
    }
}

void Synth::HighPass(Samples& samples, float cutoffHz) const
{
    // Uses the same one-pole coefficient as the low-pass. Subtracting the smoothed signal leaves
    // only what lies above the cutoff.
    const float alpha = 1.0f - std::exp(-kTwoPi * cutoffHz / static_cast<float>(rate));
    float low = 0.0f;
    for (float& sample : samples)
    {
        low += alpha * (sample - low);
        sample -= low;
    }
}

void Synth::BandPass(Samples& samples, float centreHz, float q) const
{
    // Biquad band-pass with 0 dB peak gain.
    const float w = kTwoPi * centreHz / static_cast<float>(rate);
    // Bandwidth term of the standard biquad band-pass. The b1 term of this form is zero, so it is
    // left out of the recurrence.
    const float a = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + a;
    const float b0 = a / a0;
    const float b2 = -a / a0;
    const float a1 = -2.0f * std::cos(w) / a0;
    const float a2 = (1.0f - a) / a0;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    for (float& sample : samples)
    {
        // Direct form I: this takes two past inputs and two past outputs, all zero at the start of
        // the buffer.
        const float y = b0 * sample + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
        sample = y;
    }
}

void MixInto(Samples& target, const Samples& source, float gain, std::size_t offset)
{
    // Any part of the target not yet written is filled with zeros before the source is added.
    if (target.size() < offset + source.size())
    {
        target.resize(offset + source.size(), 0.0f);
    }
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        target[offset + i] += gain * source[i];
    }
}

void NormaliseLoudness(Samples& samples, int sampleRate, float lufs)
{
    // Measures the buffer as a single channel at the given rate.
    const double measured = Loudness::Measure(samples, 1, sampleRate).integrated;
    // Silence, or sound too short to measure, yields a non-finite value, and the buffer is then
    // left untouched.
    if (!std::isfinite(measured))
    {
        return;
    }
    // Converts the decibel difference into an amplitude factor. For example, measured -27.5 with a
    // target of -21.5 gives +6 dB, a gain of about 2.
    const auto gain = static_cast<float>(std::pow(10.0, (lufs - measured) / 20.0));
    for (float& sample : samples)
    {
        sample *= gain;
    }
}

void Normalise(Samples& samples, float peak)
{
    float largest = 0.0f;
    for (float sample : samples)
    {
        largest = std::max(largest, std::abs(sample));
    }
    if (largest > 0.0f)
    {
        for (float& sample : samples)
        {
            // For example, a largest magnitude of 0.5 with peak 0.2 scales every sample by 0.4.
            sample *= peak / largest;
        }
    }
}

void WrapTail(Samples& samples, std::size_t length)
{
    // A buffer no longer than `length` is padded with zeros to `length`. A length of 0 empties the
    // buffer and avoids the modulo below.
    if (samples.size() <= length || length == 0)
    {
        samples.resize(length, 0.0f);
        return;
    }
    for (std::size_t i = length; i < samples.size(); ++i)
    {
        // For example, with length 100, sample 250 is added onto sample 50.
        samples[i % length] += samples[i];
    }
    samples.resize(length);
}

std::vector<std::int16_t> ToPcm16(const Samples& samples)
{
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const float clamped = std::clamp(samples[i], -1.0f, 1.0f);
        // Clamps first so loud mixes saturate rather than wrap. The scale is symmetric, so -1
        // becomes -32767.
        out[i] = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    }
    return out;
}

bool WriteWav(std::string_view path, const Samples& samples, int sampleRate)
{
    WavFormat format;
    format.channels = 1;
    format.samplesPerSecond = static_cast<std::uint32_t>(sampleRate);
    format.bitsPerSample = 16;
    const std::vector<std::int16_t> pcm = ToPcm16(samples);
    const std::string name(path);
    // The size is passed in bytes: two per sample.
    return WavWriter::WriteFile(name.c_str(), format, pcm.data(),
                                static_cast<std::uint32_t>(pcm.size() * sizeof(std::int16_t)));
}

} // namespace Resgen

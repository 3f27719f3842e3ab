// The loudness meter against the figures the standards publish: BS.1770's K-weighting filters at
// 48 kHz, its note that a full-scale 1 kHz sine in one front channel reads -3.01 LUFS, EBU Tech
// 3341's stereo sine sequences for the gates, and a sine whose peaks fall between the samples.

#include "sound/Sound_LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using Loudness::Figures;
using Loudness::Measure;
using Loudness::ToDecibels;

struct Segment
{
    double seconds;
    double dbfs; // peak level of the sine in each channel it sounds in
};

// Interleaved stereo: a sine of `hz` in both channels (or the left only), segment after segment,
// its phase running on across them.
std::vector<float> Sines(const std::vector<Segment>& segments, int rate, double hz = 1000.0,
                         bool leftOnly = false)
{
    std::vector<float> out;
    std::size_t n = 0;
    for (const Segment& segment : segments)
    {
        const double amplitude = std::pow(10.0, segment.dbfs / 20.0);
        const auto frames = static_cast<std::size_t>(std::llround(segment.seconds * rate));
        for (std::size_t i = 0; i < frames; ++i, ++n)
        {
            const auto value =
                static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate));
            out.push_back(value);
            out.push_back(leftOnly ? 0.0f : value);
        }
    }
    return out;
}

TEST(LoudnessMeterTest, KWeightingAt48kHzIsTheStandardsFilter)
{
    const Loudness::Biquad shelf = Loudness::KWeightingShelf(48000);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    const Loudness::Biquad highPass = Loudness::KWeightingHighPass(48000);
    EXPECT_EQ(highPass.b0, 1.0);
    EXPECT_EQ(highPass.b1, -2.0);
    EXPECT_EQ(highPass.b2, 1.0);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
}

struct KnownSignal
{
    const char* name;
    std::vector<Segment> segments;
    int rate;
    bool leftOnly;
    double lufs;
};

class KnownLoudness : public ::testing::TestWithParam<KnownSignal>
{
};

TEST_P(KnownLoudness, ReadsItsPublishedFigure)
{
    const KnownSignal& signal = GetParam();
    const std::vector<float> samples = Sines(signal.segments, signal.rate, 1000.0, signal.leftOnly);
    EXPECT_NEAR(Measure(samples, 2, signal.rate).integrated, signal.lufs, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Standards, KnownLoudness,
    ::testing::Values(
        // A stereo sine of peak level X dBFS reads X LUFS: the K-weighting's +0.69 dB at 1 kHz
        // offsets the formula's -0.691.
        KnownSignal{"SineAtMinus23", {{20.0, -23.0}}, 48000, false, -23.0},
        KnownSignal{"SineAtMinus33", {{20.0, -33.0}}, 48000, false, -33.0},
        KnownSignal{"SineAtMinus23At44100", {{20.0, -23.0}}, 44100, false, -23.0},
        KnownSignal{"FullScaleInOneChannel", {{10.0, 0.0}}, 48000, true, -3.01},
        // The quieter parts are 13 LU down: the relative gate leaves them out.
        KnownSignal{"RelativeGate", {{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}, 48000, false, -23.0},
        // Below -70 LUFS blocks count nowhere, not even in the relative gate's level.
        KnownSignal{"AbsoluteGate",
                    {{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}},
                    48000,
                    false,
                    -23.0},
        // Only 6 LU apart, every block counts: the mean of the powers.
        KnownSignal{
            "BothSidesOfTheGate", {{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}, 48000, false, -23.0}),
    [](const ::testing::TestParamInfo<KnownSignal>& info) { return std::string(info.param.name); });

TEST(LoudnessMeterTest, SilenceAndShortSoundsHaveNoIntegratedLoudness)
{
    EXPECT_EQ(Measure(std::vector<float>(2 * 48000, 0.0f), 2, 48000).integrated, -INFINITY);
    EXPECT_EQ(Measure(Sines({{0.39, -10.0}}, 48000), 2, 48000).integrated, -INFINITY);
    EXPECT_EQ(Measure(Sines({{1.0, -80.0}}, 48000), 2, 48000).integrated, -INFINITY);
}

// A quarter of the rate with its peaks midway between the samples: every sample reads 3 dB
// below the true peak, which the oversampling finds. (Faded in and out: a sine cut off hard
// rings past its level when it is reconstructed.)
TEST(LoudnessMeterTest, TruePeakFindsThePeaksBetweenTheSamples)
{
    constexpr int kRate = 48000;
    constexpr int kFade = kRate / 50;
    std::vector<float> samples;
    for (int n = 0; n < kRate; ++n)
    {
        const double edge = std::min(1.0, static_cast<double>(std::min(n, kRate - 1 - n)) / kFade);
        const double fade = 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
        const auto value =
            static_cast<float>(0.5 * fade * std::sin(std::numbers::pi / 2.0 * n + std::numbers::pi / 4.0));
        samples.push_back(value);
        samples.push_back(value);
    }
    const Figures figures = Measure(samples, 2, kRate);
    EXPECT_NEAR(ToDecibels(figures.samplePeak), ToDecibels(0.5) - 3.01, 0.01);
    EXPECT_NEAR(ToDecibels(figures.truePeak), ToDecibels(0.5), 0.1);

    // A low tone's true peak is its sample peak.
    const Figures low = Measure(Sines({{1.0, -6.0}}, kRate, 100.0), 2, kRate);
    EXPECT_NEAR(ToDecibels(low.samplePeak), -6.0, 0.01);
    EXPECT_NEAR(ToDecibels(low.truePeak), -6.0, 0.01);
}

} // namespace

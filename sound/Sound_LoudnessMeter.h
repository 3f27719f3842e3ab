#pragma once
// Loudness and peaks of interleaved float samples, as broadcasters and game makers measure a mix
// (the resource generator levels its music by it, tests measure the game's mix with it):
// integrated loudness by ITU-R BS.1770-4 (K-weighting, 400 ms blocks overlapping by 75 %, the
// absolute gate at -70 LUFS and the relative gate 10 LU below the absolutely gated level) and true
// peak by 4x oversampling. Every channel weighs 1 (left and right; a mono signal is one channel).
//
// Typical use:
//     const Loudness::Figures figures = Loudness::Measure(samples, 2, 44100);
//     EXPECT_NEAR(figures.integrated, -23.0, 2.0);
//     EXPECT_LE(Loudness::ToDecibels(figures.truePeak), -1.0);

#include <cstddef>
#include <span>

namespace Loudness
{

struct Figures
{
    // LUFS; minus infinity when no block passes the gates (silence, or less than 400 ms).
    double integrated = 0.0;
    // Largest magnitude between the samples, 4x oversampled (at least the sample peak), linear.
    double truePeak = 0.0;
    // Largest sample magnitude, linear.
    double samplePeak = 0.0;
};

// `samples` holds frames of `channels` samples each; a trailing part frame is ignored.
Figures Measure(std::span<const float> samples, int channels, int rate);

// 20 log10 of a linear level; minus infinity for 0.
double ToDecibels(double linear);

// The two K-weighting stages (a high shelf, then a high pass) at a sample rate, as biquads with
// a0 = 1: at 48 kHz they are the coefficients BS.1770 publishes.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
Biquad KWeightingShelf(int rate);
Biquad KWeightingHighPass(int rate);

} // namespace Loudness

#include "sound/Sound_LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Loudness
{
namespace
{

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kAbsoluteGate = -70.0; // LUFS
constexpr double kRelativeGate = -10.0; // LU below the absolutely gated level

// Loudness of a mean square summed over the channels.
double Lufs(double power)
{
    return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : kMinusInfinity;
}

// Transposed direct form II, in double: the filters' low corner at 38 Hz needs the precision.
class Filter
{
public:
    explicit Filter(const Biquad& c) : c(c) {}
    double operator()(double x)
    {
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

private:
    Biquad c;
    double z1 = 0.0;
    double z2 = 0.0;
};

// A digital biquad from an analog prototype by the bilinear transform, pre-warped at f0.
struct Prototype
{
    double f0;
    double gainDb;
    double q;
    double shelfMidpoint; // the shelf's mid gain as a power of its top gain
};
constexpr Prototype kShelf = {1681.974450955533, 3.999843853973347, 0.7071752369554196, 0.4996667741545416};
constexpr Prototype kHighPass = {38.13547087602444, 0.0, 0.5003270373238773, 0.0};

// The interpolator of the true-peak meter: a windowed sinc reaching kHalfTaps samples either side,
// evaluated at a quarter, a half and three quarters of the way to the next sample.
constexpr int kOversampling = 4;
constexpr int kHalfTaps = 12;
using Phase = std::array<double, 2 * kHalfTaps>;

double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

std::array<Phase, kOversampling> InterpolationPhases()
{
    constexpr double kBeta = 8.0; // Kaiser window: flat within 0.01 dB to 0.4 of the rate
    std::array<Phase, kOversampling> phases{};
    for (int p = 1; p < kOversampling; ++p)
    {
        double sum = 0.0;
        for (int k = 0; k < 2 * kHalfTaps; ++k)
        {
            // Tap k weighs the sample k - kHalfTaps + 1 places from the current one.
            const double u = static_cast<double>(p) / kOversampling - static_cast<double>(k - kHalfTaps + 1);
            const double sinc = std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
            const double r = u / kHalfTaps;
            const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
            phases[p][k] = sinc * window;
            sum += phases[p][k];
        }
        for (double& tap : phases[p])
            tap /= sum; // no gain at DC
    }
    return phases;
}

} // namespace

Biquad KWeightingShelf(int rate)
{
    const double k = std::tan(std::numbers::pi * kShelf.f0 / rate);
    const double vh = std::pow(10.0, kShelf.gainDb / 20.0);
    const double vb = std::pow(vh, kShelf.shelfMidpoint);
    const double a0 = 1.0 + k / kShelf.q + k * k;
    Biquad c;
    c.b0 = (vh + vb * k / kShelf.q + k * k) / a0;
    c.b1 = 2.0 * (k * k - vh) / a0;
    c.b2 = (vh - vb * k / kShelf.q + k * k) / a0;
    c.a1 = 2.0 * (k * k - 1.0) / a0;
    c.a2 = (1.0 - k / kShelf.q + k * k) / a0;
    return c;
}

Biquad KWeightingHighPass(int rate)
{
    const double k = std::tan(std::numbers::pi * kHighPass.f0 / rate);
    const double a0 = 1.0 + k / kHighPass.q + k * k;
    Biquad c;
    c.b0 = 1.0;
    c.b1 = -2.0;
    c.b2 = 1.0;
    c.a1 = 2.0 * (k * k - 1.0) / a0;
    c.a2 = (1.0 - k / kHighPass.q + k * k) / a0;
    return c;
}

double ToDecibels(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : kMinusInfinity;
}

Figures Measure(std::span<const float> samples, int channels, int rate)
{
    Figures figures;
    figures.integrated = kMinusInfinity;
    if (channels < 1 || rate < 10)
        return figures;
    const std::size_t width = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / width;
    const auto at = [&](std::size_t frame, std::size_t channel)
    { return static_cast<double>(samples[frame * width + channel]); };

    // Mean squares of the K-weighted channels, summed, over steps of 100 ms; a block is four
    // steps.
    const std::size_t step = static_cast<std::size_t>(rate) / 10;
    std::vector<double> stepPower(frames / step, 0.0);
    const std::array<Phase, kOversampling> phases = InterpolationPhases();
    for (std::size_t channel = 0; channel < width; ++channel)
    {
        Filter shelf(KWeightingShelf(rate));
        Filter highPass(KWeightingHighPass(rate));
        for (std::size_t frame = 0; frame < frames; ++frame)
        {
            const double x = at(frame, channel);
            const double weighted = highPass(shelf(x));
            if (frame / step < stepPower.size())
                stepPower[frame / step] += weighted * weighted;

            figures.samplePeak = std::max(figures.samplePeak, std::fabs(x));
            for (int p = 1; p < kOversampling; ++p)
            {
                double y = 0.0;
                for (int k = 0; k < 2 * kHalfTaps; ++k)
                {
                    const std::ptrdiff_t source = static_cast<std::ptrdiff_t>(frame) + k - kHalfTaps + 1;
                    if (source >= 0 && source < static_cast<std::ptrdiff_t>(frames))
                        y += phases[p][k] * at(static_cast<std::size_t>(source), channel);
                }
                figures.truePeak = std::max(figures.truePeak, std::fabs(y));
            }
        }
    }
    figures.truePeak = std::max(figures.truePeak, figures.samplePeak);

    std::vector<double> blocks;
    for (std::size_t first = 0; first + 4 <= stepPower.size(); ++first)
        blocks.push_back(
            (stepPower[first] + stepPower[first + 1] + stepPower[first + 2] + stepPower[first + 3]) /
            static_cast<double>(4 * step));

    const auto gatedMean = [&](double gate)
    {
        double sum = 0.0;
        std::size_t count = 0;
        for (double power : blocks)
        {
            if (Lufs(power) > gate)
            {
                sum += power;
                ++count;
            }
        }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolutelyGated = gatedMean(kAbsoluteGate);
    if (absolutelyGated <= 0.0)
        return figures;
    figures.integrated = Lufs(gatedMean(std::max(kAbsoluteGate, Lufs(absolutelyGated) + kRelativeGate)));
    return figures;
}

} // namespace Loudness

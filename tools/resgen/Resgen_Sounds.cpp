/*
 * Synthesises the game's sound effects from code. GetEffectEvent reduces a file path to an event
 * name, dropping folders, the .wav ending and one trailing digit, so numbered variants share a
 * sound. RenderEffect finds that name in kEvents, runs the recipe at the same index of its own
 * table on a Synth at kEffectRate, then normalises the result to kEffectPeak. Each recipe builds
 * layers of tones and noise, filters and shapes them, and mixes them at sample offsets, with
 * MixInto growing the target as needed. WallCrumbling and Fire reseed the shared Math random
 * generator before placing their grains.
 */
#include "tools/resgen/Resgen_Sounds.h"

#include "math/Math_Random.h"

#include <array>
#include <cctype>
#include <cmath>

namespace Resgen
{
namespace
{

// The order must match the recipes table in RenderEffect, which pairs the two by index; this
// array's size also sets that table's size.
constexpr std::array<std::string_view, 17> kEvents = {
    "jogging", "Hero_Takes_Damage_from_air", "Hero_Takes_Damage_from_ground", "smash",
    "rumble", "Hero_Takes_Critical_Damage", "Jump", "wallcrumbling",
    "heal", "Imp_Death", "HighAttack", "slash",
    "MiniPig_dies", "Wraith_Dies", "Fire", "note",
    "cursor",
};

// Renders the tone, then shapes it in place with the given attack and decay in seconds.
Samples Shaped(const Synth& synth, ToneSettings tone, float attack, float decay)
{
    Samples out = synth.Tone(tone);
    synth.Envelope(out, attack, decay);
    return out;
}

// Noise of the given length and seed under the same envelope; recipes pass a distinct seed for
// each layer.
Samples NoiseBurst(const Synth& synth, float seconds, std::uint32_t seed, float attack, float decay)
{
    Samples out = synth.Noise(seconds, seed);
    synth.Envelope(out, attack, decay);
    return out;
}

// Two soft footfalls per running cycle (six frames of 0.1 s), so repeating it keeps step.
Samples Jogging(const Synth& synth)
{
    // Starts as 0.6 s of silence with footfalls at 0 and 0.3 s. The resize afterwards holds the
    // clip to exactly 0.6 s whatever the layers add, so its length matches the running cycle.
    Samples out(synth.Length(0.6f), 0.0f);
    for (int step = 0; step < 2; ++step)
    {
        Samples thump = NoiseBurst(synth, 0.12f, 11 + step, 0.004f, 0.025f);
        synth.LowPass(thump, 700.0f);
        Samples body = Shaped(synth, {Wave::Sine, 0.1f, 110.0f, 70.0f}, 0.002f, 0.03f);
        MixInto(thump, body, 0.6f, 0);
        MixInto(out, thump, 1.0f, synth.Length(0.3f * static_cast<float>(step)));
    }
    out.resize(synth.Length(0.6f));
    return out;
}

// A short grunt: a falling buzz through a vocal band.
Samples Grunt(const Synth& synth, float fromHz, float toHz, float seconds, float formantHz, std::uint32_t seed)
{
    // A saw sweeping from fromHz to toHz is narrowed around the formant, with breath noise an
    // octave above it mixed in at a quarter of its level. The decay takes 0.4 of the length.
    Samples voice = synth.Tone({Wave::Saw, seconds, fromHz, toHz, 7.0f, 0.03f});
    synth.BandPass(voice, formantHz, 1.5f);
    Samples breath = synth.Noise(seconds, seed);
    synth.BandPass(breath, formantHz * 2.0f, 2.0f);
    MixInto(voice, breath, 0.25f, 0);
    synth.Envelope(voice, 0.01f, seconds * 0.4f);
    return voice;
}

Samples DamageFromAir(const Synth& synth)
{
    // Higher and shorter than the ground hit, with a falling whoosh in place of a thud.
    Samples out = Grunt(synth, 420.0f, 220.0f, 0.35f, 900.0f, 21);
    Samples whoosh = NoiseBurst(synth, 0.2f, 22, 0.05f, 0.06f);
    synth.SweepLowPass(whoosh, 3000.0f, 500.0f);
    MixInto(out, whoosh, 0.5f, 0);
    return out;
}

Samples DamageFromGround(const Synth& synth)
{
    Samples out = Grunt(synth, 260.0f, 140.0f, 0.4f, 650.0f, 31);
    Samples thud = Shaped(synth, {Wave::Sine, 0.25f, 90.0f, 45.0f}, 0.002f, 0.07f);
    MixInto(out, thud, 1.2f, 0);
    return out;
}

Samples Smash(const Synth& synth)
{
    // A 0.7 s drop from 140 Hz to 38 Hz under a crack whose filter closes from 6000 Hz to 300 Hz.
    Samples out = Shaped(synth, {Wave::Sine, 0.7f, 140.0f, 38.0f}, 0.002f, 0.18f);
    Samples crack = NoiseBurst(synth, 0.5f, 41, 0.001f, 0.08f);
    synth.SweepLowPass(crack, 6000.0f, 300.0f);
    MixInto(out, crack, 1.3f, 0);
    return out;
}

// Lasts the smash animation (0.76 s) and a little beyond, a rolling low roar.
Samples Rumble(const Synth& synth)
{
    Samples out = synth.Noise(1.1f, 51);
    // Two low-pass passes steepen the cut. Normalising to 1 before the tremolo and the 0.4 tone
    // mix sets the level those layers are weighed against.
    synth.LowPass(out, 120.0f);
    synth.LowPass(out, 160.0f);
    Normalise(out, 1.0f);
    synth.Tremolo(out, 9.0f, 0.5f);
    Samples low = synth.Tone({Wave::Triangle, 1.1f, 55.0f, 42.0f});
    MixInto(out, low, 0.4f, 0);
    synth.Swell(out, 0.06f, 0.45f);
    return out;
}

Samples CriticalDamage(const Synth& synth)
{
    // The longest grunt, falling to 90 Hz, with a filtered square hit and a quiet 1400 Hz ring.
    Samples out = Grunt(synth, 300.0f, 90.0f, 0.9f, 500.0f, 61);
    Samples hit = Shaped(synth, {Wave::Square, 0.3f, 180.0f, 60.0f}, 0.002f, 0.08f);
    synth.LowPass(hit, 1200.0f);
    MixInto(out, hit, 0.8f, 0);
    Samples ring = Shaped(synth, {Wave::Sine, 0.9f, 1400.0f, 1300.0f, 5.0f, 0.01f}, 0.01f, 0.3f);
    MixInto(out, ring, 0.15f, 0);
    return out;
}

Samples Jump(const Synth& synth)
{
    // A square sweep rising from 260 Hz to 820 Hz, dulled above 2500 Hz.
    Samples out = Shaped(synth, {Wave::Square, 0.22f, 260.0f, 820.0f}, 0.004f, 0.09f);
    synth.LowPass(out, 2500.0f);
    return out;
}

// Twelve frames of 0.1 s of crumbling: stones breaking and falling.
Samples WallCrumbling(const Synth& synth)
{
    Samples out = synth.Noise(1.4f, 71);
    synth.LowPass(out, 900.0f);
    synth.Swell(out, 0.02f, 0.6f);
    // Reseeding gives the same grain times on every render. Each grain starts within the first 1.2
    // s, and its gain falls with time: 2.5 at 0 s, 2.5 * (1 - 0.8 / 1.6) = 1.25 at 0.8 s, and
    // 0.625 at 1.2 s.
    Math::SeedRandomGenerator(72);
    for (int grain = 0; grain < 26; ++grain)
    {
        const float at = 1.2f * static_cast<float>(Math::NextRandomValue()) / Math::RandomValueMaximum;
        Samples stone = NoiseBurst(synth, 0.08f, 100 + grain, 0.001f, 0.015f);
        // Band centres step by 80 Hz from 600 Hz and repeat every nine grains.
        synth.BandPass(stone, 600.0f + 80.0f * static_cast<float>(grain % 9), 3.0f);
        MixInto(out, stone, 2.5f * (1.0f - at / 1.6f), synth.Length(at));
    }
    // Grains end by 1.28 s, and the resize fixes the length at 1.4 s.
    out.resize(synth.Length(1.4f));
    return out;
}

// A rising shimmering arpeggio.
Samples Heal(const Synth& synth)
{
    Samples out;
    constexpr std::array<float, 4> notes = {523.25f, 659.25f, 783.99f, 1046.5f};
    // Each of the four notes starts 0.09 s after the last, so the empty out grows to 0.27 + 0.45 =
    // 0.72 s.
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        Samples bell = Shaped(synth, {Wave::Triangle, 0.45f, notes[i], notes[i], 6.0f, 0.006f}, 0.005f, 0.15f);
        MixInto(out, bell, 1.0f, synth.Length(0.09f * static_cast<float>(i)));
    }
    return out;
}

Samples ImpDeath(const Synth& synth)
{
    Samples out = Shaped(synth, {Wave::Square, 0.45f, 1300.0f, 280.0f, 22.0f, 0.06f}, 0.005f, 0.16f);
    synth.LowPass(out, 3000.0f);
    Samples pop = NoiseBurst(synth, 0.05f, 91, 0.001f, 0.01f);
    MixInto(out, pop, 0.7f, 0);
    return out;
}

// The anti-air flurry: four quick blade sweeps rising in pitch.
Samples HighAttack(const Synth& synth)
{
    Samples out;
    for (int cut = 0; cut < 4; ++cut)
    {
        Samples swish = NoiseBurst(synth, 0.16f, 111 + cut, 0.04f, 0.04f);
        synth.BandPass(swish, 1500.0f + 700.0f * static_cast<float>(cut), 4.0f);
        // Cuts start every 0.15 s, with their bands at 1500, 2200, 2900 and 3600 Hz.
        MixInto(out, swish, 1.0f, synth.Length(0.15f * static_cast<float>(cut)));
    }
    return out;
}

// One blade sweep with a metallic ring.
Samples Slash(const Synth& synth)
{
    Samples out = NoiseBurst(synth, 0.3f, 121, 0.06f, 0.06f);
    synth.BandPass(out, 2500.0f, 1.2f);
    Samples ring = Shaped(synth, {Wave::Sine, 0.3f, 3150.0f, 3100.0f}, 0.002f, 0.09f);
    Samples ring2 = Shaped(synth, {Wave::Sine, 0.3f, 4720.0f, 4700.0f}, 0.002f, 0.06f);
    // Both rings start 50 ms into the sweep.
    MixInto(out, ring, 0.25f, synth.Length(0.05f));
    MixInto(out, ring2, 0.15f, synth.Length(0.05f));
    return out;
}

// A squeal that rises and falls.
Samples PigDies(const Synth& synth)
{
    Samples up = synth.Tone({Wave::Saw, 0.18f, 500.0f, 950.0f, 28.0f, 0.05f});
    Samples down = synth.Tone({Wave::Saw, 0.4f, 950.0f, 320.0f, 28.0f, 0.05f});
    Samples out = up;
    // Offset by the rising part's length, the fall begins where the rise ends: 0.18 + 0.4 = 0.58 s
    // in all.
    MixInto(out, down, 1.0f, up.size());
    synth.BandPass(out, 1100.0f, 1.2f);
    synth.Envelope(out, 0.02f, 0.25f);
    return out;
}

// Detuned falling voices that waver away.
Samples WraithDies(const Synth& synth)
{
    Samples out;
    // The first two voices sit 8 Hz apart and so beat; each falls to 0.45 of its start, e.g. 620
    // Hz to 279 Hz.
    constexpr std::array<float, 3> voices = {620.0f, 628.0f, 935.0f};
    for (float hz : voices)
    {
        Samples voice = synth.Tone({Wave::Sine, 1.2f, hz, hz * 0.45f, 5.0f, 0.02f});
        MixInto(out, voice, 1.0f, 0);
    }
    Samples air = synth.Noise(1.2f, 141);
    synth.BandPass(air, 800.0f, 0.8f);
    MixInto(out, air, 0.6f, 0);
    synth.Tremolo(out, 7.0f, 0.6f);
    synth.Envelope(out, 0.08f, 0.45f);
    return out;
}

// Roar and crackle that can be started again and again through a warning.
Samples Fire(const Synth& synth)
{
    Samples out = synth.Noise(1.0f, 151);
    synth.LowPass(out, 500.0f);
    Normalise(out, 0.6f);
    Math::SeedRandomGenerator(152);
    for (int pop = 0; pop < 30; ++pop)
    {
        // Reseeded so the thirty pops land at the same times on each render, all starting within
        // 0.95 s and lasting 20 ms.
        const float at = 0.95f * static_cast<float>(Math::NextRandomValue()) / Math::RandomValueMaximum;
        Samples crack = NoiseBurst(synth, 0.02f, 200 + pop, 0.0005f, 0.003f);
        synth.HighPass(crack, 2000.0f);
        MixInto(out, crack, 1.2f, synth.Length(at));
    }
    // Fixed at exactly 1.0 s before the swell is applied.
    out.resize(synth.Length(1.0f));
    synth.Swell(out, 0.03f, 0.1f);
    return out;
}

// A clear bell as a power square lights up.
Samples Note(const Synth& synth)
{
    Samples out = Shaped(synth, {Wave::Sine, 0.5f, 880.0f, 880.0f}, 0.002f, 0.16f);
    // A partial at three times the 880 Hz fundamental, fading faster.
    Samples partial = Shaped(synth, {Wave::Sine, 0.5f, 2640.0f, 2640.0f}, 0.002f, 0.06f);
    MixInto(out, partial, 0.3f, 0);
    return out;
}

Samples Cursor(const Synth& synth)
{
    Samples out = Shaped(synth, {Wave::Square, 0.05f, 660.0f, 660.0f}, 0.001f, 0.03f);
    Samples second = Shaped(synth, {Wave::Square, 0.06f, 990.0f, 990.0f}, 0.001f, 0.03f);
    // The higher blip follows the first directly, offset by its length.
    MixInto(out, second, 1.0f, out.size());
    synth.LowPass(out, 4000.0f);
    return out;
}

} // namespace

// A view of the event table, which lives for the whole run.
std::span<const std::string_view> GetEffectEvents()
{
    return kEvents;
}

std::string_view GetEffectEvent(std::string_view path)
{
    // Both slash kinds count as separators. Only one trailing digit is removed: sound\Jump3.wav
    // gives Jump, while Fire12 would give Fire1.
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos)
    {
        path.remove_prefix(slash + 1);
    }
    if (path.ends_with(".wav"))
    {
        path.remove_suffix(4);
    }
    if (!path.empty() && std::isdigit(static_cast<unsigned char>(path.back())))
    {
        path.remove_suffix(1);
    }
    return path;
}

// The synth is built before the search, and an unknown event returns empty Samples.
Samples RenderEffect(std::string_view event)
{
    using Recipe = Samples (*)(const Synth&);
    constexpr std::array<Recipe, kEvents.size()> recipes = {
        Jogging, DamageFromAir, DamageFromGround, Smash, Rumble, CriticalDamage, Jump, WallCrumbling,
        Heal, ImpDeath, HighAttack, Slash, PigDies, WraithDies, Fire, Note, Cursor,
    };
    const Synth synth(kEffectRate);
    for (std::size_t i = 0; i < kEvents.size(); ++i)
    {
        if (kEvents[i] == event)
        {
            Samples out = recipes[i](synth);
            // Normalised to the shared level kEffectPeak after the recipe's own mix levels.
            Normalise(out, kEffectPeak);
            return out;
        }
    }
    return {};
}

} // namespace Resgen

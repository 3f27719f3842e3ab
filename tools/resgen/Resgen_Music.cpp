/*
 * Synthesizes the juke-box tracks as sample buffers at kMusicRate. A Score places notes, pads and
 * drum hits into a shared output buffer, at times counted from its pass start. The looping tracks
 * run their composer twice through Loop and keep only the second pass. The game-over, victory and
 * stage-cleared pieces are rendered once. Each piece is normalised to kMusicLoudness, and every
 * random source gets a fixed seed, so each render gives the same samples; RenderTrack picks the
 * piece by the folder named in the path.
 */
#include "tools/resgen/Resgen_Music.h"

#include "math/Math_Random.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace Resgen
{
namespace
{

float Hz(int midiNote)
{
    // Equal temperament from MIDI note 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6
    // Hz, and every 12 notes doubles or halves the frequency.
    return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f);
}

// Writes notes and hits at times in seconds from the start of one pass.
class Score
{
public:
    // Holds references to the synth and the output, so a Score must not outlive either; each pass
    // gets its own Score with its own start time.
    Score(const Synth& synth, Samples& out, float passStart) : synth(synth), out(out), passStart(passStart) {}

    void Note(float at, float seconds, int midi, Wave wave, float gain, float attack, float decay,
              float lowPassHz = 0.0f)
    {
        Samples tone = synth.Tone({wave, seconds, Hz(midi), Hz(midi)});
        if (lowPassHz > 0.0f)
        {
            synth.LowPass(tone, lowPassHz);
        }
        synth.Envelope(tone, attack, decay);
        Place(tone, at, gain);
    }

    void Pad(float at, float seconds, int midi, float gain)
    {
        Samples tone = synth.Tone({Wave::Triangle, seconds, Hz(midi), Hz(midi), 4.0f, 0.003f});
        synth.LowPass(tone, 1500.0f);
        synth.Swell(tone, seconds * 0.3f, seconds * 0.45f);
        Place(tone, at, gain);
    }

    void Kick(float at, float gain)
    {
        Samples tone = synth.Tone({Wave::Sine, 0.3f, 130.0f, 42.0f});
        synth.Envelope(tone, 0.001f, 0.09f);
        Place(tone, at, gain);
    }

    void Snare(float at, float gain, std::uint32_t seed)
    {
        Samples noise = synth.Noise(0.2f, seed);
        synth.BandPass(noise, 1800.0f, 0.7f);
        Samples body = synth.Tone({Wave::Triangle, 0.2f, 190.0f, 160.0f});
        // The triangle body is mixed into the noise at 0.4 from its first sample before one
        // envelope shapes both, so the two decay together.
        MixInto(noise, body, 0.4f, 0);
        synth.Envelope(noise, 0.001f, 0.05f);
        Place(noise, at, gain);
    }

    void Hat(float at, float gain, std::uint32_t seed)
    {
        Samples noise = synth.Noise(0.06f, seed);
        synth.HighPass(noise, 6000.0f);
        synth.Envelope(noise, 0.0005f, 0.012f);
        Place(noise, at, gain);
    }

private:
    void Place(const Samples& sound, float at, float gain)
    {
        // Turns the absolute time passStart + at into a sample offset, so the same composer writes
        // the second pass one loop length later.
        MixInto(out, sound, gain, synth.Length(passStart + at));
    }

    const Synth& synth;
    Samples& out;
    float passStart;
};

using Composer = std::function<void(Score&, float beat)>;

// Renders `bars` bars of four beats twice and keeps the second pass.
Samples Loop(float bpm, int bars, const Composer& compose)
{
    const Synth synth(kMusicRate);
    const float beat = 60.0f / bpm;
    // One pass in seconds; at 84 bpm and 8 bars, beat = 0.714 s and length = 0.714 * 32, about
    // 22.9 s.
    const float length = beat * 4.0f * static_cast<float>(bars);
    Samples out;
    for (int pass = 0; pass < 2; ++pass)
    {
        Score score(synth, out, length * static_cast<float>(pass));
        compose(score, beat);
    }
    // Keeping the second pass means notes from the end of the first pass, which ring past the loop
    // boundary, already sound at its start, so the loop joins without a gap; sound ringing past
    // the second pass is dropped.
    const std::size_t start = synth.Length(length);
    Samples kept(synth.Length(length), 0.0f);
    for (std::size_t i = 0; i < kept.size() && start + i < out.size(); ++i)
    {
        kept[i] = out[start + i];
    }
    NormaliseLoudness(kept, kMusicRate, kMusicLoudness);
    return kept;
}

// Chords as MIDI roots with minor or major thirds.
struct Chord
{
    int root;
    bool minor;
};

void Triad(Score& score, float at, float seconds, const Chord& chord, float gain)
{
    score.Pad(at, seconds, chord.root, gain);
    // A minor third is 3 semitones, a major third 4, and the fifth 7: {57, minor} gives 57, 60 and
    // 64.
    score.Pad(at, seconds, chord.root + (chord.minor ? 3 : 4), gain);
    score.Pad(at, seconds, chord.root + 7, gain);
}

// Calm: soft pads, a gentle arpeggio and a round bass.
Samples Tutorial()
{
    return Loop(84.0f, 8, [](Score& score, float beat) {
        constexpr std::array<Chord, 4> chords = {{{60, false}, {57, true}, {53, false}, {55, false}}};
        for (int bar = 0; bar < 8; ++bar)
        {
            // Each chord holds for two bars: bars 0 and 1 use the first chord, and bars 6 and 7
            // the last.
            const Chord& chord = chords[static_cast<std::size_t>(bar / 2) % chords.size()];
            const float at = static_cast<float>(bar) * 4.0f * beat;
            Triad(score, at, 4.0f * beat, chord, 0.12f);
            score.Note(at, 2.0f * beat, chord.root - 24, Wave::Sine, 0.5f, 0.01f, beat);
            score.Note(at + 2.0f * beat, 2.0f * beat, chord.root - 17, Wave::Sine, 0.4f, 0.01f, beat);
            constexpr std::array<int, 8> arpeggio = {0, 7, 12, 16, 12, 7, 4, 7};
            for (std::size_t step = 0; step < arpeggio.size(); ++step)
            {
                // Lowers the major third to a minor one on minor chords: over {57, minor}, offset
                // 16 becomes 15, so step 3 plays 57 + 12 + 15 = 84, and offset 4 becomes 3.
                const int offset = chord.minor && (arpeggio[step] % 12 == 4) ? arpeggio[step] - 1 : arpeggio[step];
                score.Note(at + 0.5f * beat * static_cast<float>(step), beat, chord.root + 12 + offset,
                           Wave::Sine, 0.18f, 0.005f, 0.35f * beat);
            }
        }
    });
}

// Driving: pulsing saw bass in eighths, a rock beat and a square riff.
Samples Campaign()
{
    return Loop(132.0f, 12, [](Score& score, float beat) {
        constexpr std::array<Chord, 4> chords = {{{52, true}, {48, false}, {50, false}, {47, true}}};
        for (int bar = 0; bar < 12; ++bar)
        {
            const Chord& chord = chords[static_cast<std::size_t>(bar) % chords.size()];
            const float at = static_cast<float>(bar) * 4.0f * beat;
            for (int eighth = 0; eighth < 8; ++eighth)
            {
                const float t = at + 0.5f * beat * static_cast<float>(eighth);
                score.Note(t, 0.45f * beat, chord.root - 12, Wave::Saw, 0.35f, 0.003f, 0.3f * beat, 900.0f);
                // Each eighth gets its own seed, 1000 + bar * 8 + eighth, so every hat has
                // different noise while the track stays repeatable.
                score.Hat(t, 0.18f, 1000 + static_cast<std::uint32_t>(bar * 8 + eighth));
            }
            score.Kick(at, 0.9f);
            score.Kick(at + 2.0f * beat, 0.9f);
            score.Kick(at + 2.5f * beat, 0.6f);
            score.Snare(at + beat, 0.5f, 2000 + static_cast<std::uint32_t>(bar));
            score.Snare(at + 3.0f * beat, 0.5f, 2100 + static_cast<std::uint32_t>(bar));
            constexpr std::array<int, 6> riff = {12, 15, 19, 17, 15, 12};
            constexpr std::array<float, 6> when = {0.0f, 0.75f, 1.5f, 2.0f, 2.75f, 3.5f};
            for (std::size_t i = 0; i < riff.size(); ++i)
            {
                // The riff is written for minor chords; on a major chord the minor third an octave
                // up (15) is raised to 16, so over {48, major} it plays 64 instead of 63.
                const int interval = chord.minor ? riff[i] : riff[i] + (riff[i] == 15 ? 1 : 0);
                score.Note(at + when[i] * beat, 0.5f * beat, chord.root + interval, Wave::Square, 0.12f,
                           0.004f, 0.4f * beat, 2500.0f);
            }
        }
    });
}

// Fast: four-on-the-floor, sixteenth hats and a racing saw arpeggio.
Samples Survival()
{
    return Loop(168.0f, 16, [](Score& score, float beat) {
        constexpr std::array<Chord, 4> chords = {{{50, true}, {46, false}, {48, false}, {45, false}}};
        for (int bar = 0; bar < 16; ++bar)
        {
            const Chord& chord = chords[static_cast<std::size_t>(bar / 2) % chords.size()];
            const float at = static_cast<float>(bar) * 4.0f * beat;
            for (int quarter = 0; quarter < 4; ++quarter)
            {
                score.Kick(at + static_cast<float>(quarter) * beat, 1.0f);
            }
            score.Snare(at + beat, 0.6f, 3000 + static_cast<std::uint32_t>(bar));
            score.Snare(at + 3.0f * beat, 0.6f, 3100 + static_cast<std::uint32_t>(bar));
            constexpr std::array<int, 4> shape = {0, 7, 12, 7};
            for (int step = 0; step < 16; ++step)
            {
                const float t = at + 0.25f * beat * static_cast<float>(step);
                score.Hat(t, step % 2 == 0 ? 0.2f : 0.12f, 4000 + static_cast<std::uint32_t>(bar * 16 + step));
                const int third = chord.minor ? 3 : 4;
                // Steps 5 and 13 of each bar replace the shape's fifth with the chord's third an
                // octave up: over {50, minor}, step 5 plays 50 + 12 + 15 = 77.
                const int interval = step % 8 == 5 ? third + 12 : shape[static_cast<std::size_t>(step) % shape.size()];
                score.Note(t, 0.22f * beat, chord.root + 12 + interval, Wave::Saw, 0.1f, 0.002f, 0.12f * beat, 3200.0f);
            }
            for (int eighth = 0; eighth < 8; ++eighth)
            {
                score.Note(at + 0.5f * beat * static_cast<float>(eighth), 0.4f * beat, chord.root - 12,
                           Wave::Square, 0.25f, 0.002f, 0.25f * beat, 700.0f);
            }
        }
    });
}

// Ambient: long overlapping pads and a few distant bells.
Samples Menu()
{
    return Loop(70.0f, 6, [](Score& score, float beat) {
        constexpr std::array<Chord, 3> chords = {{{53, false}, {50, true}, {46, false}}};
        for (int bar = 0; bar < 6; ++bar)
        {
            const Chord& chord = chords[static_cast<std::size_t>(bar / 2) % chords.size()];
            const float at = static_cast<float>(bar) * 4.0f * beat;
            // Pads last six beats while bars last four, so each chord overlaps the next by two
            // beats; the last bar's tail reaches the loop's start through Loop's second pass.
            Triad(score, at, 6.0f * beat, chord, 0.14f);
            score.Pad(at, 6.0f * beat, chord.root + 11, 0.08f);
            score.Pad(at, 6.0f * beat, chord.root - 12, 0.2f);
            const int bell = chord.root + 24 + (bar % 2 == 0 ? 7 : 4);
            score.Note(at + 1.5f * beat, 3.0f * beat, bell, Wave::Sine, 0.15f, 0.003f, 1.2f * beat);
        }
    });
}

// A falling phrase over a dark chord, once.
Samples GameOver()
{
    const Synth synth(kMusicRate);
    Samples out;
    Score score(synth, out, 0.0f);
    constexpr std::array<int, 6> fall = {76, 74, 72, 71, 69, 64};
    float at = 0.0f;
    for (std::size_t i = 0; i < fall.size(); ++i)
    {
        // Each note lasts 0.6 s longer than the step to the next, so neighbouring notes overlap;
        // the steps grow 0.35, 0.45 up to 0.85 s, which puts the closing chord at 3.6 s.
        const float seconds = 0.35f + 0.1f * static_cast<float>(i);
        score.Note(at, seconds + 0.6f, fall[i], Wave::Triangle, 0.5f, 0.01f, 0.45f);
        score.Note(at, seconds + 0.6f, fall[i] - 12, Wave::Sine, 0.3f, 0.01f, 0.45f);
        at += seconds;
    }
    // 45, 48 and 52 stack 3 then 4 semitones, a minor triad, over a long note at 33, an octave
    // below 45.
    score.Pad(at, 2.5f, 45, 0.4f);
    score.Pad(at, 2.5f, 48, 0.4f);
    score.Pad(at, 2.5f, 52, 0.4f);
    score.Note(at, 2.5f, 33, Wave::Sine, 0.6f, 0.02f, 0.9f);
    NormaliseLoudness(out, kMusicRate, kMusicLoudness);
    return out;
}

// A crowd's excited swell: many voices of band-passed noise rising and falling, with cheers.
Samples Victory()
{
    const Synth synth(kMusicRate);
    Samples out = synth.Noise(6.0f, 5000);
    synth.BandPass(out, 700.0f, 0.6f);
    synth.Swell(out, 2.5f, 3.0f);
    // Reseeding the shared generator gives the 40 cheers the same times and pitches on every run,
    // whatever was drawn before; start times fall between 0.8 and 4.4 s and pitches between 250
    // and 650 Hz.
    Math::SeedRandomGenerator(5001);
    for (int voice = 0; voice < 40; ++voice)
    {
        const float at = 0.8f + 3.6f * static_cast<float>(Math::NextRandomValue()) / Math::RandomValueMaximum;
        const float pitch = 250.0f + 400.0f * static_cast<float>(Math::NextRandomValue()) / Math::RandomValueMaximum;
        Samples cheer = synth.Tone({Wave::Saw, 0.6f, pitch, pitch * 1.3f, 6.0f, 0.04f});
        synth.BandPass(cheer, 1200.0f, 1.5f);
        synth.Swell(cheer, 0.1f, 0.3f);
        MixInto(out, cheer, 0.25f, synth.Length(at));
    }
    // Sets the length to 6 seconds, whatever the mixes left.
    out.resize(synth.Length(6.0f));
    NormaliseLoudness(out, kMusicRate, kMusicLoudness);
    return out;
}

// Applause: hundreds of claps, thick at first, thinning out.
Samples StageCleared()
{
    const Synth synth(kMusicRate);
    Samples out(synth.Length(6.0f), 0.0f);
    Math::SeedRandomGenerator(6000);
    for (int clap = 0; clap < 700; ++clap)
    {
        const float u = static_cast<float>(Math::NextRandomValue()) / Math::RandomValueMaximum;
        // Squaring a uniform draw crowds the claps toward the start: u = 0.5 lands at 1.45 s, so
        // half the claps fall in the first quarter of the 5.8 s span.
        const float at = 5.8f * u * u; // denser near the start
        Samples burst = synth.Noise(0.03f, 7000 + static_cast<std::uint32_t>(clap));
        // The band centre cycles through seven values by clap number, 1000 to 2500 Hz in steps of
        // 250.
        synth.BandPass(burst, 1000.0f + 1500.0f * static_cast<float>(clap % 7) / 6.0f, 1.4f);
        synth.Envelope(burst, 0.0005f, 0.006f);
        MixInto(out, burst, 1.0f, synth.Length(at));
    }
    out.resize(synth.Length(6.0f));
    synth.Swell(out, 0.3f, 1.5f);
    NormaliseLoudness(out, kMusicRate, kMusicLoudness);
    return out;
}

} // namespace

Samples RenderTrack(std::string_view path)
{
    struct Entry
    {
        std::string_view folder;
        Samples (*render)();
    };
    constexpr std::array<Entry, 7> tracks = {{
        {"TutorialSoundtrack", Tutorial},
        {"CampaignSoundtrack", Campaign},
        {"SurvivalSoundtrack", Survival},
        {"Menu", Menu},
        {"GameOver", GameOver},
        {"Victory", Victory},
        {"StageCleared", StageCleared},
    }};
    for (const Entry& entry : tracks)
    {
        // Appended, not "literal" + string: gcc 12 warns of an overlapping copy in that operator
        // (a false -Wrestrict).
        std::string wanted = "\\";
        wanted += entry.folder;
        wanted += '\\';
        // With backslashes on both sides, the path must hold the whole folder name, such as
        // \Menu\, not just contain the word; the first matching entry in table order wins.
        if (path.find(wanted) != std::string_view::npos)
        {
            return entry.render();
        }
    }
    // A path that names none of the folders gives an empty buffer.
    return {};
}

} // namespace Resgen

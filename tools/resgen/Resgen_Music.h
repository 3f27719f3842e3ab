#pragma once
// The juke-boxes' music: short pieces composed in code. Tracks that repeat are whole bars,
// rendered twice with the second pass kept, so the notes sounding over the end continue
// into the start and the loop has no seam.

#include "tools/resgen/Resgen_Synth.h"

#include <string_view>

namespace Resgen
{

constexpr int kMusicRate = 22050;

// The track for a juke-box file (chosen by its folder); empty for an unknown folder.
Samples RenderTrack(std::string_view path);

} // namespace Resgen

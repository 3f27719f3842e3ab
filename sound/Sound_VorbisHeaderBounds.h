#pragma once
// Bounds on the header packets of Ogg Vorbis streams, shared by the page walk
// (Sound_OggPageWalk.h) and the setup header's check (Sound_VorbisSetup.h), which sits below it.

#include <cstddef>

// The header packets held at once while they are read (a comment header may carry pictures;
// a setup header is one of them), and the streams whose headers are read at once, and that a
// link begins.
constexpr std::size_t kMostVorbisHeaderBytes = 16u << 20;
constexpr std::size_t kMostOggStreamsAtOnce = 16;

#pragma once
// Encodes WAV files into Ogg Vorbis with the variable-bit-rate encoder.

#include "sound/Sound_SoundData.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <cstdio>

// Encoder quality of the five presets (0 to 4); any other preset gives 0.4.
float GetWavToOggQuality(std::uint32_t preset);

// The converter behind the sound engine's ConvertWavToOgg: the preset's quality, then EncodeWavFileToOgg.
bool ConvertWavToOgg(const Core::String& inputFileName, const Core::String& outputFileName,
                     std::uint32_t preset);

// True when the whole WAV input was encoded and written. Ogg input is refused. Every output
// stream takes the next serial number of the process, counted from 3333.
bool EncodeWavFileToOgg(const Core::String& inputFileName, const Core::String& outputFileName, float quality);

// Reads up to `framesWanted` frames from the open WAV file of `wave` (positioned after
// `framesAlreadyRead` frames of its data) into per-channel float buffers in Vorbis channel order.
// Answers the frames converted; 0 at the end of the data.
std::uint32_t ConvertPcmToFloat(const WaveInfo& wave, float** channelBuffers, std::uint32_t framesWanted,
                                std::uint32_t framesAlreadyRead);

// Writes the page header, then its body; answers the bytes written.
std::size_t WriteOggPage(const ogg_page& page, std::FILE* output);

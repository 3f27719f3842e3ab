#pragma once
// A bounded reading of a Vorbis setup header (the third header packet of a stream), made
// before libvorbis decodes any audio with it: libvorbis 1.3.7 accepts a codebook of no
// dimensions and later divides by its dimension count while decoding residues (an integer
// division by zero that ends the process), or loops over it without end. We cannot change the
// library, so such headers are refused here.

#include <cstddef>
#include <string>

// Empty when the header is safe to decode with; otherwise the reason, for a refusal line.
// Never reads past `size` bytes and never trusts a count before the bits behind it exist.
std::string FindUnsafeVorbisSetup(const unsigned char* packet, std::size_t size);

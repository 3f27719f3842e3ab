#pragma once
// Pictures read and their texture levels built ahead of their textures, on worker threads: a level
// about to be built names its sheets, and each texture then made from one of them takes the
// prepared levels (waiting for them if a worker is still on it, or building them itself if none has
// begun) instead of decoding on the rendering thread. The levels are the same bytes either way.
// Nothing outlives the build: DropPreparedTextures frees whatever no texture took.

#include "core/Core_String.h"
#include "renderer/Renderer_Surface.h"

#include <cstddef>
#include <vector>

namespace Renderer
{

struct PreparedTexture
{
    int width = 0;  // the picture's
    int height = 0;
    std::vector<TextureLevel> levels;
};

// Starts preparing the pictures (a repeated name once) for textures with or without mipmaps, with
// the driver's limits read now; an earlier preparation is dropped first. Names of living textures
// are left out, and nothing is prepared while a texture maker is installed. Rendering thread only.
void PrepareTextures(const std::vector<Core::String>& fileNames, bool mipmaps);

// Waits for the workers and frees every prepared picture not taken.
void DropPreparedTextures();

// The prepared levels of a picture, taken out, when it was named by the preparation under way with
// these settings and could be read; otherwise false and the caller loads the picture itself.
bool TakePreparedTexture(const Core::String& fileName, bool mipmaps, bool freeSizes, int maximum,
                         PreparedTexture& out);

// The worker threads the preparation under way started (none without one).
std::size_t GetPreparationWorkerCount();

} // namespace Renderer

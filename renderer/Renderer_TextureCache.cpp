#include "renderer/Renderer_TextureCache.h"

// Nothing is cached yet: the textures that fill the cache come with the texture classes.
void TextureCache::Create() {}

void TextureCache::Destroy() {}

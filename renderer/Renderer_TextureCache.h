#pragma once
// The process-wide cache of textures by file name. The OpenGL renderer creates it when it
// is built and destroys it when it goes.

class TextureCache
{
public:
    static void Create();
    static void Destroy();
};

#pragma once
// The process-wide cache of textures by file name. The OpenGL renderer creates it when it
// is built and destroys it when it goes. It holds no references: a texture stays in it
// exactly as long as it lives.

#include "core/Core_String.h"

#include <cstddef>

namespace Renderer
{
class TextureOGL;
}

class TextureCache
{
public:
    static void Create();
    static void Destroy();
    static bool Exists();
    static Renderer::TextureOGL* Find(const Core::String& fileName);
    static std::size_t GetCount();

    // Kept by the textures themselves: entered at creation, removed by the destructor.
    static void Insert(const Core::String& fileName, Renderer::TextureOGL* texture);
    static void Remove(const Core::String& fileName, Renderer::TextureOGL* texture);
};

#pragma once
// OpenGL textures made from image files and shared by file name.

#include "renderer/Renderer_ITexture.h"
#include "renderer/Renderer_Surface.h"

#include <cstdint>

namespace Renderer
{

class TextureOGL : public ITexture
{
public:
    TextureOGL(const Core::String& fileName, bool mipmaps);
    ~TextureOGL() override;

    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetFormat() override { return format; }
    int GetType() override { return 1; }
    unsigned int GetTextureName() override { return textureName; }
    void Reload() override;
    void ReleaseGLTexture() override;
    bool HasMipmaps() override { return mipmapped != 0; }
    const Core::String& GetFileName() override { return fileName; }

    std::size_t GetSize() const override { return sizeof(TextureOGL); }
    // Loading from a serialising file stays reachable beside the picture loading below.
    using ITexture::Load;

private:
    void Load();
    bool LoadScaled(bool mipmaps, bool freeSizes, int maximum);
    void Upload(const Surface& surface, bool mipmaps);
    void UploadLevels(const std::vector<TextureLevel>& levels);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t textureName = 0;
    std::int32_t format = 0;
    Core::String fileName;
    std::uint8_t mipmapsRequested = 0;
    std::uint8_t mipmapped = 0;
};

// The texture living under exactly this name, or a new one (the mipmap flag of a
// request for a living texture is ignored). Callers give the full path. While a texture
// maker is installed, the maker answers instead.
TextureHandle CreateTexture(const Core::String& fileName, bool mipmaps);

// Makes textures without a graphics context (tests install one). Answers the maker it replaced;
// null puts the OpenGL textures back.
using TextureMaker = TextureHandle (*)(const Core::String& fileName, bool mipmaps);
TextureMaker SetTextureMaker(TextureMaker maker);
TextureMaker GetTextureMaker();

// Whether the driver takes textures of any size (test switch aside).
bool TexturesMayHaveFreeSizes();
int GetMaximumTextureSize();

} // namespace Renderer

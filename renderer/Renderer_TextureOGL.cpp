/*
 * Makes OpenGL textures from image files and shares them by name. CreateTexture asks an installed
 * maker first, then the cache, and only then builds a TextureOGL. Loading tries a prepared
 * texture, then a decoded picture whose levels are built in software, and last a Surface that GLU
 * scales or mipmaps on upload. Width and height report the source picture, not the uploaded level.
 */
#include "renderer/Renderer_TextureOGL.h"

#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_PowerOfTwo.h"
#include "renderer/Renderer_PreparedTextures.h"
#include "renderer/Renderer_TextureCache.h"

#include "pal/PAL_Image.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace Renderer
{

namespace
{
// Restores the unpack alignment on every way out.
struct UnpackAlignmentOne
{
    UnpackAlignmentOne()
    {
        // The current alignment is saved first so the destructor can put it back.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackAlignmentOne() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved); }
    // 4 is OpenGL's initial unpack alignment.
    GLint saved = 4;
};
} // namespace

namespace
{
// Null means CreateTexture makes real OpenGL textures.
TextureMaker g_textureMaker = nullptr;
} // namespace

TextureMaker SetTextureMaker(TextureMaker maker)
{
    TextureMaker previous = g_textureMaker;
    g_textureMaker = maker;
    return previous;
}

TextureMaker GetTextureMaker()
{
    return g_textureMaker;
}

TextureHandle CreateTexture(const Core::String& fileName, bool mipmaps)
{
    // An installed maker answers before the cache is consulted, so its textures never enter the
    // cache here.
    if (g_textureMaker)
        return g_textureMaker(fileName, mipmaps);
    if (TextureOGL* living = ::TextureCache::Find(fileName))
        return TextureHandle(living);
    auto* texture = CORE_NEW TextureOGL(fileName, mipmaps);
    ::TextureCache::Insert(fileName, texture);
    return TextureHandle(texture);
}

// ---- driver limits ----

bool TexturesMayHaveFreeSizes()
{
    return HasGLExtension("GL_ARB_texture_non_power_of_two");
}

int GetMaximumTextureSize()
{
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    // When the query gives zero or less, 1024 is assumed.
    return maximum > 0 ? maximum : 1024;
}

// ---- texture ----

TextureOGL::TextureOGL(const Core::String& name, bool mipmaps) : fileName(name)
{
    mipmapsRequested = mipmaps ? 1 : 0;
    Load();
}

TextureOGL::~TextureOGL()
{
    ::TextureCache::Remove(fileName, this);
    // The texture leaves the cache before its OpenGL name is freed.
    ReleaseGLTexture();
}

void TextureOGL::ReleaseGLTexture()
{
    if (textureName != 0)
    {
        GLuint name = textureName;
        glDeleteTextures(1, &name);
    }
    // A kept name could later delete another texture that reused it.
    textureName = 0;
}

void TextureOGL::Reload()
{
    // The old name is freed first; Load generates a new one and would otherwise leak it.
    ReleaseGLTexture();
    Load();
}

void TextureOGL::Load()
{
    int maximum = GetMaximumTextureSize();
    bool freeSizes = TexturesMayHaveFreeSizes();
    // Set here because UploadLevels never sets it, while Upload overwrites it.
    mipmapped = mipmapsRequested;
    if (LoadScaled(mipmapsRequested != 0, freeSizes, maximum))
        return;
    Surface surface(fileName);
    Upload(surface, mipmapsRequested != 0);
}

bool TextureOGL::LoadScaled(bool mipmaps, bool freeSizes, int maximum)
{
    // Cleared so a failed attempt leaves no size from an earlier load.
    width = height = format = 0;
    PreparedTexture prepared;
    if (TakePreparedTexture(fileName, mipmaps, freeSizes, maximum, prepared))
    {
        width = prepared.width;
        height = prepared.height;
        UploadLevels(prepared.levels);
        return true;
    }
    PAL::Bitmap bitmap;
    if (!PAL::LoadImageFile(fileName, bitmap))
        return false;
    width = bitmap.width;
    // The picture's size is kept even when level 0 is resized; for example, a 640 x 480 picture
    // without free sizes reports 640 x 480 while the uploaded texture is 512 x 512.
    height = bitmap.height;
    UploadLevels(BuildTextureLevels(bitmap, mipmaps, freeSizes, maximum));
    return true;
}

void TextureOGL::UploadLevels(const std::vector<TextureLevel>& levels)
{
    UnpackAlignmentOne alignment;
    GLuint name = 0;
    glGenTextures(1, &name);
    // Stored before uploading so ReleaseGLTexture can free the name.
    textureName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // Entry i becomes mipmap level i; a single entry means no mipmaps.
    for (std::size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, levels[i].width, levels[i].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[i].pixels.data());
}

void TextureOGL::Upload(const Surface& surface, bool mipmaps)
{
    format = 0;
    width = surface.GetWidth();
    height = surface.GetHeight();
    UnpackAlignmentOne alignment;
    GLuint name = 0;
    glGenTextures(1, &name);
    textureName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    if (mipmaps)
    {
        mipmapped = 1;
        // GLU scales to powers of two and builds the whole chain itself, so the size checks below
        // are skipped in this branch.
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, surface.GetPixels());
        return;
    }
    mipmapped = 0;
    int maximum = GetMaximumTextureSize();
    bool freeSizes = TexturesMayHaveFreeSizes();
    bool tooLarge = maximum < width || maximum < height;
    bool needsPowers = !freeSizes && (!IsPowerOfTwo(static_cast<std::uint32_t>(width)) ||
                                      !IsPowerOfTwo(static_cast<std::uint32_t>(height)));
    // Either case resizes to powers of two: a 640 x 480 surface with free sizes and a maximum of
    // 512 is too large, and it becomes min(512, 512) by min(512, 512), which is 512 x 512.
    if (tooLarge || needsPowers)
    {
        int newWidth = std::min(static_cast<int>(NearestPowerOfTwo(static_cast<std::uint32_t>(width))), maximum);
        int newHeight = std::min(static_cast<int>(NearestPowerOfTwo(static_cast<std::uint32_t>(height))), maximum);
        // Four bytes per pixel; the size is computed in size_t so the product cannot overflow int.
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(newWidth) * newHeight * 4);
        gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, surface.GetPixels(), newWidth, newHeight,
                      GL_UNSIGNED_BYTE, scaled.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, newWidth, newHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
        return;
    }
    // The size is allowed and the maximum is not exceeded, so the surface is uploaded as it is.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface.GetPixels());
}

} // namespace Renderer

#pragma once
// A texture as the renderer and the effects see it; the OpenGL texture made from an
// image file implements it.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

namespace Renderer
{

class ITexture : public Core::Object
{
public:
    // Size of the image as read from its file, before any rescaling.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetFormat() = 0;
    // 1 for a two-dimensional texture; the renderer binds any other type as one-dimensional.
    virtual int GetType() = 0;
    virtual unsigned int GetTextureName() = 0;
    virtual void Reload() = 0;
    virtual void ReleaseGLTexture() = 0;
    virtual bool HasMipmaps() = 0;
    virtual const Core::String& GetFileName() = 0;
};

using TextureHandle = Core::ObjectHandle<ITexture>;

} // namespace Renderer

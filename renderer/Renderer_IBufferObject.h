#pragma once
// A vertex or index buffer placed on the renderer's streams. Nothing in the engine makes
// one yet; the renderer only needs these four operations of it.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"

namespace Renderer
{

class IBufferObject : public Core::Object
{
public:
    // Told when the renderer places the buffer on a stream or as its index buffer.
    virtual void Bind() = 0;
    // Told when another buffer (or none) replaces it there.
    virtual void Unbind() = 0;
    virtual bool HasIndices32() = 0;
    // Start of the data, used as the base address when drawing indices from the buffer.
    virtual const void* GetDataAddress() = 0;
};

using BufferObjectHandle = Core::ObjectHandle<IBufferObject>;

} // namespace Renderer

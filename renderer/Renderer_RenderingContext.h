#pragma once
// The window's OpenGL context.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "pal/PAL_GLContext.h"

namespace PAL
{
class Window;
}

namespace Renderer
{

// Two name lists: the first stays empty, the second takes the window-system extensions
// (none on this platform).
struct OpenGLExtensions
{
    void Fill();

    Core::StringList first;
    Core::StringList windowSystem;
};

class RenderingContext : public Core::Object
{
public:
    // Creates a compatibility context for the window. A failure ends the program with a
    // report (a renderer cannot work without one).
    explicit RenderingContext(PAL::Window* window);
    // Makes no context current and deletes this one.
    ~RenderingContext() override;
    std::size_t GetSize() const override { return sizeof(RenderingContext); }

    // Moves to `newWindow` when one is given (releasing the old window first), then makes
    // the context current there and fetches the entry points anew.
    bool MakeCurrent(PAL::Window* newWindow = nullptr);

    PAL::Window* GetWindow() const { return window; }
    const OpenGLExtensions& GetExtensions() const { return extensions; }

private:
    OpenGLExtensions extensions;
    PAL::Window* window;
    PAL::GLContextHandle context = nullptr;
    int pixelFormat = 0;
};

using RenderingContextHandle = Core::ObjectHandle<RenderingContext>;

} // namespace Renderer

/*
 * Holds a window rectangle that brackets drawing: Apply saves the renderer's viewport and scissor
 * and limits both to the rectangle, and Restore sets the saved pair back, so the two calls pair in
 * that order. Clearing uses the stored colour, and DrawBackground queues the background texture as
 * a quad covering the rectangle.
 */
#include "scene/Engine_Viewport.h"

#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_ScreenObject.h"

namespace Engine
{

// Until Apply runs, the saved viewport is the rectangle itself and the saved scissor is the
// header's default, which is what Restore would set.
Viewport::Viewport(std::int32_t x_, std::int32_t y_, std::int32_t width_, std::int32_t height_,
                   std::int32_t reserved_)
    : x(x_), y(y_), width(width_), height(height_), reserved(reserved_),
      savedViewport{x_, y_, width_, height_, 0.0f, 1.0f}
{
}

void Viewport::SetBackground(const Core::String& fileName)
{
    background = Renderer::CreateTexture(fileName, false);
}

void Viewport::Apply(Renderer::IRenderer& renderer)
{
    savedViewport = renderer.GetViewport();
    renderer.GetScissor(savedScissor);
    renderer.SetViewport(Renderer::ViewportRecord{x, y, width, height, 0.0f, 1.0f});
    renderer.SetScissor(Renderer::ScissorState(x, y, width, height, true));
}

void Viewport::Restore(Renderer::IRenderer& renderer)
{
    renderer.SetViewport(savedViewport);
    renderer.SetScissor(savedScissor);
}

void Viewport::Clear(Renderer::IRenderer& renderer)
{
    renderer.ClearAll(clearColor, 1.0f, 0);
}

void Viewport::ClearColorBuffer(Renderer::IRenderer& renderer)
{
    renderer.ClearColorBuffer(clearColor);
}

void Viewport::DrawBackground()
{
    RenderQueue* queue = RenderQueue::GetInstance();
    if (!background || !queue)
        return;
    TextRenderContext record;
    // Corners run counter-clockwise from the bottom-left in window pixels, and the texture
    // coordinates span the whole picture from 0 to 1.
    const float left = static_cast<float>(x), bottom = static_cast<float>(y);
    const float right = static_cast<float>(x + width), top = static_cast<float>(y + height);
    record.corners[0].Set(left, bottom, 0.0f);
    record.corners[1].Set(right, bottom, 0.0f);
    record.corners[2].Set(right, top, 0.0f);
    record.corners[3].Set(left, top, 0.0f);
    record.texCoords[0] = {0.0f, 0.0f};
    record.texCoords[1] = {1.0f, 0.0f};
    record.texCoords[2] = {1.0f, 1.0f};
    record.texCoords[3] = {0.0f, 1.0f};
    record.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    record.texture = background;
    queue->AddText(record);
}

} // namespace Engine

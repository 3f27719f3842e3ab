// How the render queue draws: the passes of a flush, one item, one screen record.

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_ScissorState.h"
#include "scene/Engine_PixelGrid.h"
#include "scene/Engine_RenderQueue.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
// Builds an orthographic projection spanning left to right and bottom to top; the screen-space
// passes give it pixel bounds, so one unit is one pixel.
Math::Matrix4x4 Orthographic(float left, float right, float bottom, float top)
{
    Math::Matrix4x4 matrix;
    matrix.MakeOrthographic(left, right, bottom, top);
    return matrix;
}

// Technique 0 and its pass 0 of an effect; either may be missing.
struct EffectParts
{
    // A null effect leaves all three handles empty, and a missing technique leaves the pass empty
    // too, so every caller tests each handle before use; the texture comes from the effect's slot
    // 1 whether or not a technique exists.
    explicit EffectParts(const Renderer::EffectHandle& effect)
    {
        if (!effect)
            return;
        technique = effect->GetTechnique(0);
        texture = effect->GetTexture(1);
        if (technique)
            pass = technique->GetPass(0);
    }
    Renderer::TechniqueHandle technique;
    Renderer::PassHandle pass;
    Renderer::TextureHandle texture;
};

// Besides pointing the renderer at the record's corners, indices and texture coordinates, it
// clears the colour, secondary colour and normal arrays so arrays left by an earlier draw do not
// feed this one; ScreenArraysOff must follow the draw.
void SetScreenArrays(Renderer::IRenderer& renderer, const ScreenObject& record)
{
    renderer.SetWorldMatrix(*record.GetWorldMatrix());
    renderer.SetTextureMatrix(0, *record.GetTextureMatrix());
    renderer.SetColorArray(nullptr);
    renderer.SetSecondaryColorArray(nullptr);
    renderer.SetNormalArray(nullptr);
    renderer.SetVertexArray(record.GetVertices());
    renderer.SetIndexArray16(record.GetIndices());
    renderer.SetTexCoordArray(0, record.GetTexCoords());
    renderer.SetCurrentColor(record.GetColor());
}

// Unbinds every array SetScreenArrays bound, so nothing points into the record after its draw; the
// world matrix, texture matrix and current colour are left as set.
void ScreenArraysOff(Renderer::IRenderer& renderer)
{
    renderer.SetColorArray(nullptr);
    renderer.SetSecondaryColorArray(nullptr);
    renderer.SetNormalArray(nullptr);
    renderer.SetVertexArray(nullptr);
    renderer.SetIndexArray16(nullptr);
    renderer.SetTexCoordArray(0, nullptr);
}
} // namespace

// The projection spans the viewport's own window rectangle, offset by its x and y, so these
// records are placed in window pixels; the view becomes identity, and both matrices are restored
// at the end.
void RenderQueue::DrawTextRecords()
{
    Renderer::IRenderer& r = *renderer;
    const Renderer::ViewportRecord viewport = r.GetViewport();
    const Math::Matrix4x4 savedView = r.GetViewMatrix();
    r.SetViewMatrix(Math::Matrix4x4());
    const Math::Matrix4x4 savedProjection = r.GetProjectionMatrix();
    r.SetProjectionMatrix(Orthographic(static_cast<float>(viewport.x), static_cast<float>(viewport.x + viewport.width),
                                       static_cast<float>(viewport.y),
                                       static_cast<float>(viewport.y + viewport.height)));

    // A run of records sharing texture, technique and pass binds, saves, applies and restores once.
    const EffectParts none{Renderer::EffectHandle()};
    for (std::size_t i = 0; i < textRecords.size(); ++i)
    {
        TextRenderContext& record = textRecords[i];
        const EffectParts current(record.effect);
        // Out-of-range neighbours use `none`, whose handles are all empty. Example: three records
        // sharing texture T and technique K; record 0 binds T and saves K, record 1 binds nothing,
        // and record 2 restores K and unbinds T.
        const EffectParts previous = i > 0 ? EffectParts(textRecords[i - 1].effect) : none;
        const EffectParts next = i + 1 < textRecords.size() ? EffectParts(textRecords[i + 1].effect) : none;
        const Renderer::TextureHandle previousTexture = i > 0 ? textRecords[i - 1].texture : Renderer::TextureHandle();
        const Renderer::TextureHandle nextTexture =
            i + 1 < textRecords.size() ? textRecords[i + 1].texture : Renderer::TextureHandle();

        // A record without a texture binds nothing and leaves whatever is bound; a textured record
        // unbinds only when the next record's texture differs.
        if (record.texture && record.texture != previousTexture)
            r.SetTexture(0, record.texture);
        if (current.technique && current.technique != previous.technique)
            current.technique->SaveStates();
        if (current.pass && current.pass != previous.pass)
            current.pass->Apply();
        SetScreenArrays(r, record);
        r.SetPrimitiveType(4);
        // For a TextRenderContext the count is always 6, so the draw covers indices 0 to 5; the
        // zero test keeps count - 1 from reaching -1.
        const std::int32_t count = record.GetIndexCount();
        if (count != 0)
            r.DrawRange(0, count - 1);
        ScreenArraysOff(r);
        if (current.technique && current.technique != next.technique)
            current.technique->RestoreStates();
        if (record.texture && record.texture != nextTexture)
            r.SetTexture(0, Renderer::TextureHandle());
    }

    // Each record overwrote texture matrix 0, which is reset to identity rather than to a saved
    // value.
    r.SetTextureMatrix(0, Math::Matrix4x4());
    r.SetProjectionMatrix(savedProjection);
    r.SetViewMatrix(savedView);
}

Math::Matrix4x4 RenderQueue::OverlayProjection(int width, int height)
{
    Math::Matrix4x4 projection;
    // The overlay's z = 0 plane is drawn only while OverlayView's distance for the window height
    // lies between this near plane of 1 and far plane of 10000.
    projection.MakePerspective(45.0f, static_cast<float>(width) / static_cast<float>(height), 1.0f, 10000.0f);
    return projection;
}

Math::Matrix4x4 RenderQueue::OverlayView(int height)
{
    // At this distance the plane z = 0 shows exactly `height` units from bottom to top.
    const float distance = static_cast<float>(height / (2.0 * std::tan(0.39269908169872414)));
    Math::Matrix4x4 view;
    // Only z changes from identity, so overlay coordinate (0, 0) lands at the window's centre.
    view.MakeTranslation(0.0f, 0.0f, -distance);
    return view;
}

Math::Matrix4x4 RenderQueue::DrawnWorldMatrix(const RenderItem& item, const Renderer::EffectHandle& effect) const
{
    // Returns the item's own matrix unchanged without a renderer, for primitive types other than
    // 4, and for particles.
    if (!renderer || item.primitiveType != 4 || item.particle)
        return item.worldMatrix;
    TexelGrid grid;
    if (item.quad)
    {
        // The unit quad from -0.5 to 0.5 shows one frame: the texture matrix scales it to the
        // frame's share of the sheet.
        if (!item.texture || item.texture->GetWidth() <= 0 || item.texture->GetHeight() <= 0)
            return item.worldMatrix;
        // Texels per unit are the texture matrix's scale times the texture size: a 256-texel-wide
        // sheet with m[0] = 0.25 gives 64 texels across the unit quad.
        grid.texelsPerUnitX = std::fabs(item.textureMatrix.m[0]) * item.texture->GetWidth();
        grid.texelsPerUnitY = std::fabs(item.textureMatrix.m[5]) * item.texture->GetHeight();
        grid.cornerX = grid.cornerY = -0.5;
    }
    else if (!item.texelUnits || !effect || !effect->GetTexture(1))
        return item.worldMatrix;
    // Non-quad items reach here only with texelUnits and a slot-1 texture on the effect, and use
    // the grid's default values.
    return AlignTexelsToPixels(item.worldMatrix, renderer->GetProjectionMatrix(), renderer->GetViewMatrix(),
                               renderer->GetViewport(), grid);
}

// Draws one queued item with state bound for it alone; each item saves, applies and restores its
// own technique and pass.
void RenderQueue::DrawItem(const RenderItem& item, const Math::Matrix4x4& savedView)
{
    Renderer::IRenderer& r = *renderer;
    if (item.identityView)
        r.SetViewMatrix(Math::Matrix4x4());
    // Writing the texture into slot 1 before EffectParts reads it is what binds a quad's or
    // particle's texture to unit 0, but only when the chosen effect is item.effect, that is for
    // primitive types other than 0 and 1.
    if ((item.quad || item.particle) && item.effect)
        item.effect->SetTexture(1, item.texture);

    const Renderer::EffectHandle& effect =
        item.primitiveType == 1 ? coloredEffect : (item.primitiveType == 0 ? coloredEffect2 : item.effect);
    const EffectParts parts(effect);
    r.SetPrimitiveType(item.primitiveType);
    r.SetTexture(0, parts.texture);

    // The blend factors are applied only when the chosen effect really is a ParticleEffect;
    // otherwise the cast yields null and this step is skipped.
    if (item.particle)
        if (auto* particle = dynamic_cast<Renderer::ParticleEffect*>(effect.Get()))
        {
            particle->SetSourceFactor(item.sourceBlendFactor);
            particle->SetDestinationFactor(item.destinationBlendFactor);
            particle->ApplyParameters();
        }

    if (parts.technique)
        parts.technique->SaveStates();
    if (parts.pass)
        parts.pass->Apply();

    const std::size_t batch = static_cast<std::size_t>(item.batchIndex);
    // Computed after the identity view is set, so an identityView item is aligned against the view
    // it is actually drawn with.
    const Math::Matrix4x4 world = DrawnWorldMatrix(item, effect);
    // Meshes without a vertex buffer draw from client arrays and the rest from buffers; both set
    // colour, world and texture matrix between bind and draw. Mesh-less items draw vertexCount raw
    // vertices with their unaligned world matrix.
    if (item.mesh && !item.mesh->GetVertexBuffer())
    {
        item.mesh->BindArrays(r);
        r.SetCurrentColor(item.color);
        r.SetWorldMatrix(world);
        r.SetTextureMatrix(0, item.textureMatrix);
        item.mesh->DrawBatch(r, batch);
        item.mesh->UnbindArrays(r);
    }
    else if (item.mesh)
    {
        item.mesh->BindBuffers(r);
        r.SetCurrentColor(item.color);
        r.SetWorldMatrix(world);
        r.SetTextureMatrix(0, item.textureMatrix);
        item.mesh->DrawBatchFromBuffers(r, batch);
        item.mesh->UnbindBuffers(r);
    }
    else
    {
        r.SetWorldMatrix(item.worldMatrix);
        r.SetVertexArray(item.vertices);
        r.SetCurrentColor(item.color);
        if (item.vertices)
            r.Draw(item.vertexCount);
        r.SetVertexArray(nullptr);
        r.SetColorArray(nullptr);
    }

    if (parts.technique)
        parts.technique->RestoreStates();
    // Unit 0 is always unbound afterwards, so the next item never inherits this texture.
    r.SetTexture(0, Renderer::TextureHandle());
    if (item.identityView)
        r.SetViewMatrix(savedView);
}

// The view is read once per bucket, so every identityView item restores to the view the bucket
// started with; an empty bucket returns before touching the renderer. The bucket's order must hold
// an index for each item.
void RenderQueue::DrawBucket(Bucket& bucket)
{
    if (bucket.items.empty())
        return;
    const Math::Matrix4x4 savedView = renderer->GetViewMatrix();
    for (std::size_t i = 0; i < bucket.items.size(); ++i)
        DrawItem(bucket.InOrder(i), savedView);
}

// Saves and applies coloredEffect once around all line items rather than once per item; each item
// sets its own world matrix and one current colour, and binds no texture.
void RenderQueue::DrawLineBucket()
{
    Renderer::IRenderer& r = *renderer;
    const EffectParts parts(coloredEffect);
    if (parts.technique)
        parts.technique->SaveStates();
    if (parts.pass)
        parts.pass->Apply();
    for (std::size_t i = 0; i < lineBucket.items.size(); ++i)
    {
        const RenderItem& item = lineBucket.InOrder(i);
        r.SetWorldMatrix(item.worldMatrix);
        r.SetPrimitiveType(1);
        r.SetVertexArray(item.vertices);
        r.SetCurrentColor(item.color);
        if (item.vertices)
            r.Draw(item.vertexCount);
        r.SetVertexArray(nullptr);
        r.SetColorArray(nullptr);
    }
    if (parts.technique)
        parts.technique->RestoreStates();
}

// Like the line pass but with coloredEffect2 and per-vertex colours from vertexColors in place of
// a current colour; the colour array is cleared after each item.
void RenderQueue::DrawPointBucket()
{
    Renderer::IRenderer& r = *renderer;
    const EffectParts parts(coloredEffect2);
    if (parts.technique)
        parts.technique->SaveStates();
    if (parts.pass)
        parts.pass->Apply();
    for (std::size_t i = 0; i < pointBucket.items.size(); ++i)
    {
        const RenderItem& item = pointBucket.InOrder(i);
        r.SetWorldMatrix(item.worldMatrix);
        r.SetPrimitiveType(0);
        r.SetVertexArray(item.vertices);
        r.SetColorArray(item.vertexColors);
        if (item.vertices)
            r.Draw(item.vertexCount);
        r.SetVertexArray(nullptr);
        r.SetColorArray(nullptr);
    }
    if (parts.technique)
        parts.technique->RestoreStates();
}

// The stable sort keeps queue order among records with equal keys. Unlike DrawTextRecords, the
// projection starts at 0 rather than the viewport's x and y, and every record binds and releases
// its own state.
void RenderQueue::DrawOrderedTextRecords()
{
    Renderer::IRenderer& r = *renderer;
    std::stable_sort(orderedTextRecords.begin(), orderedTextRecords.end(), &RenderQueue::CompareRecordsByOrder);
    const Renderer::ViewportRecord viewport = r.GetViewport();
    const Math::Matrix4x4 savedView = r.GetViewMatrix();
    const Math::Matrix4x4 savedProjection = r.GetProjectionMatrix();
    r.SetViewMatrix(Math::Matrix4x4());
    r.SetProjectionMatrix(
        Orthographic(0.0f, static_cast<float>(viewport.width), 0.0f, static_cast<float>(viewport.height)));
    for (TextRenderContext& record : orderedTextRecords)
    {
        const EffectParts parts(record.effect);
        if (record.texture)
            r.SetTexture(0, record.texture);
        if (parts.technique)
            parts.technique->SaveStates();
        if (parts.pass)
            parts.pass->Apply();
        SetScreenArrays(r, record);
        r.SetPrimitiveType(4);
        r.DrawRange(0, 5);
        ScreenArraysOff(r);
        if (parts.technique)
            parts.technique->RestoreStates();
        r.SetTexture(0, Renderer::TextureHandle());
    }
    r.SetTextureMatrix(0, Math::Matrix4x4());
    r.SetProjectionMatrix(savedProjection);
    r.SetViewMatrix(savedView);
}

// Prepare runs first, so the effect, texture and world matrix read afterwards are the ones the
// hook left.
void RenderQueue::DrawScreenRecord(ScreenObject& record)
{
    Renderer::IRenderer& r = *renderer;
    record.Prepare();
    const EffectParts parts(record.GetEffect());
    const Renderer::TextureHandle texture = record.GetTexture();
    const Math::Matrix4x4 world = *record.GetWorldMatrix();
    if (texture)
        r.SetTexture(0, texture);
    if (parts.technique)
        parts.technique->SaveStates();
    if (parts.pass)
        parts.pass->Apply();

    r.SetWorldMatrix(world);
    r.SetTextureMatrix(0, *record.GetTextureMatrix());
    r.SetColorArray(nullptr);
    r.SetSecondaryColorArray(nullptr);
    r.SetNormalArray(nullptr);
    r.SetVertexArray(record.GetVertices());
    r.SetIndexArray16(record.GetIndices());
    r.SetTexCoordArray(0, record.GetTexCoords());
    r.SetCurrentColor(record.GetColor());
    r.SetPrimitiveType(record.GetPrimitiveType());

    const std::int32_t count = record.GetIndexCount();
    // Stippling applies only to kind-2 line records that ask for it, and is switched off after the
    // draw so it does not reach later records.
    const bool stipple = record.GetKind() == ScreenObject::KindLines && record.IsStippled();
    if (stipple)
    {
        r.EnableLineStipple(true);
        r.SetLineStipplePattern(record.GetStipplePattern());
        r.SetLineStippleFactor(record.GetStippleFactor());
    }
    if (count > 0)
        r.DrawRange(0, count - 1);
    if (stipple)
        r.EnableLineStipple(false);

    ScreenArraysOff(r);
    if (parts.technique)
        parts.technique->RestoreStates();
    // The texture is unbound only when this record bound one.
    if (texture)
        r.SetTexture(0, Renderer::TextureHandle());
}

void RenderQueue::DrawOrderedScreenObjects()
{
    Renderer::IRenderer& r = *renderer;
    std::stable_sort(orderedScreenObjects.begin(), orderedScreenObjects.end(), &RenderQueue::CompareScreenObjects);
    const Renderer::ViewportRecord viewport = r.GetViewport();
    const Math::Matrix4x4 savedView = r.GetViewMatrix();
    const Math::Matrix4x4 savedProjection = r.GetProjectionMatrix();
    r.SetViewMatrix(Math::Matrix4x4());
    r.SetProjectionMatrix(
        Orthographic(0.0f, static_cast<float>(viewport.width), 0.0f, static_cast<float>(viewport.height)));
    for (const ScreenObjectHandle& record : orderedScreenObjects)
        DrawScreenRecord(*record);
    r.SetTextureMatrix(0, Math::Matrix4x4());
    r.SetProjectionMatrix(savedProjection);
    r.SetViewMatrix(savedView);
}

// The scissor and viewport are widened to the whole window from the context settings. The overlay
// bucket is depth-sorted, then drawn through the overlay projection and view, and all four states
// are restored afterwards.
void RenderQueue::DrawPerspectivePass()
{
    Renderer::IRenderer& r = *renderer;
    const RenderingContextSettings settings = r.GetContextSettings();
    const std::int32_t width = settings.width, height = settings.height;

    Renderer::ScissorState savedScissor;
    r.GetScissor(savedScissor);
    r.SetScissor(Renderer::ScissorState(0, 0, width, height, false));
    const Renderer::ViewportRecord savedViewport = r.GetViewport();
    r.SetViewport(Renderer::ViewportRecord{0, 0, width, height, 0.0f, 1.0f});

    SortOverlayByDepth();

    const Math::Matrix4x4 savedView = r.GetViewMatrix();
    const Math::Matrix4x4 savedProjection = r.GetProjectionMatrix();
    r.SetProjectionMatrix(OverlayProjection(width, height));
    r.SetViewMatrix(OverlayView(height));

    DrawBucket(overlayBucket);

    r.SetViewMatrix(savedView);
    r.SetProjectionMatrix(savedProjection);
    r.SetViewport(savedViewport);
    r.SetScissor(savedScissor);
}

void RenderQueue::DrawScreenObjects()
{
    // Without a renderer the list is dropped undrawn, so records never pile up across frames.
    if (!renderer)
    {
        screenObjects.clear();
        return;
    }
    Renderer::IRenderer& r = *renderer;
    // Stable sort, so records with equal order keep the order they were queued in.
    std::stable_sort(screenObjects.begin(), screenObjects.end(), &RenderQueue::CompareScreenObjects);
    const RenderingContextSettings settings = r.GetContextSettings();
    const std::int32_t width = settings.width, height = settings.height;

    Renderer::ScissorState savedScissor;
    r.GetScissor(savedScissor);
    r.SetScissor(Renderer::ScissorState(0, 0, width, height, false));
    const Renderer::ViewportRecord savedViewport = r.GetViewport();
    r.SetViewport(Renderer::ViewportRecord{0, 0, width, height, 0.0f, 1.0f});
    const Math::Matrix4x4 savedView = r.GetViewMatrix();
    r.SetViewMatrix(Math::Matrix4x4());
    const Math::Matrix4x4 savedProjection = r.GetProjectionMatrix();
    r.SetProjectionMatrix(Orthographic(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height)));

    // Drawn from a moved-out list: a record's Prepare hook may queue records for the next frame.
    std::vector<ScreenObjectHandle> records;
    records.swap(screenObjects);
    for (const ScreenObjectHandle& record : records)
        DrawScreenRecord(*record);

    r.SetTextureMatrix(0, Math::Matrix4x4());
    r.SetProjectionMatrix(savedProjection);
    r.SetViewMatrix(savedView);
    r.SetViewport(savedViewport);
    r.SetScissor(savedScissor);
    // If no Prepare hook queued new records, the emptied vector, with its capacity, goes back into
    // the list; otherwise the new records stay and the old buffer is freed with `records`.
    records.clear();
    if (screenObjects.empty())
        screenObjects.swap(records); // keeps the capacity
}

} // namespace Engine

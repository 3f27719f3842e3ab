#pragma once
// Where a flat item lands in the window, and how to put its texels on whole pixels.
//
// Views are drawn in perspective: an item whose z order lifts it off the plane the view shows one
// unit per pixel is enlarged a little (0.7 % at z 5 in a 600-pixel-high view), so its texels fall
// across pixel edges and bilinear filtering smears each one-pixel stroke over two pixels at half
// brightness. An item whose texels come out within a few percent of a plain ratio of pixels
// (one, a half, two...) is drawn at that ratio, a texel corner on a whole pixel: the one nearest
// where the corner would be without the enlargement, taken about the view's centre. So items that
// touch keep touching (each is a whole number of pixels from its neighbour), and a lifted item
// stands where an unlifted one would, within half a pixel.

#include "math/Math_Matrix4x4.h"
#include "renderer/Renderer_IRenderer.h"

namespace Engine
{

// window = origin + x * scaleX (columns) and y * scaleY (rows from the bottom) for the item's local
// (x, y, 0); `flat` when the local plane faces the viewer unturned, as sprites and texts do unless
// rotated, so that the mapping is exactly that.
struct WindowMapping
{
    double originX = 0.0, originY = 0.0;
    double scaleX = 0.0, scaleY = 0.0;
    bool flat = false;
    double ColumnOf(double x) const { return originX + x * scaleX; }
    double RowOf(double y) const { return originY + y * scaleY; }
};

WindowMapping MapToWindow(const Math::Matrix4x4& projection, const Math::Matrix4x4& view,
                          const Math::Matrix4x4& world, const Renderer::ViewportRecord& viewport);

// The texel grid of an item: texels per local unit along x and y, and a local point that is a
// texel corner.
struct TexelGrid
{
    double texelsPerUnitX = 1.0, texelsPerUnitY = 1.0;
    double cornerX = 0.0, cornerY = 0.0;
};

// `world` changed so that the item's texels land on whole pixels, when its mapping is flat and
// within a few percent of a plain ratio of pixels per texel; otherwise `world` unchanged.
Math::Matrix4x4 AlignTexelsToPixels(const Math::Matrix4x4& world, const Math::Matrix4x4& projection,
                                    const Math::Matrix4x4& view, const Renderer::ViewportRecord& viewport,
                                    const TexelGrid& grid);

} // namespace Engine

#include "scene/Engine_PixelGrid.h"

#include <array>
#include <cmath>

namespace Engine
{
namespace
{
// Pixels per texel that an item is drawn at when it comes this close.
constexpr std::array<double, 10> kPlainRatios{0.25, 1.0 / 3.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0};
constexpr double kTolerance = 0.03;

struct WindowPoint
{
    double x, y;
    bool valid;
};

WindowPoint Project(const Math::Matrix4x4& all, const Renderer::ViewportRecord& viewport, double x, double y)
{
    const Math::Vector4D clip =
        Math::TransformVector4D(all, Math::Vector4D(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f));
    if (!(std::fabs(clip.w) > 1e-12))
        return {0.0, 0.0, false};
    const double ndcX = static_cast<double>(clip.x) / clip.w, ndcY = static_cast<double>(clip.y) / clip.w;
    return {viewport.x + (ndcX + 1.0) * 0.5 * viewport.width, viewport.y + (ndcY + 1.0) * 0.5 * viewport.height, true};
}

// The plain ratio `ratio` comes close to, or 0.
double PlainRatio(double ratio)
{
    for (const double plain : kPlainRatios)
        if (std::fabs(ratio - plain) <= kTolerance * plain)
            return plain;
    return 0.0;
}
// The whole pixel nearest `at`, ties upward. Neighbours' edges are computed apart and may differ
// in the last bits: taken to 1/1024 pixel first, they round alike even at a tie.
double NearestPixel(double at)
{
    return std::floor(std::round(at * 1024.0) / 1024.0 + 0.5);
}
} // namespace

WindowMapping MapToWindow(const Math::Matrix4x4& projection, const Math::Matrix4x4& view,
                          const Math::Matrix4x4& world, const Renderer::ViewportRecord& viewport)
{
    Math::Matrix4x4 all;
    projection.Multiply(view, all);
    all.Multiply(world, all);
    WindowMapping mapping;
    const WindowPoint origin = Project(all, viewport, 0.0, 0.0);
    const WindowPoint alongX = Project(all, viewport, 1.0, 0.0);
    const WindowPoint alongY = Project(all, viewport, 0.0, 1.0);
    const WindowPoint across = Project(all, viewport, 1.0, 1.0);
    if (!origin.valid || !alongX.valid || !alongY.valid || !across.valid)
        return mapping;
    mapping.originX = origin.x, mapping.originY = origin.y;
    mapping.scaleX = alongX.x - origin.x, mapping.scaleY = alongY.y - origin.y;
    // Unturned and facing the viewer: x moves only columns, y only rows, and the far corner is
    // where the two steps lead (no foreshortening).
    const double size = std::fabs(mapping.scaleX) + std::fabs(mapping.scaleY);
    const double slack = 1e-4 * size;
    mapping.flat = size > 0.0 && std::fabs(alongX.y - origin.y) <= slack && std::fabs(alongY.x - origin.x) <= slack &&
                   std::fabs(across.x - alongX.x) <= slack && std::fabs(across.y - alongY.y) <= slack;
    return mapping;
}

Math::Matrix4x4 AlignTexelsToPixels(const Math::Matrix4x4& world, const Math::Matrix4x4& projection,
                                    const Math::Matrix4x4& view, const Renderer::ViewportRecord& viewport,
                                    const TexelGrid& grid)
{
    const WindowMapping mapping = MapToWindow(projection, view, world, viewport);
    if (!mapping.flat || grid.texelsPerUnitX <= 0.0 || grid.texelsPerUnitY <= 0.0)
        return world;
    const double ratioX = PlainRatio(std::fabs(mapping.scaleX) / grid.texelsPerUnitX);
    const double ratioY = PlainRatio(std::fabs(mapping.scaleY) / grid.texelsPerUnitY);
    if (ratioX == 0.0 || ratioY == 0.0)
        return world;
    // Local x' = a x + b in the item's own plane: the wanted scale, and the texel corner moved to
    // the nearest pixel corner.
    const double wantedX = std::copysign(ratioX * grid.texelsPerUnitX, mapping.scaleX);
    const double wantedY = std::copysign(ratioY * grid.texelsPerUnitY, mapping.scaleY);
    // The corner goes to the whole pixel nearest where it would be without the enlargement, taken
    // about the view's centre: items that touch step by whole pixels from each other there, so
    // each lands on the pixel its neighbour's edge did and none parts from or covers another.
    const double centreX = viewport.x + viewport.width * 0.5, centreY = viewport.y + viewport.height * 0.5;
    const double enlargedX = mapping.scaleX / wantedX, enlargedY = mapping.scaleY / wantedY;
    const double cornerColumn = NearestPixel(centreX + (mapping.ColumnOf(grid.cornerX) - centreX) / enlargedX);
    const double cornerRow = NearestPixel(centreY + (mapping.RowOf(grid.cornerY) - centreY) / enlargedY);
    const double ax = wantedX / mapping.scaleX, ay = wantedY / mapping.scaleY;
    const double bx = (cornerColumn - mapping.originX) / mapping.scaleX - ax * grid.cornerX;
    const double by = (cornerRow - mapping.originY) / mapping.scaleY - ay * grid.cornerY;
    Math::Matrix4x4 adjust;
    adjust.m[0] = static_cast<float>(ax);
    adjust.m[5] = static_cast<float>(ay);
    adjust.m[12] = static_cast<float>(bx);
    adjust.m[13] = static_cast<float>(by);
    Math::Matrix4x4 aligned;
    world.Multiply(adjust, aligned);
    return aligned;
}

} // namespace Engine

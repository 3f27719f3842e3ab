#pragma once
// The one mapping between a picture and the screen pixels that show it: the present draws the
// picture through it and the pointer is read through it, so the arrow and what it points at
// never disagree.

#include <cstdint>

namespace PAL
{

// One side of a picture, `size` pixels, shown across `shown` screen pixels edge to edge: picture
// pixel i covers the screen from i * shown / size to (i + 1) * shown / size. Offsets count from
// where the shown side starts; a side with no size or shown as drawn maps every offset to itself.
struct PictureSpan
{
    int size = 0;
    int shown = 0;

    bool IsIdentity() const { return size <= 0 || shown <= 0 || size == shown; }

    // A point on the screen to the point of the picture shown there, in pixels.
    double ToPicture(double offset) const
    {
        return IsIdentity() ? offset : offset * size / shown;
    }

    // A point of the picture to where the screen shows it.
    double ToScreen(double position) const
    {
        return IsIdentity() ? position : position * shown / size;
    }

    // The picture pixel a screen pixel shows: the one under the screen pixel's centre, where
    // OpenGL samples the picture, and the one that weighs most when neighbours are blended.
    int PicturePixel(int offset) const
    {
        return IsIdentity() ? offset : FloorDivide((2 * std::int64_t{offset} + 1) * size, 2 * std::int64_t{shown});
    }

    // The screen pixel that shows a picture pixel's centre; it shows that picture pixel whenever
    // the picture is not shown smaller than drawn.
    int ScreenPixel(int position) const
    {
        return IsIdentity() ? position : FloorDivide((2 * std::int64_t{position} + 1) * shown, 2 * std::int64_t{size});
    }

private:
    // Rounded down on both sides of zero: a point left of the picture is left of its pixel 0.
    static int FloorDivide(std::int64_t numerator, std::int64_t denominator)
    {
        const std::int64_t quotient = numerator / denominator;
        return static_cast<int>(quotient * denominator > numerator ? quotient - 1 : quotient);
    }
};

} // namespace PAL

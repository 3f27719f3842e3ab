/*
 * Free helpers for the GUI's rectangles: intersection, clipping a textured rectangle so its
 * texture coordinates are cut by the same fractions as its sides, exact comparisons, and the file
 * layout. Also reads and sets the mouse position through the input mouse. Rectangles are given as
 * left, bottom, width and height. A textured rectangle also carries texture coordinates for four
 * corners, indexed 0 to 3.
 */
#include "gui/Gui_Rectangle.h"

#include "core/Core_File.h"
#include "core/Core_Object.h"
#include "input/Input_Mouse.h"

#include <algorithm>
#include <cmath>

namespace GUI
{

LuaScript* NRectangle::GetScript()
{
    return nullptr;
}

int NRectangle::PushToScript(lua_State* state)
{
    // Scripts get rectangles only as copies their userdata own.
    return Core::PushUnfollowedPointerToScript(state, this, "NRectangle");
}

void TRectangle::SetTexCoord(int corner, const TexCoord& pair)
{
    // Corners outside 0..3 are ignored here, and GetTexCoord answers a default TexCoord for them.
    if (corner >= 0 && corner < 4)
        texCoords[corner] = pair;
}

TexCoord TRectangle::GetTexCoord(int corner) const
{
    if (corner >= 0 && corner < 4)
        return texCoords[corner];
    return TexCoord{};
}

bool IntersectRectangles(NRectangle& result, const NRectangle& a, const NRectangle& b)
{
    // Takes the larger left and bottom and the smaller right and top: (0,0,10,10) and (5,5,10,10)
    // give (5,5,5,5). Disjoint inputs give a negative width or height, and the answer is what
    // IsValid says of the result.
    const float left = std::max(a.GetLeft(), b.GetLeft());
    const float bottom = std::max(a.GetBottom(), b.GetBottom());
    result = NRectangle(left, bottom, std::min(a.GetRight(), b.GetRight()) - left,
                        std::min(a.GetTop(), b.GetTop()) - bottom);
    return result.IsValid();
}

bool ClipTexturedRectangle(TRectangle& result, const TRectangle& textured, const NRectangle& clip)
{
    NRectangle inside;
    if (!IntersectRectangles(inside, textured, clip))
        return false;
    // The intersection lies inside `textured`, so its sides are at least one pixel here.
    const float l = textured.GetLeft(), b = textured.GetBottom();
    const float w = textured.GetWidth(), h = textured.GetHeight();
    const TexCoord c0 = textured.GetTexCoord(0), c1 = textured.GetTexCoord(1);
    const TexCoord c2 = textured.GetTexCoord(2), c3 = textured.GetTexCoord(3);
    // From the formulas below, corner 0 is left-bottom, 1 right-bottom, 2 right-top and 3
    // left-top; du and dv are the texture spans across the width and the height.
    const float du = c1.u - c0.u;
    const float dv = c3.v - c0.v;
    // Each f is the share of width or height cut from one side. A 100-wide rectangle with u from 0
    // to 1, clipped to start 25 in, gets fl = 0.25 and fr = 0, so corners 0 and 3 move to u 0.25
    // while 1 and 2 keep u 1.
    const float fl = (inside.GetLeft() - l) / w;
    const float fb = (inside.GetBottom() - b) / h;
    const float fr = ((l + w) - (inside.GetLeft() + inside.GetWidth())) / w;
    const float ft = ((b + h) - (inside.GetBottom() + inside.GetHeight())) / h;
    result = TRectangle(inside);
    result.SetTexCoord(0, TexCoord{c0.u + fl * du, c0.v + fb * dv});
    result.SetTexCoord(1, TexCoord{c1.u - fr * du, c1.v + fb * dv});
    result.SetTexCoord(2, TexCoord{c2.u - fr * du, c2.v - ft * dv});
    result.SetTexCoord(3, TexCoord{c3.u + fl * du, c3.v - ft * dv});
    return true;
}

bool IsRectangleDifferent(const NRectangle& a, const NRectangle& b)
{
    // Exact float comparison; a NaN in either rectangle makes them differ.
    return a.GetLeft() != b.GetLeft() || a.GetBottom() != b.GetBottom() || a.GetWidth() != b.GetWidth() ||
           a.GetHeight() != b.GetHeight();
}

bool IsColorDifferent(const Color& a, const Color& b)
{
    return a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
}

Core::File& WriteRectangle(Core::File& file, const NRectangle& rectangle)
{
    Core::WriteFloat(file, rectangle.GetLeft());
    Core::WriteFloat(file, rectangle.GetBottom());
    Core::WriteFloat(file, rectangle.GetWidth());
    return Core::WriteFloat(file, rectangle.GetHeight());
}

Core::File& ReadRectangle(Core::File& file, NRectangle& rectangle)
{
    // Seeded with the current values; the rectangle is rebuilt in one constructor call after all
    // four reads, in the order WriteRectangle writes them.
    float values[4] = {rectangle.GetLeft(), rectangle.GetBottom(), rectangle.GetWidth(), rectangle.GetHeight()};
    for (float& value : values)
        Core::ReadFloat(file, value);
    rectangle = NRectangle(values[0], values[1], values[2], values[3]);
    return file;
}

Core::File& WriteTexturedRectangle(Core::File& file, const TRectangle& rectangle)
{
    // The layout is the four geometry floats, then u and v for corners 0 to 3 in turn.
    WriteRectangle(file, rectangle);
    for (int corner = 0; corner < 4; ++corner)
    {
        Core::WriteFloat(file, rectangle.GetTexCoord(corner).u);
        Core::WriteFloat(file, rectangle.GetTexCoord(corner).v);
    }
    return file;
}

Core::File& ReadTexturedRectangle(Core::File& file, TRectangle& rectangle)
{
    ReadRectangle(file, rectangle);
    for (int corner = 0; corner < 4; ++corner)
    {
        TexCoord pair = rectangle.GetTexCoord(corner);
        Core::ReadFloat(file, pair.u);
        Core::ReadFloat(file, pair.v);
        rectangle.SetTexCoord(corner, pair);
    }
    return file;
}

Math::Vector2D GetMousePosition()
{
    Input::Mouse* mouse = Input::GetMouse();
    // Without a mouse the origin is answered.
    if (!mouse)
        return Math::Vector2D();
    int x = 0, y = 0;
    mouse->GetPositionXY(x, y);
    return Math::Vector2D(static_cast<float>(x), static_cast<float>(y));
}

namespace
{

// Truncation towards zero, held to a range far beyond any window so that the mouse's own
// arithmetic on the result cannot overflow.
int TruncateToPixel(float value)
{
    constexpr float limit = 16777216.0f;
    // Converting NaN to int is undefined, so NaN maps to 0. Other values are clamped, then
    // truncated: -3.7 gives -3, and 1e30 gives the limit.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

} // namespace

void SetMousePosition(const Math::Vector2D& position)
{
    if (Input::Mouse* mouse = Input::GetMouse())
        mouse->SetPosition(TruncateToPixel(position.x), TruncateToPixel(position.y));
}

} // namespace GUI

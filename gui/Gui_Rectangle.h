#pragma once
// GUI geometry: axis-aligned rectangles in window pixels (x right, y up), the textured kind
// that becomes a quad, their intersection and clipping, and the mouse in GUI coordinates.

#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "scene/Engine_ScreenObject.h"

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace GUI
{

class NRectangle
{
public:
    NRectangle() = default;
    NRectangle(float left_, float bottom_, float width_, float height_)
        : left(left_), bottom(bottom_), width(width_), height(height_)
    {
    }
    NRectangle(const NRectangle&) = default;
    NRectangle& operator=(const NRectangle&) = default;

    virtual LuaScript* GetScript();
    // A pointer-sized userdata holding this rectangle with the "NRectangle" metatable through
    // the script host's push function; answers the number of values pushed.
    virtual int PushToScript(lua_State* state);

    float GetLeft() const { return left; }
    float GetBottom() const { return bottom; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetRight() const { return left + width; }
    float GetTop() const { return bottom + height; }
    Math::Vector2D GetPosition() const { return Math::Vector2D(left, bottom); }

    void SetLeft(float value) { left = value; }
    void SetBottom(float value) { bottom = value; }
    void SetWidth(float value) { width = value; }
    void SetHeight(float value) { height = value; }
    void SetPosition(const Math::Vector2D& position)
    {
        left = position.x;
        bottom = position.y;
    }

    // All four edges belong to the rectangle.
    bool ContainsPoint(float x, float y) const { return left <= x && x <= GetRight() && bottom <= y && y <= GetTop(); }
    // Anything below one pixel in either direction is empty.
    bool IsValid() const { return width >= 1.0f && height >= 1.0f; }

private:
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

using TexCoord = Engine::TexCoord2;

// Corners 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left; the whole texture at first.
class TRectangle : public NRectangle
{
public:
    TRectangle(float left_, float bottom_, float width_, float height_) : NRectangle(left_, bottom_, width_, height_) {}
    explicit TRectangle(const NRectangle& rectangle) : NRectangle(rectangle) {}
    TRectangle() = default;
    TRectangle(const TRectangle&) = default;
    TRectangle& operator=(const TRectangle&) = default;

    // Indices outside 0..3 are ignored (and read as (0, 0)).
    void SetTexCoord(int corner, const TexCoord& pair);
    TexCoord GetTexCoord(int corner) const;

private:
    TexCoord texCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
};

// Writes the overlap of a and b (also when they are disjoint) and answers whether it is valid.
bool IntersectRectangles(NRectangle& result, const NRectangle& a, const NRectangle& b);
// Clips `textured` to `clip`, cutting its texture coordinates to match; false, with `result`
// untouched, when less than 1 x 1 remains.
bool ClipTexturedRectangle(TRectangle& result, const TRectangle& textured, const NRectangle& clip);

bool IsRectangleDifferent(const NRectangle& a, const NRectangle& b);
bool IsColorDifferent(const Color& a, const Color& b);

// Left, bottom, width, height as four floats; a textured one adds its corners' u and v.
Core::File& WriteRectangle(Core::File& file, const NRectangle& rectangle);
Core::File& ReadRectangle(Core::File& file, NRectangle& rectangle);
Core::File& WriteTexturedRectangle(Core::File& file, const TRectangle& rectangle);
Core::File& ReadTexturedRectangle(Core::File& file, TRectangle& rectangle);

// The mouse position (client pixels, y up) as floats; (0, 0) without a mouse.
Math::Vector2D GetMousePosition();
// Moves the pointer to the position truncated to whole pixels.
void SetMousePosition(const Math::Vector2D& position);

} // namespace GUI

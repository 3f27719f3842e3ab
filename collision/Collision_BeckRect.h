#pragma once
// Axis-aligned rectangle of the collision library (y grows upward) and its free functions.

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

class BeckRect
{
public:
    BeckRect() = default;
    BeckRect(float top_, float left_, float right_, float bottom_) : top(top_), left(left_), right(right_), bottom(bottom_) {}
    // Arguments 1 to 4 as top, left, right, bottom when the script passed at least four; else zeros.
    explicit BeckRect(lua_State* state);
    BeckRect(const BeckRect&) = default;
    BeckRect& operator=(const BeckRect&) = default;

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "BeckRect" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // Top, left, right, bottom as 4-byte floats; a short file leaves the rest unchanged.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

    bool operator==(const BeckRect& other) const
    {
        return top == other.top && left == other.left && right == other.right && bottom == other.bottom;
    }

    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Both extents meet, edges and corners included.
bool RectanglesOverlap(const BeckRect& a, const BeckRect& b);
// Always writes `out`; true only when its width and height, truncated toward zero, are at least 1.
bool IntersectRectangles(const BeckRect& a, const BeckRect& b, BeckRect& out);
// True when b contains a, edges included.
bool RectangleContains(const BeckRect& a, const BeckRect& b);
void UniteRectangles(const BeckRect& a, const BeckRect& b, BeckRect& out);
// Rotates src by `angle` degrees about its own (0, 0), takes the bounds, then moves them by (dx, dy).
// Exactly 0 and 360 skip the rotation.
void TransformRectangle(const BeckRect& src, BeckRect& out, float dx, float dy, float angle);
// The same with the cosine and sine of the angle's radians already worked out by the caller.
void TransformRectangle(const BeckRect& src, BeckRect& out, float dx, float dy, float angle, float cosine, float sine);

} // namespace Collision2D

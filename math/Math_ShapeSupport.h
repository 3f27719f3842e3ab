#pragma once
// Pieces shared by the 2D shape tests (not part of the public interface).

#include "math/Math_Scalar.h"
#include "math/Math_Vector2D.h"

#include <cmath>

struct lua_State;

namespace Math::Detail
{

// |origin + t direction - center|^2 = radius^2 as a t^2 + b t + c = 0.
struct CircleQuadratic
{
    CircleQuadratic(const Vector2D& origin, const Vector2D& direction, const Vector2D& center, float radius)
    {
        const Vector2D offset = origin.Subtract(center);
        a = DotProduct(direction, direction);
        b = 2.0f * DotProduct(direction, offset);
        c = DotProduct(offset, offset) - radius * radius;
        discriminant = b * b - 4.0f * a * c;
    }

    float TangentParameter() const { return -b / (2.0f * a); }
    float LowParameter() const { return (-b - Sqrt(discriminant)) / (2.0f * a); }
    float HighParameter() const { return (-b + Sqrt(discriminant)) / (2.0f * a); }

    float a;
    float b;
    float c;
    float discriminant;
};

inline Vector2D PointAt(const Vector2D& origin, const Vector2D& direction, float t)
{
    return origin.Add(direction * t);
}

// Parameter of `point` along the line from `start` with `direction`, on the x axis unless the
// direction's x lies within the tolerance.
inline float AxisParameter(const Vector2D& point, const Vector2D& start, const Vector2D& direction)
{
    if (std::fabs(direction.x) >= Tolerance)
        return (point.x - start.x) / direction.x;
    return (point.y - start.y) / direction.y;
}

inline bool IsUnitParameter(float t)
{
    return t >= 0.0f && t <= 1.0f;
}

// Arc cosine of dot / (length1 length2), the ratio held to [-1, 1] against rounding; 0 when
// either direction has length 0.
float AngleBetween(const Vector2D& first, const Vector2D& second);

// Pushes a pointer-sized userdata holding `object` with the registry metatable `metatableName`,
// not followed: scripts get shapes as copies their userdata own, and the shapes of the collision
// world through their owners (which follow them).
void PushUnfollowedShapeToScript(lua_State* state, void* object, const char* metatableName);

} // namespace Math::Detail

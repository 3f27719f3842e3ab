/*
 * Holds the out-of-line shape helpers: the clamped angle between two directions and the script
 * push.
 */
#include "math/Math_ShapeSupport.h"

#include "core/Core_Object.h"

namespace Math::Detail
{

float AngleBetween(const Vector2D& first, const Vector2D& second)
{
    const float lengths = first.Length() * second.Length();
    if (lengths == 0.0f)
        return 0.0f;
    float ratio = DotProduct(first, second) / lengths;
    // Rounding can push the ratio just past 1 for parallel vectors, and ArcCos would then give
    // NaN.
    if (ratio > 1.0f)
        ratio = 1.0f;
    else if (ratio < -1.0f)
        ratio = -1.0f;
    return ArcCos(ratio);
}

void PushUnfollowedShapeToScript(lua_State* state, void* object, const char* metatableName)
{
    Core::PushUnfollowedPointerToScript(state, object, metatableName);
}

} // namespace Math::Detail

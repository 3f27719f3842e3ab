/*
 * Small helpers shared by the scene tests. Named wraps a node type so it carries a name and counts
 * how often its attach and detach hooks run. Translation, Product and Box build a matrix or box in
 * one expression. ExpectMatrixNear and Encloses compare results within a 1e-4 tolerance.
 */
#pragma once
// Small helpers shared by the scene tests.

#include "math/Math_BoundingBox.h"
#include "math/Math_Matrix4x4.h"
#include "scene/Engine_Group.h"

#include <gtest/gtest.h>

namespace SceneTesting
{

// Nodes that carry a name and count the hooks they are given.
template <class Base> class Named : public Base
{
public:
    // Sets the name member the base type provides.
    explicit Named(const char* text = "") { this->name = text; }
    // Reports the size of this particular instantiation, not the size of Base.
    std::size_t GetSize() const override { return sizeof(Named); }
    void OnAttach() override { ++attachCount; }
    void OnDetach() override { ++detachCount; }
    int attachCount = 0;
    int detachCount = 0;
};

inline Math::Matrix4x4 Translation(float x, float y, float z)
{
    Math::Matrix4x4 matrix;
    matrix.MakeTranslation(x, y, z);
    return matrix;
}

inline Math::Matrix4x4 Product(const Math::Matrix4x4& a, const Math::Matrix4x4& b)
{
    Math::Matrix4x4 result;
    // The order of the product is whatever Multiply defines for a times b.
    a.Multiply(b, result);
    return result;
}

inline Math::BoundingBox Box(const Math::Vector3D& minimum, const Math::Vector3D& maximum)
{
    Math::BoundingBox box;
    box.SetExtents(minimum, maximum);
    return box;
}

inline void ExpectMatrixNear(const Math::Matrix4x4& expected, const Math::Matrix4x4& actual)
{
    // Each of the 16 elements is checked on its own, and the message names the failing element's
    // index.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], 1e-4f) << "element " << i;
}

// Every corner of `inner` lies within the corners' range of `outer`.
inline ::testing::AssertionResult Encloses(const Math::BoundingBox& outer, const Math::BoundingBox& inner)
{
    // Takes the min and max over all of outer's corners, so a rotated outer box is judged by its
    // axis-aligned range. With that range spanning x -1 to 1, an inner corner at x 1.00005 passes
    // because of the tolerance and one at 1.001 fails.
    Math::Vector3D low = outer.corners[0], high = outer.corners[0];
    for (const auto& c : outer.corners)
    {
        low.Set(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
        high.Set(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
    }
    for (const auto& c : inner.corners)
        if (c.x < low.x - 1e-4f || c.y < low.y - 1e-4f || c.z < low.z - 1e-4f || c.x > high.x + 1e-4f ||
            c.y > high.y + 1e-4f || c.z > high.z + 1e-4f)
            return ::testing::AssertionFailure() << "corner (" << c.x << ", " << c.y << ", " << c.z << ") outside";
    return ::testing::AssertionSuccess();
}

} // namespace SceneTesting

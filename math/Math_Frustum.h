#pragma once
// View frustum: the projection it came from, six planes and eight corners.

#include "math/Math_BoundingBox.h"
#include "math/Math_ClassifyResult.h"
#include "math/Math_Matrix4x4.h"
#include "math/Math_Plane.h"
#include "math/Math_Vector3D.h"

namespace Math
{

class Frustum
{
public:
    // Plane order.
    static constexpr int TopPlane = 0;
    static constexpr int BottomPlane = 1;
    static constexpr int NearPlane = 2;
    static constexpr int FarPlane = 3;
    static constexpr int RightPlane = 4;
    static constexpr int LeftPlane = 5;
    static constexpr int PlaneCount = 6;
    // Corners: near top right, near top left, far top left, far top right,
    // near bottom right, near bottom left, far bottom left, far bottom right.
    static constexpr int CornerCount = 8;

    // Identity matrix, zero planes, zero corners.
    Frustum() = default;

    // Planes and corners of a symmetric perspective projection looking down -z.
    void SetFromMatrix(const Matrix4x4& projection);
    // Moves planes and corners by `matrix`.
    void Transform(const Matrix4x4& matrix);
    // 2 (outside: every corner behind one plane), 0 (intersecting) or 3 (inside).
    ClassifyResult ClassifyBox(const BoundingBox& box) const;

    Matrix4x4 matrix;
    Plane planes[PlaneCount];
    Vector3D corners[CornerCount];
};

} // namespace Math

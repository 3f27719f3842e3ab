/*
 * Builds a view frustum from a projection matrix and tests boxes against it. SetFromMatrix stores
 * the matrix and recovers the near and far distances to place the eight corners. It also extracts
 * the six planes by adding a projection row to, or subtracting it from, the last row, and
 * normalises each one through SetNormalisedPlane. Transform then moves planes and corners
 * together. ClassifyBox reads only the planes, so it gives a meaningful answer only after
 * SetFromMatrix.
 */
#include "math/Math_Frustum.h"

#include "math/Math_Scalar.h"

namespace Math
{

namespace
{
// Stores (a, b, c, d) divided by the length of (a, b, c); a zero normal is stored as it is.
void SetNormalisedPlane(Plane& plane, float a, float b, float c, float d)
{
    // For example (0, 0, 2, 4) has length 2 and is stored as (0, 0, 1, 2), so d becomes a distance
    // along a unit normal.
    const float length = Sqrt(a * a + b * b + c * c);
    if (length != 0.0f)
    {
        a /= length;
        b /= length;
        c /= length;
        d /= length;
    }
    plane.SetCoefficients(a, b, c, d);
}
} // namespace

void Frustum::SetFromMatrix(const Matrix4x4& projection)
{
    matrix = projection;
    const float* p = projection.m;

    // For a MakePerspective matrix with near 1 and far 100, p[10] is -101/99 and p[14] is -200/99,
    // so these two lines give 100 and 1.
    const float farDistance = p[14] / (p[10] + 1.0f);
    const float nearDistance = p[14] / (p[10] - 1.0f);
    // rn and tn are the half width and half height at the near distance; with p[8] and p[9] zero
    // they are near / p[0] and near / p[5], and the far values scale them by far / near.
    const float rn = nearDistance * (p[8] + 1.0f) / p[0];
    const float tn = nearDistance * (p[9] + 1.0f) / p[5];
    const float rf = rn * farDistance / nearDistance;
    const float tf = tn * farDistance / nearDistance;
    corners[0].Set(rn, tn, -nearDistance);
    corners[1].Set(-rn, tn, -nearDistance);
    corners[2].Set(-rf, tf, -farDistance);
    corners[3].Set(rf, tf, -farDistance);
    corners[4].Set(rn, -tn, -nearDistance);
    corners[5].Set(-rn, -tn, -nearDistance);
    corners[6].Set(-rf, -tf, -farDistance);
    corners[7].Set(rf, -tf, -farDistance);

    // Row r of the projection is (p[r], p[4 + r], p[8 + r], p[12 + r]).
    auto combine = [p](Plane& plane, int row, float sign)
    {
        SetNormalisedPlane(plane, p[3] + sign * p[row], p[7] + sign * p[4 + row], p[11] + sign * p[8 + row],
                           p[15] + sign * p[12 + row]);
    };
    combine(planes[TopPlane], 1, -1.0f);
    combine(planes[BottomPlane], 1, 1.0f);
    combine(planes[NearPlane], 2, 1.0f);
    combine(planes[FarPlane], 2, -1.0f);
    combine(planes[RightPlane], 0, -1.0f);
    combine(planes[LeftPlane], 0, 1.0f);
}

void Frustum::Transform(const Matrix4x4& transform)
{
    // Planes move by the inverse transpose.
    Matrix4x4 planeTransform = transform;
    planeTransform.Invert();
    planeTransform.Transpose();
    for (Plane& plane : planes)
    {
        const Vector4D moved =
            TransformVector4D(planeTransform, Vector4D(plane.a, plane.b, plane.c, plane.d));
        // The inverse transpose can scale a plane's normal, so each plane is normalised again
        // after moving.
        SetNormalisedPlane(plane, moved.x, moved.y, moved.z, moved.w);
    }
    for (Vector3D& corner : corners)
        corner = TransformPoint(transform, corner);
}

ClassifyResult Frustum::ClassifyBox(const BoundingBox& box) const
{
    ClassifyResult result = ClassifyInside;
    for (const Plane& plane : planes)
    {
        int behind = 0;
        for (const Vector3D& corner : box.corners)
        {
            if (corner.ClassifyToPlane(plane) == ClassifyBehind)
                ++behind;
        }
        // One plane with all eight corners behind it rejects the box at once; a partial count only
        // lowers the result to intersecting, and the loop goes on because a later plane may still
        // reject the box.
        if (behind == BoundingBox::CornerCount)
            return ClassifyApart;
        if (behind > 0)
            result = ClassifyIntersecting;
    }
    return result;
}

} // namespace Math

/*
 * Builds axis-aligned boxes from a minimum and a maximum corner, with eight corners and six
 * outward face planes, and merges boxes by scanning every corner of a list for the smallest and
 * largest coordinates. Merge copies its two boxes into a process-wide two-entry scratch list when
 * CreateBoxScratchList has made one, and into a local list otherwise; DestroyBoxScratchList frees
 * the list and sets the pointer back to null, so later merges take the local path.
 */
#include "math/Math_BoundingBox.h"

namespace Math
{

namespace
{
BoundingBoxList* s_scratchList = nullptr;

// Face plane through `corner`, its normal the cross product of the edges toward `first` and `second`.
Plane FacePlane(const Vector3D& corner, const Vector3D& first, const Vector3D& second)
{
    const Vector3D e1 = first.Subtract(corner);
    const Vector3D e2 = second.Subtract(corner);
    Vector3D normal;
    Vector3D::Cross(e1.x, e1.y, e1.z, e2.x, e2.y, e2.z, normal);
    return Plane(corner, normal);
}
} // namespace

void BoundingBox::SetExtents(const Vector3D& minimum, const Vector3D& maximum)
{
    const float X = maximum.x, Y = maximum.y, Z = maximum.z;
    const float x = minimum.x, y = minimum.y, z = minimum.z;
    center.Set((x + X) * 0.5f, (y + Y) * 0.5f, (z + Z) * 0.5f);
    corners[0].Set(X, Y, Z);
    corners[1].Set(x, Y, Z);
    corners[2].Set(x, Y, z);
    corners[3].Set(X, Y, z);
    corners[4].Set(X, y, Z);
    corners[5].Set(x, y, Z);
    corners[6].Set(x, y, z);
    corners[7].Set(X, y, z);
    // Edge orders chosen so each normal points out of the box.
    planes[0] = FacePlane(corners[0], corners[3], corners[1]); // top, +y
    planes[1] = FacePlane(corners[4], corners[5], corners[7]); // bottom, -y
    planes[2] = FacePlane(corners[4], corners[0], corners[5]); // front, +z
    planes[3] = FacePlane(corners[6], corners[2], corners[7]); // back, -z
    planes[4] = FacePlane(corners[4], corners[7], corners[0]); // right, +x
    planes[5] = FacePlane(corners[5], corners[1], corners[6]); // left, -x
}

void BoundingBox::FromBoxes(BoundingBox& output, const BoundingBoxList& list, float margin)
{
    output.Clear();
    if (list.GetCount() == 0)
        return;
    if (margin < 0.0f)
        margin = 0.0f;

    // Starting both from one corner keeps the minimum no greater than the maximum, so a coordinate
    // above the maximum cannot also be below the minimum and the else branches miss nothing.
    Vector3D minimum = list[0].corners[0];
    Vector3D maximum = minimum;
    for (std::size_t i = 0; i < list.GetCount(); ++i)
    {
        for (const Vector3D& corner : list[i].corners)
        {
            if (corner.x > maximum.x)
                maximum.x = corner.x;
            else if (corner.x < minimum.x)
                minimum.x = corner.x;
            if (corner.y > maximum.y)
                maximum.y = corner.y;
            else if (corner.y < minimum.y)
                minimum.y = corner.y;
            if (corner.z > maximum.z)
                maximum.z = corner.z;
            else if (corner.z < minimum.z)
                minimum.z = corner.z;
        }
    }

    const Vector3D center((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                          (minimum.z + maximum.z) * 0.5f);
    const Vector3D grow(margin, margin, margin);
    Vector3D grownMaximum = maximum;
    grownMaximum += grow;
    output.SetExtents(minimum.Subtract(grow), grownMaximum);
    // The centre is the midpoint before the margin.
    output.center = center;
}

void BoundingBox::Merge(BoundingBox& output, const BoundingBox& box1, const BoundingBox& box2, float margin)
{
    // Without the engine's scratch list (outside start-up and shut-down) a local one serves.
    BoundingBoxList* list = s_scratchList;
    if (list == nullptr)
    {
        BoundingBoxList local(2);
        local[0] = box1;
        local[1] = box2;
        FromBoxes(output, local, margin);
        return;
    }
    (*list)[0] = box1;
    (*list)[1] = box2;
    FromBoxes(output, *list, margin);
}

void CreateBoxScratchList()
{
    // A second call keeps the list and clears both entries instead of allocating again.
    if (s_scratchList != nullptr)
    {
        (*s_scratchList)[0].Clear();
        (*s_scratchList)[1].Clear();
        return;
    }
    s_scratchList = new BoundingBoxList(2);
}

void DestroyBoxScratchList()
{
    // The null pointer makes Merge fall back to its local list.
    delete s_scratchList;
    s_scratchList = nullptr;
}

BoundingBoxList* GetBoxScratchList()
{
    return s_scratchList;
}

} // namespace Math

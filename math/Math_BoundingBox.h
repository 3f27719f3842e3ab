#pragma once
// Axis-aligned bounding box with its eight corners and six face planes, and the process-wide
// scratch list through which two boxes are merged.

#include "math/Math_Plane.h"
#include "math/Math_Vector3D.h"

#include <cstddef>
#include <vector>

namespace Math
{
class BoundingBoxList;

class BoundingBox
{
public:
    // Corner order for maximum (X, Y, Z) and minimum (x, y, z):
    // (X,Y,Z) (x,Y,Z) (x,Y,z) (X,Y,z) (X,y,Z) (x,y,Z) (x,y,z) (X,y,z).
    static constexpr int CornerCount = 8;
    // Plane order: top (+y), bottom (-y), front (+z), back (-z), right (+x), left (-x).
    static constexpr int PlaneCount = 6;

    // All zeros.
    BoundingBox() = default;

    void Clear() { *this = BoundingBox(); }

    // Sets the centre, the corners and the face planes (normals are unnormalised edge products).
    void SetExtents(const Vector3D& minimum, const Vector3D& maximum);

    // The box around every corner of every box in the list, grown by `margin` on each side
    // (a negative margin counts as 0). An empty list gives a cleared box.
    static void FromBoxes(BoundingBox& output, const BoundingBoxList& list, float margin);
    // The box around both boxes, through the scratch list when it exists.
    static void Merge(BoundingBox& output, const BoundingBox& box1, const BoundingBox& box2, float margin);

    Vector3D center;
    Vector3D corners[CornerCount];
    Plane planes[PlaneCount];
};

class BoundingBoxList
{
public:
    explicit BoundingBoxList(std::size_t count) : boxes(count) {}

    std::size_t GetCount() const { return boxes.size(); }
    BoundingBox& operator[](std::size_t index) { return boxes[index]; }
    const BoundingBox& operator[](std::size_t index) const { return boxes[index]; }

private:
    std::vector<BoundingBox> boxes;
};

// The engine creates the two-entry scratch list at start-up and frees it at the end.
void CreateBoxScratchList();
void DestroyBoxScratchList();
BoundingBoxList* GetBoxScratchList();

} // namespace Math

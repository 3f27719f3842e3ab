#pragma once
// A node's extent: the local box in its own space, the current box in world space, and a
// debug mesh that shows the current box.

#include "math/Math_BoundingBox.h"
#include "math/Math_Color.h"
#include "math/Math_Matrix4x4.h"
#include "scene/Engine_Mesh.h"

namespace Engine
{

class BoundingVolume
{
public:
    // Both boxes become the cube of edge 10 around the origin; the debug mesh gets a colour
    // drawn from the engine's generator at half opacity.
    BoundingVolume();
    // Boxes copied, debug mesh cloned; draws no random numbers.
    BoundingVolume(const BoundingVolume& other);
    BoundingVolume& operator=(const BoundingVolume& other);

    // A new debug mesh in `color`: eight vertices, the box's twelve triangles in one batch.
    // The local box becomes the cube of edge 10 and the current box the local box.
    void CreateDebugMesh(const Color& color);
    const MeshHandle& GetDebugMesh() const { return debugMesh; }
    // Debug mesh vertex i := corner i of the current box.
    void UpdateDebugMesh();
    // Both boxes := `box`, then the debug mesh follows.
    void SetBox(const Math::BoundingBox& box);

    // Current box corners := `matrix` applied to the local box's corners.
    void Transform(const Math::Matrix4x4& matrix);
    // Current box := the box around it and `other`'s current box.
    void Merge(const BoundingVolume& other);

    Math::BoundingBox currentBox;
    Math::BoundingBox localBox;

private:
    MeshHandle debugMesh;
};

} // namespace Engine

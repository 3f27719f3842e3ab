/*
 * Keeps a node's box twice, as authored in local space and as moved into world space, plus a
 * counted debug mesh whose eight vertices mirror the current box. Transform rebuilds the current
 * box from the local one and Merge widens it. The mesh vertices move only when UpdateDebugMesh or
 * SetBox runs.
 */
#include "scene/Engine_BoundingVolume.h"

#include "math/Math_Random.h"

namespace Engine
{
namespace
{
constexpr std::uint32_t kCubeIndices[36] = {0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
                                            5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1};
constexpr float kCubeSigns[8][3] = {{1, 1, 1},  {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                    {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};

float RandomComponent()
{
    // The generator's value is divided by 32767, so a draw of 32767 gives 1.0 and a draw of 0
    // gives 0.0.
    return static_cast<float>(Math::NextRandomValue() / 32767.0);
}
} // namespace

BoundingVolume::BoundingVolume()
{
    // Drawn in this order: red, green, blue.
    const float r = RandomComponent();
    // Three separate statements fix the order of the draws; as Color's own arguments their
    // evaluation order would be unspecified in C++.
    const float g = RandomComponent();
    const float b = RandomComponent();
    CreateDebugMesh(Color(r, g, b, 0.5f));
}

BoundingVolume::BoundingVolume(const BoundingVolume& other)
    : currentBox(other.currentBox), localBox(other.localBox),
      debugMesh(other.debugMesh ? other.debugMesh->Create() : nullptr)
{
}

BoundingVolume& BoundingVolume::operator=(const BoundingVolume& other)
{
    if (this != &other)
    {
        currentBox = other.currentBox;
        localBox = other.localBox;
        debugMesh = other.debugMesh ? other.debugMesh->Create() : nullptr;
    }
    return *this;
}

void BoundingVolume::CreateDebugMesh(const Color& color)
{
    Mesh* mesh = CORE_NEW Mesh();
    // Stored in the handle before it is filled, so the volume holds it from the start; the eight
    // vertices stay at the origin until UpdateDebugMesh runs, which this method does not call.
    debugMesh = mesh;
    mesh->AddBatch(MeshBatch{0, 35, -1, 1});
    for (int i = 0; i < 8; ++i)
    {
        mesh->AddVertex(Math::Vector3D(0.0f, 0.0f, 0.0f));
        mesh->AddColor(color);
    }
    for (std::uint32_t index : kCubeIndices)
        mesh->AddIndex(index);
    for (int i = 0; i < 8; ++i)
        localBox.corners[i].Set(5.0f * kCubeSigns[i][0], 5.0f * kCubeSigns[i][1], 5.0f * kCubeSigns[i][2]);
    currentBox = localBox;
}

void BoundingVolume::UpdateDebugMesh()
{
    if (!debugMesh)
        return;
    for (int i = 0; i < Math::BoundingBox::CornerCount; ++i)
    {
        const Math::Vector3D& corner = currentBox.corners[i];
        debugMesh->SetVertex(static_cast<std::size_t>(i), corner.x, corner.y, corner.z);
    }
}

void BoundingVolume::SetBox(const Math::BoundingBox& box)
{
    localBox = box;
    currentBox = box;
    UpdateDebugMesh();
}

void BoundingVolume::Transform(const Math::Matrix4x4& matrix)
{
    // Math::TransformPoint written out (same operations in the same order): this runs for
    // every group and every drawn sprite each frame.
    const float* m = matrix.m;
    for (int i = 0; i < Math::BoundingBox::CornerCount; ++i)
    {
        // Always reads the local box, so repeated calls with the same matrix give the same corners
        // rather than compounding.
        const Math::Vector3D& p = localBox.corners[i];
        currentBox.corners[i].Set(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                  m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    }
}

void BoundingVolume::Merge(const BoundingVolume& other)
{
    // The current box is both output and input; the local box is untouched, so the next Transform
    // drops whatever was merged in.
    Math::BoundingBox::Merge(currentBox, currentBox, other.currentBox, 0.0f);
}

} // namespace Engine

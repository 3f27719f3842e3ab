/*
 * Stores segments as consecutive vertex pairs, segment i being vertices 2i and 2i + 1, and draws
 * them all as one render item that points into that list. Circle refills the list with chords of a
 * circle made by rotating a start point about z.
 */
#include "scene/Engine_Lines.h"

#include "math/Math_Matrix4x4.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"

#include <utility>

namespace Engine
{

Lines* Lines::Create()
{
    return CORE_NEW Lines(*this);
}

void Lines::Update(float)
{
    worldTransform = GetParentWorldTransform();
}

void Lines::Draw()
{
    RenderQueue* queue = RenderQueue::GetInstance();
    if (!visible || vertices.empty() || !queue)
        return;
    RenderItem item;
    item.worldMatrix = worldTransform;
    item.vertices = &vertices.front().x;
    item.vertexCount = static_cast<std::int32_t>(vertices.size());
    // Opacity replaces the modulation colour's alpha.
    item.color = Color(modulationColor.r, modulationColor.g, modulationColor.b, opacity);
    item.primitiveType = 1;
    item.overlay = overlay;
    queue->AddItem(std::move(item));
}

void Lines::AddSegment(const Math::Vector3D& start, const Math::Vector3D& end)
{
    vertices.push_back(start);
    vertices.push_back(end);
}

void Lines::SetSegmentStart(std::size_t segment, const Math::Vector3D& point)
{
    if (segment < GetSegmentCount())
        vertices[2 * segment] = point;
}

Math::Vector3D Lines::GetSegmentStart(std::size_t segment) const
{
    return segment < GetSegmentCount() ? vertices[2 * segment] : Math::Vector3D();
}

void Lines::SetSegmentEnd(std::size_t segment, const Math::Vector3D& point)
{
    if (segment < GetSegmentCount())
        vertices[2 * segment + 1] = point;
}

Math::Vector3D Lines::GetSegmentEnd(std::size_t segment) const
{
    return segment < GetSegmentCount() ? vertices[2 * segment + 1] : Math::Vector3D();
}

Circle::Circle(float radius, std::int32_t step)
{
    Tessellate(radius, step);
}

Circle* Circle::Create()
{
    return CORE_NEW Circle(*this);
}

void Circle::Tessellate(float radius, std::int32_t step)
{
    if (step < 1)
        step = 1;
    // Replaces any earlier segments, including ones added through AddSegment.
    vertices.clear();
    const Math::Vector3D start(radius, 0.0f, 0.0f);
    Math::Vector3D previous = start;
    // With step 90 the angles are 0, 90, 180, 270 and 360, giving five segments: the first from
    // (radius, 0) to itself and the last closing back at (radius, 0); any step above 360 leaves
    // only that zero-length one.
    for (std::int32_t angle = 0; angle < 361; angle += step)
    {
        Math::Matrix4x4 rotation;
        rotation.MakeRotationZ(static_cast<float>(angle));
        const Math::Vector3D current = Math::TransformPoint(rotation, start);
        vertices.push_back(previous);
        vertices.push_back(current);
        previous = current;
    }
}

} // namespace Engine

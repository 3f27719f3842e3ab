#pragma once
// Coloured line segments, and circles outlined by them. Saved and read back as plain nodes.

#include "core/Core_PoolStdAllocator.h"
#include "math/Math_Color.h"
#include "math/Math_Vector3D.h"
#include "scene/Engine_Node.h"

#include <cstdint>
#include <vector>

namespace Engine
{

class Lines : public Node
{
public:
    Lines() = default;
    Lines(const Lines& other) = default;

    Lines* Create() override;
    std::size_t GetSize() const override { return sizeof(Lines); }

    // World transform := the parent's; nothing else.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    // One line item over the vertex list (pointed to, so it must not change until the flush).
    void Draw() override;
    void DrawAll() override { Draw(); }

    void AddSegment(const Math::Vector3D& start, const Math::Vector3D& end);
    std::size_t GetSegmentCount() const { return vertices.size() / 2; }
    // Indices past the segments are ignored (setters) or read as the origin (getters).
    void SetSegmentStart(std::size_t segment, const Math::Vector3D& point);
    Math::Vector3D GetSegmentStart(std::size_t segment) const;
    void SetSegmentEnd(std::size_t segment, const Math::Vector3D& point);
    Math::Vector3D GetSegmentEnd(std::size_t segment) const;
    void SetModulationColor(const Color& color) { modulationColor = color; }
    const Color& GetModulationColor() const { return modulationColor; }
    void SetOpacity(float opacity_) { opacity = opacity_; }
    float GetOpacity() const { return opacity; }
    const std::vector<Math::Vector3D, Core::PoolStdAllocator<Math::Vector3D>>& GetVertices() const { return vertices; }

protected:
    std::vector<Math::Vector3D, Core::PoolStdAllocator<Math::Vector3D>> vertices;
    Color modulationColor{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
};

class Circle : public Lines
{
public:
    // `step` in whole degrees; below 1 counts as 1.
    Circle(float radius, std::int32_t step);
    Circle(const Circle& other) = default;

    Circle* Create() override;
    std::size_t GetSize() const override { return sizeof(Circle); }

    // Segments counter-clockwise around the origin, from (radius, 0) at angles 0, step, ...
    // below 361 degrees; the first segment has zero length.
    void Tessellate(float radius, std::int32_t step);
};

} // namespace Engine

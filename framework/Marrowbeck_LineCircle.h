#pragma once
// The two simplest game objects: one line segment and one circle outline, each drawn by one
// engine node under the object's scene group. They make collision data visible.

#include "framework/Marrowbeck_GameObject.h"
#include "scene/Engine_Lines.h"

namespace Marrowbeck
{

class Line : public GameObject
{
    CORE_DECLARE_CLASS(Line)

public:
    // No node until loaded: the points read as zero.
    Line();
    // One white segment from a to b in the object's local frame.
    Line(const Math::Vector2D& a, const Math::Vector2D& b);
    // The game object's clone with a copy of the node of its own.
    Line(const Line& other);
    ~Line() override;

    Line* Create() override;
    void Save(Core::File& file) override;
    // Makes a new node from the points read (replacing one it had).
    void Load(Core::File& file) override;
    void UpdateKind(float dt) override;

    void SetPointA(const Math::Vector2D& point);
    void SetPointB(const Math::Vector2D& point);
    Math::Vector2D GetPointA() const;
    Math::Vector2D GetPointB() const;
    const Core::ObjectHandle<Engine::Lines>& GetLinesNode() const { return linesNode; }

private:
    void MakeNode(const Math::Vector2D& a, const Math::Vector2D& b);

    Core::ObjectHandle<Engine::Lines> linesNode;
};

class Circle : public GameObject
{
    CORE_DECLARE_CLASS(Circle)

public:
    static constexpr std::int32_t kOutlineStep = 5; // degrees per outline segment

    // No node until loaded: the radius reads as zero.
    Circle();
    // An outline of that radius around the object's local origin.
    explicit Circle(float radius);
    Circle(const Circle& other);
    ~Circle() override;

    Circle* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void UpdateKind(float dt) override;

    // Rebuilds the outline at once.
    void SetRadius(float value);
    float GetRadius() const { return radius; }
    const Core::ObjectHandle<Engine::Circle>& GetCircleNode() const { return circleNode; }

private:
    void MakeNode();

    Core::ObjectHandle<Engine::Circle> circleNode;
    float radius = 0.0f;
};

} // namespace Marrowbeck

/*
 * Implements the two outline objects, each of which draws through one engine node added under its
 * own scene group. A clone copies the node, Save writes the geometry after the game object's
 * block, and Load rebuilds the node from it. Each frame UpdateKind passes the object's opacity and
 * modulation colour on to the node. A Line keeps its end points only in segment 0 of its node, so
 * without a node they read as zero and the setters do nothing. A Circle stores its radius itself
 * and builds its outline again when the radius changes.
 */
#include "framework/Marrowbeck_LineCircle.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Line, "Marrowbeck::Line")
CORE_IMPLEMENT_CLASS(Circle, "Marrowbeck::Circle")

namespace
{
Math::Vector2D Flat(const Math::Vector3D& point)
{
    // The z is dropped; MakeNode and the setters always write z as 0.
    return Math::Vector2D(point.x, point.y);
}
} // namespace

// Line.

Line::Line() = default;

Line::Line(const Math::Vector2D& a, const Math::Vector2D& b)
{
    MakeNode(a, b);
}

Line::Line(const Line& other) : GameObject(other)
{
    // The copy gets a node of its own in its own group, so the two objects never share one, and a
    // clone of a node-less object stays node-less.
    if (other.linesNode)
    {
        linesNode = other.linesNode->Create();
        GetSceneGroup()->AddChild(linesNode);
    }
}

Line::~Line()
{
    linesNode = nullptr;
}

Line* Line::Create()
{
    return CORE_NEW Line(*this);
}

void Line::MakeNode(const Math::Vector2D& a, const Math::Vector2D& b)
{
    // The old node is removed first so that loading again leaves one segment under the group, not
    // two.
    if (linesNode)
        GetSceneGroup()->RemoveChild(linesNode);
    linesNode = CORE_NEW Engine::Lines();
    linesNode->AddSegment(Math::Vector3D(a.x, a.y, 0.0f), Math::Vector3D(b.x, b.y, 0.0f));
    GetSceneGroup()->AddChild(linesNode);
}

void Line::Save(Core::File& file)
{
    GameObject::Save(file);
    // A node-less line saves 0, 0, 0, 0. Load reads the four floats back in this same order: a.x,
    // a.y, b.x, b.y.
    const Math::Vector2D a = GetPointA();
    const Math::Vector2D b = GetPointB();
    for (float value : {a.x, a.y, b.x, b.y})
        Core::WriteFloat(file, value);
}

void Line::Load(Core::File& file)
{
    GameObject::Load(file);
    Math::Vector2D a, b;
    Core::ReadFloat(file, a.x);
    Core::ReadFloat(file, a.y);
    Core::ReadFloat(file, b.x);
    Core::ReadFloat(file, b.y);
    MakeNode(a, b);
    // The loaded visibility is applied again once the new node is in the group.
    SetVisibleValue(GetVisibleValue());
}

void Line::UpdateKind(float)
{
    if (!linesNode)
        return;
    linesNode->SetOpacity(GetOpacityValue());
    linesNode->SetModulationColor(GetModulationColorValue());
}

void Line::SetPointA(const Math::Vector2D& point)
{
    // Without a node the point is dropped, so a default-built line ignores both setters until it
    // is loaded.
    if (linesNode)
        linesNode->SetSegmentStart(0, Math::Vector3D(point.x, point.y, 0.0f));
}

void Line::SetPointB(const Math::Vector2D& point)
{
    if (linesNode)
        linesNode->SetSegmentEnd(0, Math::Vector3D(point.x, point.y, 0.0f));
}

Math::Vector2D Line::GetPointA() const
{
    return linesNode ? Flat(linesNode->GetSegmentStart(0)) : Math::Vector2D(0.0f, 0.0f);
}

Math::Vector2D Line::GetPointB() const
{
    return linesNode ? Flat(linesNode->GetSegmentEnd(0)) : Math::Vector2D(0.0f, 0.0f);
}

// Circle.

Circle::Circle() = default;

Circle::Circle(float radius_) : radius(radius_)
{
    MakeNode();
}

Circle::Circle(const Circle& other) : GameObject(other), radius(other.radius)
{
    if (other.circleNode)
    {
        circleNode = other.circleNode->Create();
        GetSceneGroup()->AddChild(circleNode);
    }
}

Circle::~Circle()
{
    circleNode = nullptr;
}

Circle* Circle::Create()
{
    return CORE_NEW Circle(*this);
}

void Circle::MakeNode()
{
    if (circleNode)
        GetSceneGroup()->RemoveChild(circleNode);
    // A step of 5 degrees makes the outline 360 / 5 = 72 segments.
    circleNode = CORE_NEW Engine::Circle(radius, kOutlineStep);
    GetSceneGroup()->AddChild(circleNode);
}

void Circle::Save(Core::File& file)
{
    GameObject::Save(file);
    Core::WriteFloat(file, radius);
}

void Circle::Load(Core::File& file)
{
    GameObject::Load(file);
    Core::ReadFloat(file, radius);
    MakeNode();
    SetVisibleValue(GetVisibleValue());
}

void Circle::UpdateKind(float)
{
    if (!circleNode)
        return;
    circleNode->SetOpacity(GetOpacityValue());
    circleNode->SetModulationColor(GetModulationColorValue());
}

void Circle::SetRadius(float value)
{
    radius = value;
    // Unlike a Line, the radius is kept even without a node: a node-less circle reports the new
    // value but draws nothing until Load makes a node.
    if (circleNode)
        circleNode->Tessellate(radius, kOutlineStep);
}

} // namespace Marrowbeck

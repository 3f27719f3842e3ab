// Line and circle objects: their nodes under the object's group, colour from the first update,
// save and load making the node, clones owning theirs, the radius rebuilding the outline.

#include "framework/Marrowbeck_LineCircle.h"

#include "math/Math_Matrix4x4.h"

#include <gtest/gtest.h>

namespace
{

using Marrowbeck::Circle;
using Marrowbeck::Line;
using Math::Vector2D;

// Applies the transform matrix of the object's scene group to a point in that group's local space
// and keeps x and y. The tests then see where a node point lands once the object moves.
Vector2D World(const Marrowbeck::GameObject& object, const Math::Vector3D& local)
{
    const Math::Vector3D p = Math::TransformPoint(*object.GetSceneGroup()->GetTransformMatrix(), local);
    return Vector2D(p.x, p.y);
}

TEST(LineTest, TheSegmentMovesWithTheObject)
{
    Core::ObjectHandle<Line> line(new Line(Vector2D(0, 0), Vector2D(10, 0)));
    ASSERT_TRUE(line->GetLinesNode());
    EXPECT_EQ(line->GetLinesNode()->GetParent(), line->GetSceneGroup().Get());
    // The segment from (0,0) to (10,0) is stored in the node in local coordinates. Only the group
    // transform moves it: after SetPositionXY(5,5), the start maps to (5,5) and the end to (15,5).
    EXPECT_EQ(World(*line, line->GetLinesNode()->GetSegmentStart(0)), Vector2D(0, 0));
    line->SetPositionXY(5.0f, 5.0f);
    EXPECT_EQ(World(*line, line->GetLinesNode()->GetSegmentStart(0)), Vector2D(5, 5));
    EXPECT_EQ(World(*line, line->GetLinesNode()->GetSegmentEnd(0)), Vector2D(15, 5));
    // A point set after construction reads back unchanged from the line.
    line->SetPointB(Vector2D(0, 3));
    EXPECT_EQ(line->GetPointB(), Vector2D(0, 3));
}

TEST(LineTest, TheModulationColourReachesTheNodeFromTheFirstUpdate)
{
    Core::ObjectHandle<Line> line(new Line(Vector2D(0, 0), Vector2D(1, 0)));
    line->SetModulationColorValue(Color(1, 0, 0, 1));
    line->SetOpacityValue(0.5f);
    // Before any Update the node still has a default Color. The colour and opacity set on the
    // object reach the node only when Update runs.
    EXPECT_EQ(line->GetLinesNode()->GetModulationColor(), Color());
    line->Update(0.016f);
    EXPECT_EQ(line->GetLinesNode()->GetModulationColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(line->GetLinesNode()->GetOpacity(), 0.5f);
}

TEST(LineTest, ACloneOwnsItsNode)
{
    Core::ObjectHandle<Line> line(new Line(Vector2D(0, 0), Vector2D(10, 0)));
    // Create makes a copy of the line that gets its own scene group and its own lines node.
    Core::ObjectHandle<Line> clone(line->Create());
    ASSERT_TRUE(clone->GetLinesNode());
    // The clone's node is a different node, parented under the clone's group. This is why moving
    // the clone's point A leaves the original at (0,0).
    EXPECT_NE(clone->GetLinesNode(), line->GetLinesNode());
    EXPECT_EQ(clone->GetLinesNode()->GetParent(), clone->GetSceneGroup().Get());
    clone->SetPointA(Vector2D(-4, -4));
    EXPECT_EQ(line->GetPointA(), Vector2D(0, 0));
    // The clone reports the registered class name, which is the name a load looks up.
    EXPECT_STREQ(clone->GetClassName(), "Marrowbeck::Line");
}

TEST(LineTest, SavedAndLoadedWithItsPointsAndTheGroupsVisibility)
{
    Core::ObjectHandle<Line> line(new Line(Vector2D(1, 2), Vector2D(3, 4)));
    line->SetVisibleValue(false);
    Core::MemoryFile file;
    // WriteObjectReference stores a reference header before the object. ReadObjectAs reads that
    // header back and builds a Line, which creates its node while loading.
    Core::WriteObjectReference(file, line.Get());
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Core::ObjectHandle<Line> loaded(reader.ReadObjectAs<Line>());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->GetLinesNode());
    EXPECT_EQ(loaded->GetPointA(), Vector2D(1, 2));
    EXPECT_EQ(loaded->GetPointB(), Vector2D(3, 4));
    // The hidden state is kept on the loaded object and is also passed on to its node.
    EXPECT_FALSE(loaded->GetVisibleValue());
    EXPECT_FALSE(loaded->GetLinesNode()->GetVisible());
    // Loading again replaces the node.
    Core::MemoryFile again(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    // These reads skip the reference header (presence byte, class name, 32-bit id) so that Load
    // starts at the object's own data. A group child count of 1 afterwards shows the old node was
    // replaced rather than joined by a second one.
    std::uint8_t presence = 0;
    again.Read8(presence);
    Core::String name;
    again >> name;
    std::uint32_t id = 0;
    again.Read32(id);
    loaded->Load(again);
    EXPECT_EQ(loaded->GetSceneGroup()->GetChildCount(), 1u);

    // A default-built Line starts with point A at the origin and still takes setters.
    Core::ObjectHandle<Line> bare(new Line());
    EXPECT_EQ(bare->GetPointA(), Vector2D(0, 0));
    bare->SetPointA(Vector2D(1, 1));
}

TEST(CircleTest, RadiusOutlineSaveLoadAndClone)
{
    Core::ObjectHandle<Circle> circle(new Circle(12.0f));
    ASSERT_TRUE(circle->GetCircleNode());
    EXPECT_EQ(circle->GetCircleNode()->GetParent(), circle->GetSceneGroup().Get());
    // The outline's first segment starts on the positive x axis, so its x equals the radius: 12
    // here.
    const Math::Vector3D first = circle->GetCircleNode()->GetSegmentStart(0);
    EXPECT_NEAR(first.x, 12.0f, 1e-4f);
    // SetRadius rebuilds the outline, so the first start moves from x 12 to x 3.
    circle->SetRadius(3.0f);
    EXPECT_EQ(circle->GetRadius(), 3.0f);
    EXPECT_NEAR(circle->GetCircleNode()->GetSegmentStart(0).x, 3.0f, 1e-4f);

    // The radius is set back to 12 before saving, so the loaded radius and outline can be checked
    // against 12.
    circle->SetRadius(12.0f);
    circle->SetVisibleValue(false);
    Core::MemoryFile file;
    Core::WriteObjectReference(file, circle.Get());
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Core::ObjectHandle<Circle> loaded(reader.ReadObjectAs<Circle>());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRadius(), 12.0f);
    ASSERT_TRUE(loaded->GetCircleNode());
    EXPECT_NE(loaded->GetCircleNode(), circle->GetCircleNode());
    EXPECT_NEAR(loaded->GetCircleNode()->GetSegmentStart(0).x, 12.0f, 1e-4f);
    EXPECT_FALSE(loaded->GetCircleNode()->GetVisible());

    Core::ObjectHandle<Circle> clone(circle->Create());
    EXPECT_NE(clone->GetCircleNode(), circle->GetCircleNode());
    EXPECT_EQ(clone->GetRadius(), 12.0f);
    // Only the clone gets a colour and an Update. The original's node keeps the default Color,
    // which shows the two share no node.
    clone->SetModulationColorValue(Color(0, 1, 0, 1));
    clone->Update(0.1f);
    EXPECT_EQ(clone->GetCircleNode()->GetModulationColor(), Color(0, 1, 0, 1));
    EXPECT_EQ(circle->GetCircleNode()->GetModulationColor(), Color());

    // A Circle built without arguments has radius 0.
    EXPECT_EQ(Circle().GetRadius(), 0.0f);
}

} // namespace

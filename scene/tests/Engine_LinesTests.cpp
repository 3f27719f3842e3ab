/*
 * Tests how a circle outline is split into segments and how a lines node turns into render queue
 * items. The circle cases trace the segment count and where the last segment ends for steps that
 * divide 360, that do not, that are zero or negative, and that exceed a full turn. The lines cases
 * check visibility, the overlay bucket, colour with opacity, segment setter bounds, copies and the
 * single draw call made on flush.
 */
#include "RenderTestSupport.h"
#include "SceneTestSupport.h"

#include "scene/Engine_Lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

// Compares only x and y within 1e-3, since the points go through cos and sin; z must be exactly
// zero because the outline lies in the plane z = 0.
void ExpectNear(const Math::Vector3D& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
    EXPECT_EQ(actual.z, 0.0f);
}

TEST(CircleTest, OutlinesForStepsThatDivide360AndOnesThatDoNot)
{
    // Radius 50 with a 90 degree step gives five segments. The first starts and ends at (50, 0),
    // and the following four walk round the quarter points back to (50, 0).
    Circle circle(50.0f, 90);
    ASSERT_EQ(circle.GetSegmentCount(), 5u);
    const float expected[5][4] = {{50, 0, 50, 0}, {50, 0, 0, 50}, {0, 50, -50, 0}, {-50, 0, 0, -50}, {0, -50, 50, 0}};
    for (std::size_t i = 0; i < 5; ++i)
    {
        ExpectNear(circle.GetSegmentStart(i), expected[i][0], expected[i][1]);
        ExpectNear(circle.GetSegmentEnd(i), expected[i][2], expected[i][3]);
    }

    const struct
    {
        int step;
        std::size_t segments;
        float lastDegrees;
    } cases[] = {{10, 37, 360}, {5, 73, 360}, {7, 52, 357}, {0, 361, 360}, {-5, 361, 360}, {400, 1, 0}};
    for (const auto& c : cases)
    {
        // Each call rebuilds the outline at radius 2 and replaces the earlier segments, as the
        // changing counts show.
        circle.Tessellate(2.0f, c.step);
        ASSERT_EQ(circle.GetSegmentCount(), c.segments) << c.step;
        const float radians = c.lastDegrees * 3.14159265f / 180.0f;
        ExpectNear(circle.GetSegmentEnd(c.segments - 1), 2.0f * std::cos(radians), 2.0f * std::sin(radians));
    }
}

class LinesTest : public RenderTest
{
};

TEST_F(LinesTest, EmptyOrInvisibleLinesQueueNothingOthersOneLineItem)
{
    Core::ObjectHandle<TransformationGroup> parent(new TransformationGroup());
    Core::ObjectHandle<Lines> lines(new Lines());
    parent->AddChild(lines);
    parent->SetTransform(Translation(3.0f, 4.0f, 0.0f));
    // The update gives the lines node the parent's (3, 4, 0) translation, which later shows up at
    // m[12] of the item's world matrix.
    parent->Update(0.0f);
    lines->Draw();
    // With no segments, Draw queues nothing.
    EXPECT_EQ(queue.GetTransparentBucket().GetCount(), 0u);

    lines->AddSegment({0, 0, 0}, {1, 1, 0});
    lines->AddSegment({2, 2, 0}, {3, 3, 0});
    lines->SetModulationColor(Color(0.2f, 0.4f, 0.6f, 0.1f));
    lines->SetOpacity(0.8f);
    lines->SetOverlay(true);
    // Hidden lines queue nothing even with segments; the second argument false limits the change
    // to this node.
    lines->SetVisible(false, false);
    lines->Draw();
    EXPECT_EQ(queue.GetOverlayBucket().GetCount(), 0u);
    lines->SetVisible(true, false);
    lines->Draw();
    // Overlay lines go to the overlay bucket as a single item for all segments.
    ASSERT_EQ(queue.GetOverlayBucket().GetCount(), 1u);
    const RenderItem& item = queue.GetOverlayBucket().items[0];
    EXPECT_EQ(item.primitiveType, 1);
    EXPECT_EQ(item.vertices, &lines->GetVertices()[0].x);
    // Two segments give 4 vertices, read straight from the node's own vertex array with no mesh.
    EXPECT_EQ(item.vertexCount, 4);
    // The item colour is the modulation colour with its alpha replaced by the opacity: 0.1 gives
    // way to 0.8.
    EXPECT_EQ(item.color, Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_FALSE(item.mesh);
    EXPECT_EQ(item.worldMatrix.m[12], 3.0f);
    EXPECT_TRUE(item.overlay);

    // Segment setters keep to the segments; copies carry everything.
    lines->SetSegmentEnd(1, {9, 9, 9});
    // Index 2 lies past the two segments, so this start is ignored, while SetSegmentEnd(1) changes
    // the second segment.
    lines->SetSegmentStart(2, {7, 7, 7});
    EXPECT_EQ(lines->GetSegmentEnd(1), Math::Vector3D(9, 9, 9));
    EXPECT_EQ(lines->GetSegmentStart(2), Math::Vector3D());
    Core::ObjectHandle<Lines> copy(lines->Create());
    EXPECT_EQ(copy->GetVertices(), lines->GetVertices());
    EXPECT_EQ(copy->GetOpacity(), 0.8f);
    // A copy reports the base node's class name.
    EXPECT_STREQ(copy->GetClassName(), "Engine::Node");
    // The queued item points into these lines' vertex array, so the queue is emptied before the
    // node goes away.
    queue.Clear();
}

TEST_F(LinesTest, LineItemsAreDrawnWithTheQueuesColouredEffect)
{
    // A 90 degree step gives 5 segments and so 10 vertices, the single value the Draw call
    // records.
    Core::ObjectHandle<Circle> circle(new Circle(10.0f, 90));
    circle->SetModulationColor(Color(0.3f, 0.0f, 0.0f, 1.0f));
    circle->Draw();
    // Clearing the log first leaves only the calls the queue makes on Flush.
    renderer->ClearLog();
    queue.Flush();
    queue.Clear();
    const auto draws = renderer->FindCalls("Draw");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->values, std::vector<double>{10});
    // The red channel seen at the draw is the modulation colour's red, so the item colour reaches
    // the queue's effect.
    EXPECT_EQ(RedAtDraws(), std::vector<float>{0.3f});
    EXPECT_EQ(renderer->FindLastCall("SetPrimitiveType")->values, std::vector<double>{1});
}

} // namespace

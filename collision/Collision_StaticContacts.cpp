// Contact tests of a dynamic object's frame shapes against one static line segment or static
// circle: swept over the frame's sub-steps for a moving object, at the old pose for a resting one.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_PairContacts.h"
#include "math/Math_Line2D.h"
#include "math/Math_Ray2D.h"
#include "math/Math_Scalar.h"

#include <algorithm>

namespace Collision2D
{

using Detail::ContactRecorder;
using Detail::kSmallestLength;
using Detail::Normalized;
using Detail::OwnShape;
using Math::Vector2D;

namespace
{
// Sentinel distance meaning that no hit was found; it is checked by exact comparison, so a real
// hit distance must stay below it.
constexpr float kFar = 2000000.0f;

// Z component of the 2D cross product, positive when b lies counter-clockwise of a; for example,
// a=(1,0) and b=(0,1) give 1.
float Cross(const Vector2D& a, const Vector2D& b)
{
    return a.x * b.y - b.x * a.y;
}

// Ray test of a segment; true with `point` on code 0.
bool RayHitsSegment(const Math::LineSegment2D& segment, const Vector2D& origin, const Vector2D& direction,
                    Vector2D& point, Math::ClassifyResult* code = nullptr)
{
    // The overlap segment is only an out-parameter of IntersectRay and is thrown away; collinear
    // results reach the caller only through `code`.
    Math::LineSegment2D overlap;
    const Math::ClassifyResult result = segment.IntersectRay(Math::Ray2D(origin, direction), point, overlap);
    if (code)
        *code = result;
    // Only a proper crossing returns true. An overlapping or parallel ray returns false, so
    // callers that must tell these apart pass `code` and read it instead.
    return result == Math::ClassifyIntersecting;
}

// Ray test of a circle: the first point of any answer other than "none".
bool RayHitsCircle(const Math::Circle2D& circle, const Vector2D& origin, const Vector2D& direction, Vector2D& point,
                   Math::ClassifyResult* code = nullptr)
{
    // IntersectCircle fills up to two points. Only the first is kept, and the caller takes it as
    // the entry point.
    Vector2D points[2];
    const Math::ClassifyResult result = Math::Ray2D(origin, direction).IntersectCircle(circle, points);
    if (code)
        *code = result;
    // Tangent, one-point and two-point answers all count as a hit here. Callers that need exactly
    // one crossing check `code` themselves.
    if (result == Math::ClassifyNoIntersection)
        return false;
    point = points[0];
    return true;
}

// A crossing found during the segment tests, recorded once all four end points were looked at.
struct CrossingEvent
{
    // Set only when the crossing lies within the sub-step's travel; the pair selection below reads
    // nothing else from an unfound event.
    bool found = false;
    bool ownPoint = false; // an own end point crossed the static (else a static end point the own segment)
    // Distance from the moving point's start to the hit, along its motion. Divided by `length`, it
    // gives the fraction of the sub-step at which the hit happens.
    float distance = 0.0f;
    // Total travel of the moving point over the sub-step, before normalisation.
    float length = 0.0f;
    Vector2D point;        // own: hit point on the static; static: the static end point
    Vector2D penetrationFrom; // own: the end point at the end of the frame; static: the carried hit point
};
} // namespace

// Splits the frame into `stepCount` sub-steps and tests every own segment and circle against the
// static segment in each one. The loop stops at the first sub-step in which the recorder reports a
// hit, and only then fills and commits a line-segment result at the interpolated contact time.
void DynamicObject::CollideSweptWithStaticLineSegment(StaticCollisionLineSegment* segment, std::uint8_t layerNumber)
{
    const Math::LineSegment2D* staticShape = segment ? segment->GetLineSegmentValue() : nullptr;
    // A null segment, a segment without a shape, or no current frame returns without touching the
    // result buffers.
    if (!staticShape || !currentCollisionFrame)
        return;
    const Vector2D s0 = staticShape->pointA;
    const Vector2D s1 = staticShape->pointB;
    // A static shorter than the tolerance has no side to be met from.
    if (s1.Subtract(s0).Length() < kSmallestLength)
        return;
    // d is the unit direction S0→S1 and n its left perpendicular; for S0=(0,0) and S1=(2,0),
    // d=(1,0) and n=(0,1). The sweep tests below only accept motion against n, so the static is
    // met only from its n side.
    const Vector2D d = Normalized(s1.Subtract(s0));
    const Vector2D n(-d.y, d.x);
    const Vector2D staticEnds[2] = {s0, s1};
    // A step count below 1 is treated as 1, so f stays finite and the loop runs at least once.
    const std::int32_t steps = stepCount < 1 ? 1 : stepCount;
    // Each sub-step covers f of the frame; with 4 steps, f=0.25, and sub-step k spans [0.25(k−1),
    // 0.25k].
    const float f = 1.0f / static_cast<float>(steps);
    CollisionResultBuffers& results = resultBuffers;
    // Next free slot of lnsResults. It becomes a result only through AdvanceLNSCount at the end,
    // which is skipped when nothing hit.
    LNS_C& record = results.lnsResults[static_cast<std::size_t>(results.lnsCount)];
    ContactRecorder recorder(record, collisionThickness);

    const CollisionFrame& frame = *currentCollisionFrame;
    // The parallel per-shape arrays are clamped to their shortest length so index j is valid in
    // all of them.
    const std::size_t segmentCount = std::min({frame.lineSegments.size(), lineSegmentDefinitions.size(),
                                               oldLineSegments.size(), lineSegmentsAtTime.size()});
    const std::size_t circleCount = std::min(
        {frame.circles.size(), circleDefinitions.size(), oldCircles.size(), circlesAtTime.size()});

    // Box around the static's two end points, widened by ReachBox, used only for coarse rejection
    // of far shapes.
    Detail::PointBox staticPoints(s0);
    staticPoints.Add(s1);
    const Detail::ReachBox staticBox(staticPoints);
    const float proximity = Detail::ProximityReach(collisionThickness);

    // k lives outside the loop so that, after the break on a hit, it still names the sub-step used
    // to compute the contact time.
    std::int32_t k = 1;
    for (; k <= steps; ++k)
    {
        const float t0 = static_cast<float>(k - 1) * f;
        const float t1 = static_cast<float>(k) * f;
        // Fraction of the frame from t0 to its end. With 4 steps and k=2, t0=0.25, t1=0.5 and
        // remaining=0.75.
        const float remaining = static_cast<float>(steps - k + 1) * f;
        // Body origin at the sub-step bounds. g0 anchors the body-fixed points that are carried
        // forward to the frame end.
        const Vector2D g0 = TransformPointAtTime(Vector2D(), t0);
        const Vector2D g1 = TransformPointAtTime(Vector2D(), t1);
        // After the loop this holds the end of the last sub-step evaluated, which is the hit
        // sub-step when the loop breaks.
        positionAtTime = g1;
        // The static's end points moving relative to the body over the sub-step: the same for every
        // shape. A shape gets nothing unless it comes within these motions, its own motion or the
        // proximity limit of the static, so the exact tests run only within that reach.
        Vector2D staticMotions[2];
        for (int which = 0; which < 2; ++which)
        {
            const Vector2D local = staticEnds[which].Subtract(g1);
            staticMotions[which] = MovePointBackByMotionAtTime(local, f).Subtract(local);
        }
        // One reach for the static shared by all own shapes: the largest of the proximity limit
        // and the two end-point motions.
        const float staticReach = Detail::LargestOf(proximity, Detail::SpanOf(staticMotions[0]), Detail::SpanOf(staticMotions[1]));

        for (std::size_t j = 0; j < segmentCount; ++j)
        {
            const Math::LineSegment2D* definition = lineSegmentDefinitions[j];
            if (!definition)
                continue;
            const std::int32_t userId = static_cast<std::int32_t>(frame.lineSegments[j]->GetUserIdValue());
            // The first sub-step starts from the stored old pose; later ones transform the
            // definition to t0.
            const Vector2D a = k == 1 ? oldLineSegments[j].pointA : TransformPointAtTime(definition->pointA, t0);
            const Vector2D b = k == 1 ? oldLineSegments[j].pointB : TransformPointAtTime(definition->pointB, t0);
            const Vector2D aEnd = TransformPointAtTime(definition->pointA, t1);
            const Vector2D bEnd = TransformPointAtTime(definition->pointB, t1);
            // Written before any rejection, so every non-null segment's t1 pose is stored even
            // when the pair is skipped.
            lineSegmentsAtTime[j] = Math::LineSegment2D(aEnd, bEnd);
            Detail::PointBox ownPoints(a);
            ownPoints.Add(b);
            // Skips the pair when the start boxes are farther apart than the larger of the static
            // reach and this segment's own end-point travel.
            if (Detail::BoxesApart(Detail::ReachBox(ownPoints), staticBox,
                                   Detail::LargestOf(staticReach, Detail::SpanOf(aEnd.Subtract(a)), Detail::SpanOf(bEnd.Subtract(b)))))
                continue;
            // e and its left perpendicular u describe the own segment at the start of the
            // sub-step. ownHasLength disables the static-end tests for a degenerate own segment.
            const Vector2D e = Normalized(b.Subtract(a));
            const Vector2D u(-e.y, e.x);
            const bool ownHasLength = b.Subtract(a).Length() >= kSmallestLength;

            // Own end points moving through the static.
            CrossingEvent ownEvents[2];
            const Vector2D starts[2] = {a, b};
            const Vector2D ends[2] = {aEnd, bEnd};
            // End points at the end of the whole frame (t=1). Penetration is measured from these,
            // not from the sub-step end.
            const Vector2D frameEnds[2] = {TransformPointAtTime(definition->pointA, 1.0f),
                                           TransformPointAtTime(definition->pointB, 1.0f)};
            for (int which = 0; which < 2; ++which)
            {
                const Vector2D x = starts[which];
                Vector2D m = ends[which].Subtract(x);
                const float length = m.Length();
                m.Normalize();
                // Only motion heading against n (into the static's front) and not against the own
                // normal u can cross the static.
                if (!(Math::DotProduct(n, m) <= 0.0f && Math::DotProduct(u, m) >= 0.0f))
                    continue;
                // Starts as Parallel so that a point that does not move skips both sweep branches
                // and falls through to the proximity ray.
                Math::ClassifyResult code = Math::ClassifyParallel;
                Vector2D p;
                // A point that does not move makes no sweep: the proximity test decides.
                if (length >= kSmallestLength)
                    RayHitsSegment(*staticShape, x, m, p, &code);
                if (code == Math::ClassifyIntersecting)
                {
                    const float distance = p.Subtract(x).Length();
                    // The crossing must lie within this sub-step's travel; for example, travel 3
                    // with the hit at distance 2 gives an event at 2/3 of the sub-step.
                    if (length >= distance)
                        ownEvents[which] = {true, true, distance, length, p, frameEnds[which]};
                }
                else if (code == Math::ClassifyOverlapping)
                {
                    // In a collinear motion, a slide is recorded only when x lies strictly between
                    // S0 and S1, where the vectors to both ends point opposite ways.
                    if (Math::DotProduct(s0.Subtract(x), s1.Subtract(x)) < 0.0f)
                        recorder.Slide(ends[which], n,
                                       Math::DotProduct(frameEnds[which].Subtract(staticEnds[which]), -n),
                                       OwnShape::LineSegment, userId);
                }
                else if (RayHitsSegment(*staticShape, x, n, p))
                {
                    const float distance = x.Subtract(p).Length();
                    if (recorder.AcceptProximity(distance, false))
                        recorder.Add(0.0f, p, n, Math::DotProduct(frameEnds[which].Subtract(p), -n),
                                     OwnShape::LineSegment, userId);
                }
            }

            // Static end points moving (relative to the frozen body) through the own segment; S1
            // only when A did not cross, S0 only when B did not.
            CrossingEvent staticEvents[2]; // [0] S0, [1] S1
            const Math::LineSegment2D own(a, b);
            // Runs S1 first and then S0. Each static end is skipped when the own end on the far
            // side already crossed, as the comment above states.
            for (int which = 1; which >= 0; --which)
            {
                if (!ownHasLength || ownEvents[which == 1 ? 0 : 1].found)
                    continue;
                const Vector2D point = staticEnds[which];
                Vector2D r = staticMotions[which];
                const float length = r.Length();
                r.Normalize();
                Vector2D p;
                bool crossed = false;
                // Needs real relative travel along n and against u, a hit on the own segment at
                // its start pose, and that hit within the travel.
                if (length >= kSmallestLength && Math::DotProduct(n, r) >= 0.0f && Math::DotProduct(u, r) <= 0.0f &&
                    RayHitsSegment(own, point, r, p) && length >= p.Subtract(point).Length())
                {
                    // The hit point, fixed to the body at g0 and moved over the rest of the frame.
                    // Its offset from the static end along u is the penetration.
                    const Vector2D carried = g0.Add(MovePointByMotionAtTime(p.Subtract(g0), remaining));
                    const float along = Math::DotProduct(r, d);
                    // Only motion exactly parallel to the static, by exact float equality, turns
                    // into a slide instead of a crossing event.
                    if (along == 1.0f || along == -1.0f)
                        recorder.Slide(g0.Add(MovePointByMotionAtTime(p.Subtract(g0), f)), -u,
                                       Math::DotProduct(-u, carried.Subtract(point)), OwnShape::LineSegment, userId);
                    else
                    {
                        staticEvents[which] = {true, false, p.Subtract(point).Length(), length, point, carried};
                        crossed = true;
                    }
                }
                if (crossed)
                    continue;
                // Side test of the nearer own end point against the static end, using the cross
                // product with n. It gates the proximity ray along u.
                const bool faces = which == 1 ? Cross(n, b.Subtract(s1)) > 0.0f : Cross(n, a.Subtract(s0)) < 0.0f;
                if (Math::DotProduct(n, r) >= 0.0f && faces && RayHitsSegment(own, point, u, p))
                {
                    const float distance = p.Subtract(point).Length();
                    if (recorder.AcceptProximity(distance, false))
                    {
                        // Penetration is taken along u, from the static end to the own-segment
                        // point carried to the frame end.
                        const Vector2D carried = g0.Add(MovePointByMotionAtTime(p.Subtract(g0), remaining));
                        recorder.Add(0.0f, point, -u, Math::DotProduct(carried.Subtract(point), u),
                                     OwnShape::LineSegment, userId);
                    }
                }
            }

            // The crossings: pairs (A, B), (A, S0), (B, S1), (S0, S1), the first named leading.
            const CrossingEvent* lead = nullptr;
            const CrossingEvent* other = nullptr;
            // Pairs follow the geometry: A can pair with B or S0, B only with S1, S0 with S1. An
            // event found alone leads with no partner.
            if (ownEvents[0].found)
            {
                lead = &ownEvents[0];
                other = ownEvents[1].found ? &ownEvents[1] : (staticEvents[0].found ? &staticEvents[0] : nullptr);
            }
            else if (ownEvents[1].found)
            {
                lead = &ownEvents[1];
                other = staticEvents[1].found ? &staticEvents[1] : nullptr;
            }
            else if (staticEvents[0].found)
            {
                lead = &staticEvents[0];
                other = staticEvents[1].found ? &staticEvents[1] : nullptr;
            }
            else if (staticEvents[1].found)
                lead = &staticEvents[1];
            if (!lead)
                continue;
            // Own-point events measure depth against n from the hit on the static; static-end
            // events measure it along u from the static end.
            const auto penetrationOf = [&](const CrossingEvent& event) {
                return event.ownPoint ? Math::DotProduct(event.penetrationFrom.Subtract(event.point), -n)
                                      : Math::DotProduct(event.penetrationFrom.Subtract(event.point), u);
            };
            // Two events at nearly the same distance (within 0.0005) make one two-point contact
            // with the shared normal n, timed by the lead event.
            if (other && Math::IsNearlyEqual(lead->distance, other->distance, 0.0005f))
            {
                const Vector2D points[2] = {lead->point, other->point};
                const Vector2D normals[2] = {n, n};
                recorder.Add(lead->distance / lead->length, points, normals, 2,
                             Math::DotProduct(lead->penetrationFrom.Subtract(lead->point), -n), true,
                             OwnShape::LineSegment, userId);
                continue;
            }
            // Otherwise the event with the smaller distance wins, and the partner also wins when
            // not farther; for example, lead 1.0 and other 0.4 give the other. Distances are
            // compared, not fractions of travel.
            const CrossingEvent& single = (other && !(other->distance > lead->distance)) ? *other : *lead;
            // An own end point hitting the static takes the static's normal n; a static end
            // hitting the own segment takes −u.
            recorder.Add(single.distance / single.length, single.point, single.ownPoint ? n : -u, penetrationOf(single),
                         OwnShape::LineSegment, userId);
        }

        for (std::size_t j = 0; j < circleCount; ++j)
        {
            const Math::Circle2D* definition = circleDefinitions[j];
            if (!definition)
                continue;
            const std::int32_t userId = static_cast<std::int32_t>(frame.circles[j]->GetUserIdValue());
            // As for segments, the first sub-step uses the stored old circle, including its
            // radius, and later ones use the definition.
            const Vector2D c0 = k == 1 ? oldCircles[j].center : TransformPointAtTime(definition->center, t0);
            const float rc = k == 1 ? oldCircles[j].radius : definition->radius;
            const Math::Circle2D start(c0, rc);
            const Vector2D c1 = TransformPointAtTime(definition->center, t1);
            // Only the centre is updated here. The radius kept in circlesAtTime is read as rw
            // below.
            circlesAtTime[j].center = c1;
            // The coarse test widens the reach by the circle's radius, taken as its absolute
            // value.
            if (Detail::BoxesApart(Detail::ReachBox(Detail::PointBox(c0)), staticBox,
                                   std::fabs(rc) + std::max(staticReach, Detail::SpanOf(c1.Subtract(c0)))))
                continue;
            const float rw = circlesAtTime[j].radius;
            const float rd = definition->radius;
            const Vector2D cEnd = TransformPointAtTime(definition->center, 1.0f);
            // o is the circle's point facing the static's front; for c0=(0,5), rc=1 and n=(0,1),
            // o=(0,4).
            const Vector2D o = c0.Subtract(n * rc);
            Vector2D m = c1.Subtract(c0);
            const float length = m.Length();
            m.Normalize();

            bool staticEndsRun = true;
            // Only a centre moving against n can sweep o into the static. For other motion, only
            // the static-end tests below run.
            if (Math::DotProduct(n, m) <= 0.0f)
            {
                Math::ClassifyResult code = Math::ClassifyParallel;
                Vector2D p;
                if (length >= kSmallestLength)
                    RayHitsSegment(*staticShape, o, m, p, &code);
                // The static-end tests run only when the sweep ray reported no intersection. A
                // centre that does not move keeps Parallel and goes to the proximity branch
                // instead.
                staticEndsRun = code == Math::ClassifyNoIntersection;
                if (code == Math::ClassifyIntersecting)
                {
                    const float distance = p.Subtract(o).Length();
                    Vector2D q;
                    // q is the frame-end circle's point reached by a ray from its centre along −n.
                    // Its depth past the hit point along −n is the penetration.
                    if (length >= distance && RayHitsCircle(Math::Circle2D(cEnd, rd), cEnd, -n, q))
                        recorder.Add(distance / length, p, n, Math::DotProduct(q.Subtract(p), -n), OwnShape::Circle,
                                     userId);
                }
                else if (code == Math::ClassifyOverlapping)
                {
                    const float toS0 = s0.Subtract(o).Length();
                    const float toS1 = s1.Subtract(o).Length();
                    // Collinear sweep: time runs to the nearer static end, and the normal points
                    // from o back toward the centre.
                    const float distance = toS0 < toS1 ? toS0 : toS1;
                    if (length >= distance)
                        recorder.Add(distance / length, o, Normalized(c0.Subtract(o)), 0.0f, OwnShape::Circle, userId);
                }
                else if (RayHitsSegment(*staticShape, o, n, p))
                {
                    const float distance = o.Subtract(p).Length();
                    if (recorder.AcceptProximity(distance, true))
                    {
                        Vector2D foot;
                        // The frame-end point facing the static, using radius rw. The return value
                        // of ClosestPointOnLine is used as the depth.
                        const float depth = cEnd.Subtract(n * rw).ClosestPointOnLine(s0, d, foot);
                        recorder.Add(0.0f, o, n, depth, OwnShape::Circle, userId, false);
                    }
                }
            }
            if (!staticEndsRun)
                continue;

            // The static's end points against the circle, moving relative to the frozen body.
            float distances[2] = {kFar, kFar};
            float lengths[2] = {0.0f, 0.0f};
            Vector2D directions[2];
            for (int which = 0; which < 2; ++which)
            {
                Vector2D w = staticMotions[which];
                lengths[which] = w.Length();
                w.Normalize();
                directions[which] = w;
                Vector2D p;
                // A static end counts only if it moves along n relative to the body and its ray
                // meets the circle at its start pose.
                if (lengths[which] >= kSmallestLength && Math::DotProduct(n, w) >= 0.0f &&
                    RayHitsCircle(start, staticEnds[which], w, p))
                    distances[which] = p.Subtract(staticEnds[which]).Length();
            }
            // The nearer hit wins and S1 wins ties, including when neither end hits and both
            // distances are still kFar.
            const int chosen = distances[1] > distances[0] ? 0 : 1;
            const Vector2D point = staticEnds[chosen];
            const Vector2D w = directions[chosen];
            const float distance = distances[chosen];
            if (distance != kFar && distance <= lengths[chosen])
            {
                // x is the sub-step fraction of the hit; the normal points from the static end
                // toward the circle centre interpolated to that fraction.
                const float x = distance / lengths[chosen];
                const Vector2D v = Normalized(c0.Add(c1.Subtract(c0) * x).Subtract(point));
                recorder.Add(x, point, v, Math::DotProduct(point.Subtract(cEnd.Subtract(v * rd)), v), OwnShape::Circle,
                             userId);
            }
            else if (lengths[chosen] >= kSmallestLength && Math::DotProduct(n, -w) <= 0.0f)
            {
                Vector2D p;
                Math::ClassifyResult code = Math::ClassifyNoIntersection;
                RayHitsCircle(start, point, -w, p, &code);
                if (code == Math::ClassifyOnePoint && recorder.AcceptProximity(p.Subtract(point).Length(), true))
                {
                    const Vector2D v = Normalized(c0.Subtract(point));
                    recorder.Add(0.0f, point, v, Math::DotProduct(point.Subtract(cEnd.Subtract(v * rw)), v),
                                 OwnShape::Circle, userId);
                }
            }
        }

        // Stops at the first sub-step with a hit, so later sub-steps are neither tested nor
        // written to lineSegmentsAtTime or circlesAtTime.
        if (recorder.Hit())
            break;
    }

    // Without a hit and a written contact, the slot is not committed and the result count stays
    // unchanged.
    if (!recorder.Hit() || !recorder.Wrote())
        return;
    // Contact time within the frame; for example, with 4 steps, k=3 and Time()=0.5, tc = 0.5 +
    // 0.125 = 0.625.
    const float tc = static_cast<float>(k - 1) * f + recorder.Time() * f;
    // The static's id is offset by kStaticLineSegmentBase before encoding with the layer and
    // z-collision value.
    record.id = static_cast<std::int32_t>(
        EncodeCollisionId(segment->GetIdValue() + kStaticLineSegmentBase, layerNumber, segment->GetZCollisionValue()));
    record.userId = segment->GetUserIdValue();
    record.partnerOwner = segment->GetOwner();
    record.contactPosition = TransformPointAtTime(Vector2D(), tc);
    // Orientation is interpolated linearly with tc, matching the position sampled at tc.
    record.contactOrientation = oldOrientation + angleChange * tc;
    results.AdvanceLNSCount();
}

// Resting test at the old pose: own segments and circles are intersected directly with the static
// segment. Every contact gets the static's normal n and zero penetration, and the result is
// committed only if some contact was added.
void DynamicObject::CollideWithStaticLineSegment(StaticCollisionLineSegment* segment, std::uint8_t layerNumber)
{
    const Math::LineSegment2D* staticShape = segment ? segment->GetLineSegmentValue() : nullptr;
    if (!staticShape || !currentCollisionFrame)
        return;
    const Vector2D d = Normalized(staticShape->pointB.Subtract(staticShape->pointA));
    const Vector2D n(-d.y, d.x);
    LNS_C& record = resultBuffers.lnsResults[static_cast<std::size_t>(resultBuffers.lnsCount)];
    bool found = false;
    // Adds a batch of contact points to the record, or nothing at all when any point is not
    // finite.
    const auto add = [&](const Vector2D* points, int count, OwnShape shape, std::int32_t userId) {
        for (int i = 0; i < count; ++i)
            if (!Detail::IsFinite(points[i]))
                return;
        // When the record is full, the batch overwrites the last slots; with a maximum of 4, 3
        // stored points and a batch of 2, slots 2 and 3 are written.
        int total = record.numberOfIntersectedPoints + count;
        if (total > ShapeContactRecord::kMaximumPoints)
            total = ShapeContactRecord::kMaximumPoints;
        record.numberOfIntersectedPoints = total;
        for (int i = 0; i < count; ++i)
        {
            const int slot = total - count + i;
            record.contactPoint[slot] = points[i];
            record.normal[slot] = n;
            if (shape == OwnShape::LineSegment)
                record.myLineSegmentUserId[slot] = userId;
            else
                record.myCircleUserId[slot] = userId;
        }
        // Resting contacts carry no penetration depth.
        record.penetrationDistance = 0.0f;
        found = true;
    };
    const CollisionFrame& frame = *currentCollisionFrame;
    // Here only the frame and old-pose arrays are needed, so only those two bound the index.
    const std::size_t segmentCount = std::min(frame.lineSegments.size(), oldLineSegments.size());
    for (std::size_t j = 0; j < segmentCount; ++j)
    {
        Vector2D point;
        Math::LineSegment2D overlap;
        const std::int32_t userId = static_cast<std::int32_t>(frame.lineSegments[j]->GetUserIdValue());
        // Own segment at its old pose against the static. A crossing gives one point; an overlap
        // gives both ends of the shared piece.
        const Math::ClassifyResult code = oldLineSegments[j].IntersectLineSegment(*staticShape, point, overlap);
        if (code == Math::ClassifyIntersecting)
            add(&point, 1, OwnShape::LineSegment, userId);
        else if (code == Math::ClassifyOverlapping)
        {
            const Vector2D ends[2] = {overlap.pointA, overlap.pointB};
            add(ends, 2, OwnShape::LineSegment, userId);
        }
    }
    const std::size_t circleCount = std::min(frame.circles.size(), oldCircles.size());
    for (std::size_t j = 0; j < circleCount; ++j)
    {
        Vector2D points[2];
        const std::int32_t userId = static_cast<std::int32_t>(frame.circles[j]->GetUserIdValue());
        // Each touching case (tangent or a single point) adds one point, and two crossings add
        // two. Any other answer adds nothing.
        const Math::ClassifyResult code = Detail::RestingCircleSegment(oldCircles[j], *staticShape, points);
        if (code == Math::ClassifyTangent || code == Math::ClassifyOnePoint)
            add(points, 1, OwnShape::Circle, userId);
        else if (code == Math::ClassifyTwoPoints)
            add(points, 2, OwnShape::Circle, userId);
    }
    if (!found)
        return;
    record.id = static_cast<std::int32_t>(
        EncodeCollisionId(segment->GetIdValue() + kStaticLineSegmentBase, layerNumber, segment->GetZCollisionValue()));
    record.userId = segment->GetUserIdValue();
    record.partnerOwner = segment->GetOwner();
    // The contact pose is the old pose, since this test does not sweep.
    record.contactPosition = oldPosition;
    record.contactOrientation = oldOrientation;
    resultBuffers.AdvanceLNSCount();
}

} // namespace Collision2D

namespace Collision2D
{

// Sweeps each own segment and circle against the static circle over `stepCount` sub-steps, in the
// same order as the segment sweep. Segments are examined at each sub-step's end and traced
// backward; circles are traced forward from the start. The first sub-step with a hit ends the loop
// and commits a circle result at the interpolated contact time.
void DynamicObject::CollideSweptWithStaticCircle(StaticCollisionCircle* circle, std::uint8_t layerNumber)
{
    const Math::Circle2D* staticShape = circle ? circle->GetCircleValue() : nullptr;
    if (!staticShape || !currentCollisionFrame)
        return;
    const Vector2D centre = staticShape->center;
    const float radius = staticShape->radius;
    const std::int32_t steps = stepCount < 1 ? 1 : stepCount;
    const float f = 1.0f / static_cast<float>(steps);
    CollisionResultBuffers& results = resultBuffers;
    // Next free slot of cirResults. It is committed only by AdvanceCIRCount when a contact was
    // written.
    CIR_C& record = results.cirResults[static_cast<std::size_t>(results.cirCount)];
    ContactRecorder recorder(record, collisionThickness);

    const CollisionFrame& frame = *currentCollisionFrame;
    const std::size_t segmentCount = std::min({frame.lineSegments.size(), lineSegmentDefinitions.size(),
                                               oldLineSegments.size(), lineSegmentsAtTime.size()});
    const std::size_t circleCount = std::min(
        {frame.circles.size(), circleDefinitions.size(), oldCircles.size(), circlesAtTime.size()});

    std::int32_t i = 1;
    for (; i <= steps; ++i)
    {
        const float t0 = static_cast<float>(i - 1) * f;
        const float t1 = static_cast<float>(i) * f;
        // Fraction of the frame after t1; with 4 steps and i=2, toEnd=0.5.
        const float toEnd = static_cast<float>(steps - i) * f;
        const Vector2D p1 = TransformPointAtTime(Vector2D(), t1);
        positionAtTime = p1;

        for (std::size_t j = 0; j < segmentCount; ++j)
        {
            const Math::LineSegment2D* definition = lineSegmentDefinitions[j];
            if (!definition)
                continue;
            const std::int32_t userId = static_cast<std::int32_t>(frame.lineSegments[j]->GetUserIdValue());
            const Vector2D a1 = TransformPointAtTime(definition->pointA, t1);
            const Vector2D b1 = TransformPointAtTime(definition->pointB, t1);
            // Written before the length check, so degenerate segments also get their t1 pose
            // stored.
            lineSegmentsAtTime[j] = Math::LineSegment2D(a1, b1);
            // A segment shorter than the tolerance is never projected onto.
            if (b1.Subtract(a1).Length() < kSmallestLength)
                continue;
            const Vector2D e = Normalized(b1.Subtract(a1));
            const Vector2D w(-e.y, e.x);
            Vector2D v;
            // v is the foot of the static centre on the own segment's line at t1, and dist its
            // distance from the centre.
            const float dist = centre.ClosestPointOnLine(a1, e, v);
            if (radius > dist)
            {
                // The foot lies strictly between the end points, so the middle of the segment cuts
                // into the circle.
                if (Math::DotProduct(a1.Subtract(v), b1.Subtract(v)) < 0.0f)
                {
                    // The middle: the foot, fixed to the segment, swept back over the sub-step.
                    const Vector2D q = v.Subtract(p1);
                    // m is the foot's motion backward from t1 to t0, relative to the body.
                    Vector2D m = MovePointBackByMotionAtTime(q, f).Subtract(q);
                    const float travel = m.Length();
                    m.Normalize();
                    Vector2D entry;
                    Math::ClassifyResult code = Math::ClassifyNoIntersection;
                    // A foot that barely moved, or whose backward motion points along w, gives no
                    // contact.
                    if (travel < kSmallestLength || !(Math::DotProduct(w, m) <= 0.0f))
                        continue;
                    // From inside the circle, the backward ray must leave it at exactly one point:
                    // the place where the segment entered.
                    RayHitsCircle(*staticShape, v, m, entry, &code);
                    if (code != Math::ClassifyOnePoint)
                        continue;
                    const float along = v.Subtract(entry).Length();
                    const Vector2D normal = Normalized(entry.Subtract(centre));
                    const Vector2D carried = p1.Add(MovePointByMotionAtTime(q, toEnd));
                    const float penetration = Math::DotProduct(entry.Subtract(carried), normal);
                    // along is measured backward from t1, so the entry time is
                    // (travel−along)/travel; for example, travel 2 and along 0.5 give 0.75.
                    if (along <= travel)
                        recorder.Add((travel - along) / travel, entry, normal, penetration, OwnShape::LineSegment,
                                     userId);
                    else
                    {
                        // An entry beyond the travel means the foot was already inside at t0. Its
                        // depth, clamped at zero, goes to the proximity check.
                        float depth = Math::DotProduct(entry.Subtract(v), normal);
                        if (depth < 0.0f)
                            depth = 0.0f;
                        if (recorder.AcceptProximity(depth, true))
                            recorder.Add(0.0f, entry, normal, penetration, OwnShape::LineSegment, userId);
                    }
                }
                else
                {
                    // The ends: the one that entered first, B on a tie.
                    struct End
                    {
                        // Starting at kFar, this value marks an end that yields nothing, so the
                        // pick below prefers the other end.
                        float distance = kFar;
                        float travel = 0.0f;
                        Vector2D entry;
                        Vector2D local;
                        Vector2D point;
                    } ends[2];
                    const Vector2D points[2] = {a1, b1};
                    for (int which = 0; which < 2; ++which)
                    {
                        End& end = ends[which];
                        end.point = points[which];
                        // Only end points inside or on the static circle at t1 can have entered
                        // during the sub-step.
                        const Math::ClassifyResult side = end.point.ClassifyToCircle(*staticShape);
                        if (side != Math::ClassifyInside && side != Math::ClassifyIntersecting)
                            continue;
                        end.local = end.point.Subtract(p1);
                        const Vector2D back = MovePointBackByMotionAtTime(end.local, f);
                        Vector2D m = back.Subtract(end.local);
                        end.travel = m.Length();
                        m.Normalize();
                        if (end.travel < kSmallestLength || !(Math::DotProduct(w, m) <= 0.0f))
                            continue;
                        if (side == Math::ClassifyInside)
                        {
                            Vector2D entry;
                            Math::ClassifyResult code = Math::ClassifyNoIntersection;
                            RayHitsCircle(*staticShape, end.point, m, entry, &code);
                            if (code == Math::ClassifyOnePoint)
                            {
                                end.entry = entry;
                                // Forward distance from the end's t0 position (the back-moved
                                // point put back into world coordinates) to its entry point.
                                end.distance = back.Add(p1).Subtract(entry).Length();
                            }
                        }
                        else
                        {
                            // An end exactly on the boundary entered at the very end of the
                            // sub-step, which gives a time of 1.
                            end.distance = end.travel;
                            end.entry = end.point;
                        }
                    }
                    const End& end = ends[1].distance > ends[0].distance ? ends[0] : ends[1];
                    if (end.distance == kFar)
                        continue;
                    const Vector2D normal = Normalized(end.entry.Subtract(centre));
                    const Vector2D carried = p1.Add(MovePointByMotionAtTime(end.local, toEnd));
                    const float penetration = Math::DotProduct(end.entry.Subtract(carried), normal);
                    // Entered within the sub-step: the time is the fraction of the travel.
                    // Otherwise the end was already inside, and a proximity contact is considered.
                    if (end.distance <= end.travel)
                        recorder.Add(end.distance / end.travel, end.entry, normal, penetration, OwnShape::LineSegment,
                                     userId);
                    else if (recorder.AcceptProximity(Math::DotProduct(end.entry.Subtract(end.point), normal), true))
                        recorder.Add(0.0f, end.entry, normal, penetration, OwnShape::LineSegment, userId);
                }
            }
            else if (radius == dist && Math::DotProduct(a1.Subtract(v), b1.Subtract(v)) <= 0.0f)
            {
                const Vector2D q = v.Subtract(p1);
                Vector2D m = MovePointBackByMotionAtTime(q, f).Subtract(q);
                if (m.Length() < kSmallestLength)
                    continue;
                m.Normalize();
                if (Math::DotProduct(w, m) <= 0.0f)
                {
                    const Vector2D normal = Normalized(v.Subtract(centre));
                    const Vector2D carried = p1.Add(MovePointByMotionAtTime(q, toEnd));
                    recorder.Add(1.0f, v, normal, Math::DotProduct(v.Subtract(carried), normal), OwnShape::LineSegment,
                                 userId);
                }
            }
        }

        for (std::size_t j = 0; j < circleCount; ++j)
        {
            const Math::Circle2D* definition = circleDefinitions[j];
            if (!definition)
                continue;
            const std::int32_t userId = static_cast<std::int32_t>(frame.circles[j]->GetUserIdValue());
            const Vector2D k0 = i == 1 ? oldCircles[j].center : TransformPointAtTime(definition->center, t0);
            const float r = i == 1 ? oldCircles[j].radius : definition->radius;
            const Vector2D k1 = TransformPointAtTime(definition->center, t1);
            circlesAtTime[j].center = k1;
            const float rd = definition->radius;
            // g is the unit direction from the circle's start centre toward the static centre, and
            // l the unit motion over the sub-step.
            Vector2D g = centre.Subtract(k0);
            const float dist0 = g.Length();
            g.Normalize();
            Vector2D l = k1.Subtract(k0);
            const float travel = l.Length();
            l.Normalize();
            // A centre that does not move makes no sweep.
            if (travel < kSmallestLength || !(Math::DotProduct(g, l) >= 0.0f))
                continue;
            Vector2D h;
            // along is used as the distance along l to the point of closest pass, and cross as the
            // distance by which the centres miss each other there.
            const float along = k0.ClosestPointOnLine2D(Math::Line2D(centre, Vector2D(-l.y, l.x)), h);
            const float cross = centre.Subtract(h).Length();
            const float reach = r + radius;
            // A closest pass farther than the sum of the radii never touches.
            if (!(cross <= reach))
                continue;
            const float j2 = Math::Sqrt(reach * reach - cross * cross);
            // s is the travel to first touch. For a head-on pass with reach 3, cross 0 and along
            // 5, j2=3 and s=2.
            const float s = along - j2;
            const Vector2D touchCentre = h.Subtract(l * j2);
            const Vector2D normal = Normalized(touchCentre.Subtract(centre));
            // The contact point lies on the static circle's surface, toward the moving centre at
            // the moment of touch.
            const Vector2D point = centre.Add(normal * radius);
            if (s >= 0.0f)
            {
                // A touch ahead of the start counts only within this sub-step's travel, and its
                // time is s/travel.
                if (s <= travel)
                {
                    const Vector2D frameEnd = TransformPointAtTime(definition->center, 1.0f);
                    recorder.Add(s / travel, point, normal, Math::DotProduct(-normal, frameEnd.Subtract(normal * rd).Subtract(point)),
                                 OwnShape::Circle, userId);
                }
            }
            else if (recorder.AcceptProximity(reach - dist0, true))
            {
                const Vector2D oldCentre = oldCircles[j].center;
                recorder.Add(0.0f, point, normal, Math::DotProduct(-normal, oldCentre.Subtract(normal * rd).Subtract(point)),
                             OwnShape::Circle, userId);
            }
        }

        if (recorder.Hit())
            break;
    }

    if (!recorder.Hit() || !recorder.Wrote())
        return;
    // Same contact time as the segment sweep: the start of the hit sub-step plus the recorder's
    // fraction of f.
    const float tc = static_cast<float>(i - 1) * f + f * recorder.Time();
    record.id = static_cast<std::int32_t>(
        EncodeCollisionId(circle->GetIdValue() + kStaticCircleBase, layerNumber, circle->GetZCollisionValue()));
    record.contactPosition = TransformPointAtTime(Vector2D(), tc);
    record.contactOrientation = angleChange * tc + oldOrientation;
    record.userId = circle->GetUserIdValue();
    record.partnerOwner = circle->GetOwner();
    results.AdvanceCIRCount();
}

// Resting test at the old pose against the static circle. Segments use a normal perpendicular to
// their definition's direction; circles use the normal from the static centre to the old centre.
// Contacts carry zero penetration and are committed only if one was added.
void DynamicObject::CollideWithStaticCircle(StaticCollisionCircle* circle, std::uint8_t layerNumber)
{
    const Math::Circle2D* staticShape = circle ? circle->GetCircleValue() : nullptr;
    if (!staticShape || !currentCollisionFrame)
        return;
    CIR_C& record = resultBuffers.cirResults[static_cast<std::size_t>(resultBuffers.cirCount)];
    bool found = false;
    const auto add = [&](const Vector2D* points, int count, const Vector2D& normal, OwnShape shape,
                         std::int32_t userId) {
        // A non-finite normal or any non-finite point drops the whole batch, so no partial contact
        // is recorded.
        if (!Detail::IsFinite(normal))
            return;
        for (int i = 0; i < count; ++i)
            if (!Detail::IsFinite(points[i]))
                return;
        // Same clamping as for the static segment: a full record has its last slots overwritten by
        // the new batch.
        int total = record.numberOfIntersectedPoints + count;
        if (total > ShapeContactRecord::kMaximumPoints)
            total = ShapeContactRecord::kMaximumPoints;
        record.numberOfIntersectedPoints = total;
        for (int i = 0; i < count; ++i)
        {
            const int slot = total - count + i;
            record.contactPoint[slot] = points[i];
            record.normal[slot] = normal;
            if (shape == OwnShape::LineSegment)
                record.myLineSegmentUserId[slot] = userId;
            else
                record.myCircleUserId[slot] = userId;
        }
        record.penetrationDistance = 0.0f;
        found = true;
    };
    const CollisionFrame& frame = *currentCollisionFrame;
    const std::size_t segmentCount =
        std::min({frame.lineSegments.size(), lineSegmentDefinitions.size(), oldLineSegments.size()});
    for (std::size_t j = 0; j < segmentCount; ++j)
    {
        const Math::LineSegment2D* definition = lineSegmentDefinitions[j];
        if (!definition)
            continue;
        // The direction comes from the segment's definition, not from its old world pose. The
        // normal is its right-hand perpendicular (e.y, −e.x).
        const Vector2D e = Normalized(definition->pointB.Subtract(definition->pointA));
        Vector2D points[2];
        const Math::ClassifyResult code = Detail::RestingCircleSegment(*staticShape, oldLineSegments[j], points);
        const std::int32_t userId = static_cast<std::int32_t>(frame.lineSegments[j]->GetUserIdValue());
        if (code == Math::ClassifyTangent || code == Math::ClassifyOnePoint)
            add(points, 1, Vector2D(e.y, -e.x), OwnShape::LineSegment, userId);
        else if (code == Math::ClassifyTwoPoints)
            add(points, 2, Vector2D(e.y, -e.x), OwnShape::LineSegment, userId);
    }
    const std::size_t circleCount = std::min(frame.circles.size(), oldCircles.size());
    for (std::size_t j = 0; j < circleCount; ++j)
    {
        // The normal comes from the circle being intersected, the old-pose world circle.
        const Vector2D normal = Normalized(oldCircles[j].center.Subtract(staticShape->center));
        Vector2D points[2];
        const Math::ClassifyResult code = Detail::RestingCircles(oldCircles[j], *staticShape, points);
        const std::int32_t userId = static_cast<std::int32_t>(frame.circles[j]->GetUserIdValue());
        // Touching from inside or outside adds one point, and two crossings add two. Any other
        // answer adds nothing.
        if (code == Math::ClassifyTouchInside || code == Math::ClassifyTouchOutside)
            add(points, 1, normal, OwnShape::Circle, userId);
        else if (code == Math::ClassifyTwoPoints)
            add(points, 2, normal, OwnShape::Circle, userId);
    }
    if (!found)
        return;
    record.id = static_cast<std::int32_t>(
        EncodeCollisionId(circle->GetIdValue() + kStaticCircleBase, layerNumber, circle->GetZCollisionValue()));
    // The contact pose is the old pose, since this test does not sweep.
    record.contactPosition = oldPosition;
    record.contactOrientation = oldOrientation;
    record.userId = circle->GetUserIdValue();
    record.partnerOwner = circle->GetOwner();
    resultBuffers.AdvanceCIRCount();
}

} // namespace Collision2D

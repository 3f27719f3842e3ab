#pragma once
// The recording rules the contact tests share: earliest time, same time, sliding and proximity
// contacts, written only with finite values, committed only when an entry was written.

#include "collision/Collision_ResultRecords.h"
#include "math/Math_Vector2D.h"

#include <cmath>
#include <cstdint>

namespace Collision2D::Detail
{

// Which own-shape user-id array a point's user id goes to.
enum class OwnShape
{
    LineSegment,
    Circle
};

inline bool IsFinite(const Math::Vector2D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Copy normalised the engine's way: shorter than the tolerance stays as it is.
inline Math::Vector2D Normalized(Math::Vector2D v)
{
    v.Normalize();
    return v;
}

// Shorter than this, a motion makes no sweep and a segment is never projected onto.
inline constexpr float kSmallestLength = 0.0005f;

class ContactRecorder
{
public:
    ContactRecorder(ShapeContactRecord& record_, float limit_) : record(record_), limit(limit_) {}

    // A contact at fraction x of the sub-step with `count` points (1 or 2). Earlier times replace
    // what was recorded, equal times append (at most four points, the last slots overwritten),
    // later ones only set the hit flag.
    void Add(float x, const Math::Vector2D* points, const Math::Vector2D* normals, int count, float penetration,
             bool clampPenetration, OwnShape shape, std::int32_t userId)
    {
        if (!std::isfinite(x) || !std::isfinite(penetration))
            return;
        for (int i = 0; i < count; ++i)
            if (!IsFinite(points[i]) || !IsFinite(normals[i]))
                return;
        hit = true;
        if (time > x)
        {
            time = x;
            record.numberOfIntersectedPoints = count;
        }
        else if (time == x)
            record.numberOfIntersectedPoints = Capped(record.numberOfIntersectedPoints + count);
        else
            return;
        Write(points, normals, count, penetration, clampPenetration, shape, userId);
    }

    void Add(float x, const Math::Vector2D& point, const Math::Vector2D& normal, float penetration, OwnShape shape,
             std::int32_t userId, bool clampPenetration = true)
    {
        Add(x, &point, &normal, 1, penetration, clampPenetration, shape, userId);
    }

    // A sliding contact: time 1 when nothing earlier was recorded, else appended to what is there.
    void Slide(const Math::Vector2D& point, const Math::Vector2D& normal, float penetration, OwnShape shape,
               std::int32_t userId)
    {
        if (!IsFinite(point) || !IsFinite(normal) || !std::isfinite(penetration))
            return;
        hit = true;
        if (time > 1.0f)
        {
            time = 1.0f;
            record.numberOfIntersectedPoints = 1;
        }
        else
            record.numberOfIntersectedPoints = Capped(record.numberOfIntersectedPoints + 1);
        Write(&point, &normal, 1, penetration, true, shape, userId);
    }

    // True when a proximity contact at `distance` is within the limit (strictly for `strict`); the
    // limit is then lowered to it.
    bool AcceptProximity(float distance, bool strict)
    {
        if (!std::isfinite(distance))
            return false;
        if (strict ? !(limit > distance) : !(limit >= distance))
            return false;
        limit = distance;
        return true;
    }

    bool Hit() const { return hit; }
    // Commit only from entries this call wrote.
    bool Wrote() const { return wrote; }
    float Time() const { return time; }

    void Reset()
    {
        time = 2.0f;
        hit = false;
    }

private:
    static int Capped(int count) { return count > ShapeContactRecord::kMaximumPoints ? ShapeContactRecord::kMaximumPoints : count; }

    void Write(const Math::Vector2D* points, const Math::Vector2D* normals, int count, float penetration, bool clamp,
               OwnShape shape, std::int32_t userId)
    {
        const int first = record.numberOfIntersectedPoints - count;
        for (int i = 0; i < count; ++i)
        {
            const int k = first + i;
            record.contactPoint[k] = points[i];
            record.normal[k] = normals[i];
            if (shape == OwnShape::LineSegment)
                record.myLineSegmentUserId[k] = userId;
            else
                record.myCircleUserId[k] = userId;
        }
        record.penetrationDistance = clamp && penetration < 0.0f ? 0.0f : penetration;
        wrote = true;
    }

    ShapeContactRecord& record;
    float limit;
    float time = 2.0f;
    bool hit = false;
    bool wrote = false;
};

} // namespace Collision2D::Detail

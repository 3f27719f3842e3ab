#pragma once
// Shared pieces of the contact tests between two dynamic objects: one side's state within a call
// and the recording rules into its current DGEO_C record.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_ResultRecords.h"
#include "math/Math_Vector2D.h"

#include <cmath>
#include <cstdint>

namespace Collision2D::Detail
{

// The box of a few points, for telling shapes apart before the exact tests.
struct PointBox
{
    explicit PointBox(const Math::Vector2D& p) : left(p.x), bottom(p.y), right(p.x), top(p.y) {}
    void Add(const Math::Vector2D& p)
    {
        left = p.x < left ? p.x : left;
        right = p.x > right ? p.x : right;
        bottom = p.y < bottom ? p.y : bottom;
        top = p.y > top ? p.y : top;
    }
    float Largest() const
    {
        const float a = std::fabs(left) > std::fabs(right) ? std::fabs(left) : std::fabs(right);
        const float b = std::fabs(bottom) > std::fabs(top) ? std::fabs(bottom) : std::fabs(top);
        return a > b ? a : b;
    }

    float left;
    float bottom;
    float right;
    float top;
};

// True when no point of one box lies within `reach` of a point of the other, with room for the
// rounding of the exact tests (a unit plus a ten-thousandth of the coordinates). Never true for a
// reach or coordinate that is not finite.
inline bool BoxesApart(const PointBox& a, const PointBox& b, float reach)
{
    const float largest = a.Largest() > b.Largest() ? a.Largest() : b.Largest();
    const float limit = reach + 1.0f + largest * 1.0e-4f;
    if (!std::isfinite(limit))
        return false;
    return a.left - b.right > limit || b.left - a.right > limit || a.bottom - b.top > limit ||
           b.bottom - a.top > limit;
}

// Sum of the absolute components: never below the length.
inline float SpanOf(const Math::Vector2D& v)
{
    return std::fabs(v.x) + std::fabs(v.y);
}

// A proximity limit as a distance: a limit that is not positive admits nothing beyond zero.
inline float ProximityReach(float threshold)
{
    return threshold > 0.0f ? threshold : 0.0f;
}

// One object's side of a pair test during one call.
struct PairSide
{
    PairSide(DynamicObject& body_, float& time_, bool& contact_)
        : body(body_), record(body_.resultBuffers.dgeoResults[static_cast<std::size_t>(body_.resultBuffers.dgeoCount)]),
          threshold(body_.collisionThickness), time(time_), contact(contact_)
    {
    }

    DynamicObject& body;
    DGEO_C& record;
    float threshold;
    float& time;
    bool& contact;
    bool gate = false;
    // The current line-segment or circle entry holds data this call wrote.
    bool wroteSegment = false;
    bool wroteCircle = false;
};

// Writes a line-segment contact by the general rule at time x (or the edge rule at time 1 with
// `edge`). Earlier times drop the record's entries, equal times open a new entry only after one this
// call wrote, later ones only set the contact flag. Non-finite values never reach the record.
void RecordSegmentContact(PairSide& side, bool edge, float x, const Math::Vector2D* points,
                          const Math::Vector2D* normals, int count, float penetration, std::uint32_t otherUserId,
                          std::uint32_t ownUserId, OwnShape ownShape = OwnShape::LineSegment);

// The same for a contact with the other body's circle (one point), into the record's circle entries.
void RecordCircleContact(PairSide& side, float x, const Math::Vector2D& point, const Math::Vector2D& normal,
                         float penetration, std::uint32_t otherUserId, std::uint32_t ownUserId,
                         OwnShape ownShape = OwnShape::Circle);
void MirrorCircleEntry(const DGEO_C& from, DGEO_C& to);

// Copies `from`'s current segment entry into `to`'s current entry: points, negated normals,
// penetration, user ids exchanged.
void MirrorSegmentEntry(const DGEO_C& from, DGEO_C& to);

// Between a segment-against-circle entry and a circle-against-segment entry of the other record.
void MirrorCircleEntryToSegmentEntry(const DGEO_C& from, DGEO_C& to);
void MirrorSegmentEntryToCircleEntry(const DGEO_C& from, DGEO_C& to);

// Ends a call in which both bodies moved: each side closes the entry it wrote; a side without one
// receives the mirror of the other's, and when its half never passed a direction gate, also the time
// 1.0 and the contact flag. The pair kind supplies how entries are mirrored and closed.
template <typename MirrorToPartner, typename MirrorToOwn, typename CloseOwn, typename ClosePartner>
void CloseBothMovedEntries(PairSide& own, PairSide& other, bool ownHas, bool partnerHas,
                           MirrorToPartner mirrorToPartner, MirrorToOwn mirrorToOwn, CloseOwn closeOwn,
                           ClosePartner closePartner)
{
    if (ownHas && !other.gate && !other.contact)
    {
        other.time = 1.0f;
        other.contact = true;
        mirrorToPartner(own.record, other.record);
        partnerHas = true;
    }
    if (partnerHas && !own.gate && !own.contact)
    {
        own.time = 1.0f;
        own.contact = true;
        mirrorToOwn(other.record, own.record);
        ownHas = true;
    }
    bool ownClosed = false;
    if (partnerHas)
    {
        if (!ownHas)
        {
            mirrorToOwn(other.record, own.record);
            closeOwn(own.record);
            ownClosed = true;
        }
        closePartner(other.record);
    }
    if (ownHas && !ownClosed)
    {
        if (!partnerHas)
        {
            mirrorToPartner(own.record, other.record);
            closePartner(other.record);
        }
        closeOwn(own.record);
    }
}

} // namespace Collision2D::Detail

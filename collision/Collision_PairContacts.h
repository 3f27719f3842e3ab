#pragma once
// Shared pieces of the contact tests between two dynamic objects: one side's state within a call
// and the recording rules into its current DGEO_C record.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_ResultRecords.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

namespace Collision2D::Detail
{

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

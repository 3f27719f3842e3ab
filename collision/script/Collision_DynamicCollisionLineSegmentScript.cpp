// The frame segment's script table and members.

#include "collision/Collision_GeometricCollision.h"
#include "collision/script/Collision_DynamicCollisionShapeScript.h"

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;
using Segment = DynamicCollisionLineSegment;

int Construct(lua_State* state)
{
    // A segment built by the script has no variants yet, so its variant members read nil and
    // ignore stores until it is filled.
    return ConstructOwned<Segment>(state, "DynamicCollisionLineSegment");
}

// The user-id accessors come from the shared shape templates, the same ones the circle table uses.
const ScriptMethod SegmentMethods[] = {
    {"SetUserId", &SetUserId<Segment>}, {"GetUserId", &GetUserId<Segment>}, SCRIPT_METHODS_END};

// There is one member per flip variant, each read and written as a LineSegment2D. The variant
// index is fixed at compile time by the template argument.
const ScriptProperty SegmentMembers[] = {
    {"lineSegmentNoFlip", &SetVariantMember<Segment, Math::LineSegment2D, VariantNoFlip>,
     &GetVariantMember<Segment, Math::LineSegment2D, VariantNoFlip>, 0},
    {"lineSegmentHVFlip", &SetVariantMember<Segment, Math::LineSegment2D, VariantHVFlip>,
     &GetVariantMember<Segment, Math::LineSegment2D, VariantHVFlip>, 0},
    {"lineSegmentHFlip", &SetVariantMember<Segment, Math::LineSegment2D, VariantHFlip>,
     &GetVariantMember<Segment, Math::LineSegment2D, VariantHFlip>, 0},
    {"lineSegmentVFlip", &SetVariantMember<Segment, Math::LineSegment2D, VariantVFlip>,
     &GetVariantMember<Segment, Math::LineSegment2D, VariantVFlip>, 0},
    {nullptr, nullptr, nullptr, 0}};

} // namespace

// The segment has methods, members and a constructor, with the fourth slot left null.
const ScriptClass DynamicCollisionLineSegmentScriptClass{"DynamicCollisionLineSegment", SegmentMethods,
                                                         SegmentMembers, nullptr, &Construct};

} // namespace Collision2D

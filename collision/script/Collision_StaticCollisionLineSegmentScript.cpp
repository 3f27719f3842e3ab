// The static segment's script table and member.

#include "collision/Collision_GeometricCollision.h"
#include "collision/script/Collision_StaticCollisionShapeScript.h"

namespace Collision2D
{
namespace ScriptDetail
{

// As for the circle, Put copies into the existing segment when there is one, keeping the
// LineSegment2D object and its address, and only otherwise hands a new heap copy to
// SetLineSegmentValue; Get returns the segment or null.
template <> struct StaticShapeAccess<StaticCollisionLineSegment>
{
    using Shape = Math::LineSegment2D;
    static Shape* Get(StaticCollisionLineSegment& object) { return object.GetLineSegmentValue(); }
    static void Put(StaticCollisionLineSegment& object, const Shape& value)
    {
        if (Shape* shape = object.GetLineSegmentValue())
            *shape = value;
        else
            object.SetLineSegmentValue(new Shape(value));
    }
};

} // namespace ScriptDetail

namespace
{

using namespace ScriptDetail;
using Segment = StaticCollisionLineSegment;

int Construct(lua_State* state)
{
    // The name string must match the script name of the class registered at the end of this file.
    return ConstructOwned<Segment>(state, "StaticCollisionLineSegment");
}

// These are the same bindings as the circle's table with the shape pair renamed; the scan stops at
// the SCRIPT_METHODS_END entry, whose name is null.
const ScriptMethod SegmentMethods[] = {{"SetZCollision", &SetZCollision<Segment>},
                                       {"SetLineSegment", &SetShape<Segment>},
                                       {"GetLineSegment", &GetShape<Segment>},
                                       {"GetId", &GetId<Segment>},
                                       {"SetUserId", &SetUserId<Segment>},
                                       {"GetUserId", &GetUserId<Segment>},
                                       {"GetZ_Collision", &GetZCollision<Segment>},
                                       SCRIPT_METHODS_END};

// The script member lineSegment maps to the same shape accessors as the two methods; offset 0
// passes the object itself to them.
const ScriptProperty SegmentMembers[] = {{"lineSegment", &SetShapeMember<Segment>, &GetShapeMember<Segment>, 0},
                                         {nullptr, nullptr, nullptr, 0}};

} // namespace

const ScriptClass StaticCollisionLineSegmentScriptClass{"StaticCollisionLineSegment", SegmentMethods, SegmentMembers,
                                                        nullptr, &Construct};

} // namespace Collision2D

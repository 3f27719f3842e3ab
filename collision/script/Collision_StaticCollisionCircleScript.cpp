// The static circle's script table and member.

#include "collision/Collision_GeometricCollision.h"
#include "collision/script/Collision_StaticCollisionShapeScript.h"

namespace Collision2D
{
namespace ScriptDetail
{

// Put overwrites the circle in place when the object already has one, so the Circle2D object and
// its address stay the same; only an object with no circle gets a fresh heap copy through
// SetCircleValue. Get may return null, which the getters pass on to PushPartOrNil.
template <> struct StaticShapeAccess<StaticCollisionCircle>
{
    using Shape = Math::Circle2D;
    static Shape* Get(StaticCollisionCircle& object) { return object.GetCircleValue(); }
    static void Put(StaticCollisionCircle& object, const Shape& value)
    {
        if (Shape* shape = object.GetCircleValue())
            *shape = value;
        else
            object.SetCircleValue(new Shape(value));
    }
};

} // namespace ScriptDetail

namespace
{

using namespace ScriptDetail;
using Circle = StaticCollisionCircle;

int Construct(lua_State* state)
{
    // The name must equal the script name the class is registered under at the end of this file.
    return ConstructOwned<Circle>(state, "StaticCollisionCircle");
}

// Lookups scan this table until an entry with a null name, so SCRIPT_METHODS_END must stay last.
const ScriptMethod CircleMethods[] = {{"SetZCollision", &SetZCollision<Circle>},
                                      {"SetCircle", &SetShape<Circle>},
                                      {"GetCircle", &GetShape<Circle>},
                                      {"GetId", &GetId<Circle>},
                                      {"SetUserId", &SetUserId<Circle>},
                                      {"GetUserId", &GetUserId<Circle>},
                                      {"GetZ_Collision", &GetZCollision<Circle>},
                                      SCRIPT_METHODS_END};

// The member uses the same shape accessors as SetCircle and GetCircle; setter comes before getter,
// and the all-null row ends the list.
const ScriptProperty CircleMembers[] = {{"circle", &SetShapeMember<Circle>, &GetShapeMember<Circle>, 0},
                                        {nullptr, nullptr, nullptr, 0}};

} // namespace

const ScriptClass StaticCollisionCircleScriptClass{"StaticCollisionCircle", CircleMethods, CircleMembers, nullptr,
                                                   &Construct};

} // namespace Collision2D

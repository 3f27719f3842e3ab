// The frame circle's script table and members.

#include "collision/Collision_GeometricCollision.h"
#include "collision/script/Collision_DynamicCollisionShapeScript.h"

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;
using Circle = DynamicCollisionCircle;

int Construct(lua_State* state)
{
    // A circle built by the script has no variants yet, so its variant members read nil until it
    // is filled.
    return ConstructOwned<Circle>(state, "DynamicCollisionCircle");
}

// The user-id accessors are shared with the segment table through the shape header templates.
const ScriptMethod CircleMethods[] = {
    {"SetUserId", &SetUserId<Circle>}, {"GetUserId", &GetUserId<Circle>}, SCRIPT_METHODS_END};

// There is one member per flip variant, each read and written as a Circle2D. The variant index is
// fixed at compile time by the template argument.
const ScriptProperty CircleMembers[] = {
    {"circleNoFlip", &SetVariantMember<Circle, Math::Circle2D, VariantNoFlip>,
     &GetVariantMember<Circle, Math::Circle2D, VariantNoFlip>, 0},
    {"circleHVFlip", &SetVariantMember<Circle, Math::Circle2D, VariantHVFlip>,
     &GetVariantMember<Circle, Math::Circle2D, VariantHVFlip>, 0},
    {"circleHFlip", &SetVariantMember<Circle, Math::Circle2D, VariantHFlip>,
     &GetVariantMember<Circle, Math::Circle2D, VariantHFlip>, 0},
    {"circleVFlip", &SetVariantMember<Circle, Math::Circle2D, VariantVFlip>,
     &GetVariantMember<Circle, Math::Circle2D, VariantVFlip>, 0},
    {nullptr, nullptr, nullptr, 0}};

} // namespace

// The circle has methods, members and a constructor, with the fourth slot left null.
const ScriptClass DynamicCollisionCircleScriptClass{"DynamicCollisionCircle", CircleMethods, CircleMembers, nullptr,
                                                    &Construct};

} // namespace Collision2D

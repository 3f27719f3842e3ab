// The frame hot spot's script table: its four variants as points.

#include "collision/Collision_GeometricCollision.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

DynamicCollisionHotSpot* Self(void* object)
{
    return static_cast<DynamicCollisionHotSpot*>(object);
}

// A hot spot made by the script constructor has no variants yet: nil.
template <int Variant> int GetHotSpot(void* object, lua_State* state)
{
    // GetVariant returns null for a variant the hot spot does not have.
    const Math::Vector2D* point = Self(object)->GetVariant(Variant);
    if (!point)
        return PushNil(state);
    // An existing variant is pushed as a point, taking one result slot.
    LuaPushPoint2D(state, *point);
    return 1;
}

template <int Variant> int SetHotSpot(void* object, lua_State* state)
{
    // A call with no arguments changes nothing.
    if (lua_gettop(state) < 1)
        return 0;
    // The value is read before the variant is looked up, so on a hot spot without variants it is
    // read and then dropped.
    const Math::Vector2D value = LuaReadVector2D(state, 1);
    if (Math::Vector2D* point = Self(object)->GetVariant(Variant))
        *point = value;
    return 0;
}

int Construct(lua_State* state)
{
    // A hot spot built by the script starts without variants; every getter then returns nil and
    // every setter does nothing.
    return ConstructOwned<DynamicCollisionHotSpot>(state, "DynamicCollisionHotSpot");
}

// Unlike the circle and segment, whose variants are members, the hot spot's variants are reached
// through a getter and setter method for each flip.
const ScriptMethod HotSpotMethods[] = {
    {"GetHotSpotNoFlip", &GetHotSpot<VariantNoFlip>}, {"GetHotSpotHVFlip", &GetHotSpot<VariantHVFlip>},
    {"GetHotSpotHFlip", &GetHotSpot<VariantHFlip>},   {"GetHotSpotVFlip", &GetHotSpot<VariantVFlip>},
    {"SetHotSpotNoFlip", &SetHotSpot<VariantNoFlip>}, {"SetHotSpotHVFlip", &SetHotSpot<VariantHVFlip>},
    {"SetHotSpotHFlip", &SetHotSpot<VariantHFlip>},   {"SetHotSpotVFlip", &SetHotSpot<VariantVFlip>},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass DynamicCollisionHotSpotScriptClass{"DynamicCollisionHotSpot", HotSpotMethods, nullptr, nullptr,
                                                     &Construct};

} // namespace Collision2D

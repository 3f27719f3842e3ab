// The collision layer's script table: its static shapes.

#include "collision/Collision_Layer.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

// This cast assumes the table is only attached to CollisionLayer objects.
CollisionLayer* Self(void* object)
{
    return static_cast<CollisionLayer*>(object);
}

int GetLineSegments(void* object, lua_State* state)
{
    // The layer is the bound object, so no argument is read; a null-slot count still yields a
    // dense table.
    return PushSlotList(state, Self(object)->GetStaticLineSegmentArray(), Self(object)->GetStaticLineSegmentsNumber());
}

int GetCircles(void* object, lua_State* state)
{
    return PushSlotList(state, Self(object)->GetStaticCircleArray(), Self(object)->GetStaticCirclesNumber());
}

int GetLineSegmentsNumber(void* object, lua_State* state)
{
    // Unlike the engine's version, this never returns no results, since no layer lookup can fail.
    lua_pushnumber(state, Self(object)->GetStaticLineSegmentsNumber());
    return 1;
}

int GetCirclesNumber(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetStaticCirclesNumber());
    return 1;
}

// These are the names scripts call; SCRIPT_METHODS_END must stay last.
const ScriptMethod LayerMethods[] = {{"GetLineSegments", &GetLineSegments},
                                     {"GetCircles", &GetCircles},
                                     {"GetLineSegmentsNumber", &GetLineSegmentsNumber},
                                     {"GetCirclesNumber", &GetCirclesNumber},
                                     SCRIPT_METHODS_END};

} // namespace

const ScriptClass CollisionLayerScriptClass{"CollisionLayer", LayerMethods};

} // namespace Collision2D

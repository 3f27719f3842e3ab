/*
 * Hands a pointer and its metatable name to the shared shape helper and reports one value pushed.
 */
#include "collision/Collision_ScriptSupport.h"

#include "math/Math_ShapeSupport.h"

namespace Collision2D::Detail
{

int PushPointerToScript(lua_State* state, void* object, const char* metatableName)
{
    Math::Detail::PushShapeToScript(state, object, metatableName);
    return 1;
}

} // namespace Collision2D::Detail

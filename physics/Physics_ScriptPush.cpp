#include "physics/Physics_ScriptPush.h"

#include "core/Core_Object.h"

namespace Physics2D
{

namespace
{
// Opens the object's protected pusher to the plain value classes of this module.
struct Pusher : Core::Object
{
    using Core::Object::PushPointerToScript;
};
} // namespace

void PushPointerToScript(lua_State* state, void* object, const char* metatableName)
{
    Pusher::PushPointerToScript(state, object, metatableName);
}

} // namespace Physics2D

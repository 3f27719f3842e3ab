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

namespace Physics2D
{

const char* ShortClassName(const char* className)
{
    const char* shortName = className;
    for (const char* c = className; *c; ++c)
        if (*c == ':')
            shortName = c + 1;
    return shortName;
}

} // namespace Physics2D

#include "physics/Physics_ScriptPush.h"

#include "core/Core_Object.h"

namespace Physics2D
{

void PushPointerToScript(lua_State* state, void* object, const char* metatableName)
{
    Core::PushPointerToScript(state, object, metatableName);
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

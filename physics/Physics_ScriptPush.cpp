/*
 * Finds a registered class's script name by dropping everything up to its last colon.
 */
#include "physics/Physics_ScriptPush.h"

namespace Physics2D
{

const char* ShortClassName(const char* className)
{
    const char* shortName = className;
    // Each colon moves the start just past it, so "Physics2D::RigidBody" gives "RigidBody". A name
    // without colons comes back whole, and the result points into the input string.
    for (const char* c = className; *c; ++c)
        if (*c == ':')
            shortName = c + 1;
    return shortName;
}

} // namespace Physics2D

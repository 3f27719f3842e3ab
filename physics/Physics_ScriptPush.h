#pragma once
// Script names of the physics classes.

namespace Physics2D
{

// The part of a registered class name after its namespace: the script metatable's name.
const char* ShortClassName(const char* className);

} // namespace Physics2D

#pragma once
// Values handed to scripts as copies (a rectangle, a LAN entry): they belong to their userdata and
// are freed when it is collected. (Which script names are `Core::Object` classes, for arguments a
// holder keeps a counted reference to, is the bindings' business: Script_Bindings.h.)

#include "core/Core_Object.h"

#include <concepts>
#include <type_traits>

struct lua_State;

// Frees a value handed to a script.
using ScriptValueRelease = void (*)(void* value);
// Makes a new value like `value`, freed by the same release; null when it cannot.
using ScriptValueCopy = void* (*)(const void* value);

// Pushes `value` as a userdata of `className` that owns it: `release` frees it when the userdata
// is collected (at the latest when the host shuts down), and the userdata then holds null. Without
// a host the value is released at once and nil is pushed. Passed to another script (ObjectFunction),
// the value arrives there as a new owned value made by `copy`; without one (null) it is refused
// with a script error. Answers 1.
int LuaPushOwnedValue(lua_State* state, void* value, const char* className, ScriptValueRelease release,
                      ScriptValueCopy copy);
// The copy function of values made exactly as T: T's copy constructor, else its Clone(); null for a
// T that has neither.
template <class T> constexpr ScriptValueCopy ScriptValueCopier()
{
    if constexpr (std::is_copy_constructible_v<T>)
        return [](const void* value) -> void* { return new T(*static_cast<const T*>(value)); };
    else if constexpr (requires(const T& made) {
                           { made.Clone() } -> std::same_as<T*>;
                       })
        return [](const void* value) -> void* { return static_cast<const T*>(value)->Clone(); };
    else
        return nullptr;
}
// A copy of `value` owned by its userdata of class `className` (shape overlaps, rectangles, mass
// properties made for a script). One result.
template <class T> int LuaPushOwnedCopy(lua_State* state, const T& value, const char* className)
{
    // The copy is exactly a T: deleting it as one is sound for classes without virtual destructors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    return LuaPushOwnedValue(state, new T(value), className, [](void* copy) { delete static_cast<T*>(copy); },
                             ScriptValueCopier<T>());
#pragma GCC diagnostic pop
}
// Owned values alive now.
int GetOwnedScriptValueCount();

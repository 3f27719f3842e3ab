#pragma once
// A pointer an engine object keeps to another object it does not own, that reads as null once
// that object goes: the engine's side of what script handles do (Core_Object.h).

#include "core/Core_Object.h"

#include <type_traits>

namespace Core
{

class FollowedPointerBase
{
public:
    FollowedPointerBase(const FollowedPointerBase&) = delete;
    FollowedPointerBase& operator=(const FollowedPointerBase&) = delete;

    // Every pointer following `gone` reads as null from now on. Called at the followed object's
    // end (Object's destructor, ScriptFollowedValue's).
    static void EndAll(const void* gone);
    // How many pointers follow something now.
    static int GetFollowingCount();

protected:
    FollowedPointerBase() = default;
    ~FollowedPointerBase() { Reset(nullptr, nullptr, false); }

    // Holds `target`, following `newKey` (its root address); a null target follows nothing.
    // `kept` says the holder lives exactly as long as the target (a part of the same owner), so
    // nothing needs following.
    void Reset(const void* newKey, void* newTarget, bool kept);

    void* target = nullptr;
    // What it follows; null when it follows nothing.
    const void* key = nullptr;
};

// Reads null once its object is destroyed. T is a counted object or a followed value. Pointers
// are set and read on the thread that ends their objects (the main thread); the registry is
// locked, so unrelated objects may end on other threads. A copy follows, even of a kept pointer.
template <class T> class FollowedPointer final : public FollowedPointerBase
{
public:
    FollowedPointer() = default;
    FollowedPointer(T* object) { Set(object); }
    FollowedPointer(const FollowedPointer& other) : FollowedPointerBase() { Set(other.Get()); }
    FollowedPointer& operator=(const FollowedPointer& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    FollowedPointer& operator=(T* object)
    {
        Set(object);
        return *this;
    }

    void Set(T* object) { Reset(Key(object, true), object, false); }
    // For a pointer into the holder's own owner (a map's cell to the same map's tile): the two go
    // together, so nothing is followed.
    void SetKept(T* object) { Reset(nullptr, object, true); }

    T* Get() const { return static_cast<T*>(target); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }

private:
    // The root the object's end is told by, marked so that its end tells.
    static const void* Key(T* object, bool follow)
    {
        static_assert(std::is_base_of_v<ScriptFollowedValue, T> || std::is_base_of_v<Object, T>,
                      "a followed pointer names a counted object or a followed value");
        if (!object)
            return nullptr;
        if constexpr (std::is_base_of_v<ScriptFollowedValue, T>)
        {
            ScriptFollowedValue* value = object;
            value->followedByEngine = follow || value->followedByEngine;
            return value;
        }
        else
        {
            Object* counted = object;
            counted->followedByEngine = follow || counted->followedByEngine;
            return counted;
        }
    }
};

} // namespace Core

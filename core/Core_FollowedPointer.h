#pragma once
// A pointer an engine object keeps to another object it does not own, that reads as null once
// that object goes: the engine's side of what script handles do (Core_Object.h).

#include "core/Core_Object.h"

#include <type_traits>

namespace Core
{

// Each followed object heads a list of the pointers following it, linked through the pointers
// themselves: following and letting go cost a few stores, and the object's end walks only its
// own followers. Nothing is shared between objects, so no lock is taken: the followers of one
// object are set, reset and ended on one thread (the thread that ends the object, the main thread
// for every user today), while unrelated objects may follow and end on other threads at once.
class FollowedPointerBase
{
public:
    FollowedPointerBase(const FollowedPointerBase&) = delete;
    FollowedPointerBase& operator=(const FollowedPointerBase&) = delete;

    // Every pointer in the list starting at `first` reads as null from now on. Called at the
    // followed object's end (Object's destructor, ScriptFollowedValue's).
    static void EndAll(FollowedPointerBase* first);
    // How many pointers are in the list starting at `first`.
    static int CountFollowers(const FollowedPointerBase* first);

    // Whether this is in its object's list of followers (a kept or null pointer is not).
    bool IsFollowing() const { return previous != nullptr; }

protected:
    FollowedPointerBase() = default;
    ~FollowedPointerBase()
    {
        if (!previous)
            return;
        *previous = next;
        if (next)
            next->previous = previous;
    }

    // Holds `newTarget`, joining the list headed at `head` (the followed object's own slot); a
    // null head follows nothing: a null target, or a holder that lives exactly as long as the
    // target (a part of the same owner).
    void Reset(FollowedPointerBase** head, void* newTarget)
    {
        if (previous)
            Unlink();
        target = newTarget;
        if (head)
        {
            next = *head;
            if (next)
                next->previous = &next;
            previous = head;
            *head = this;
        }
    }

    void* target = nullptr;

private:
    void Unlink()
    {
        *previous = next;
        if (next)
            next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }

    FollowedPointerBase* next = nullptr;
    // The link that points at this one (the object's head or the one before); null when this
    // follows nothing.
    FollowedPointerBase** previous = nullptr;
};

// Reads null once its object is destroyed. T is a counted object or a followed value. A copy
// follows, even of a kept pointer.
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

    void Set(T* object) { Reset(Head(object), object); }
    // For a pointer into the holder's own owner (a map's cell to the same map's tile, a body's
    // force list to the body): the two go together, so nothing is followed.
    void SetKept(T* object) { Reset(nullptr, object); }

    // Whether this holds an object without following it (SetKept).
    bool IsKept() const { return target && !IsFollowing(); }

    T* Get() const { return static_cast<T*>(target); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }

    // How many pointers follow `object` now.
    static int CountFollowing(T* object) { return CountFollowers(object ? *Head(object) : nullptr); }

private:
    // The slot in the object's root that heads its followers.
    static FollowedPointerBase** Head(T* object)
    {
        static_assert(std::is_base_of_v<ScriptFollowedValue, T> || std::is_base_of_v<Object, T>,
                      "a followed pointer names a counted object or a followed value");
        if (!object)
            return nullptr;
        if constexpr (std::is_base_of_v<ScriptFollowedValue, T>)
        {
            ScriptFollowedValue* value = object;
            return &value->engineFollowers;
        }
        else
        {
            Object* counted = object;
            return &counted->engineFollowers;
        }
    }
};

} // namespace Core

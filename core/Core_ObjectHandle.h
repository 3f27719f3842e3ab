#pragma once
// Counted pointer to a Core::Object (or any class with AddReference/Release).

#include <cstddef>
#include <type_traits>

namespace Core
{

class Object;

namespace Detail
{
// Drops one count. For objects it is Object's own release, named exactly: a class may have an
// operation of the same name with another meaning (a game object's teardown) that would hide it.
template <class T, class Root = Object> void DropReference(T* object)
{
    if constexpr (std::is_base_of_v<Root, T>)
        static_cast<Root*>(object)->Root::Release();
    else
        object->Release();
}
} // namespace Detail

template <class T> class ObjectHandle
{
public:
    ObjectHandle() = default;
    ObjectHandle(T* object) : pointer(object)
    {
        if (pointer)
            pointer->AddReference();
    }
    ObjectHandle(const ObjectHandle& other) : pointer(other.pointer)
    {
        if (pointer)
            pointer->AddReference();
    }
    // Moving hands the reference over: the count does not change and the source is left empty.
    ObjectHandle(ObjectHandle&& other) noexcept : pointer(other.pointer) { other.pointer = nullptr; }
    template <class U> ObjectHandle(const ObjectHandle<U>& other) : ObjectHandle(other.Get()) {}
    ~ObjectHandle() { ReleaseReference(); }

    // The new object gains its reference before the old one is released, so assigning
    // a handle whose object is kept alive only by the old object stays safe.
    ObjectHandle& operator=(const ObjectHandle& other) { return Assign(other.pointer); }
    ObjectHandle& operator=(T* object) { return Assign(object); }
    ObjectHandle& operator=(ObjectHandle&& other) noexcept
    {
        if (this != &other)
        {
            T* old = pointer;
            pointer = other.pointer;
            other.pointer = nullptr;
            if (old)
                Detail::DropReference(old);
        }
        return *this;
    }

    void ReleaseReference()
    {
        if (pointer)
        {
            T* old = pointer;
            pointer = nullptr;
            Detail::DropReference(old);
        }
    }

    T* Get() const { return pointer; }
    T* operator->() const { return pointer; }
    T& operator*() const { return *pointer; }
    bool IsValid() const { return pointer != nullptr; }
    explicit operator bool() const { return pointer != nullptr; }

    bool operator==(const T* object) const { return pointer == object; }
    bool operator!=(const T* object) const { return pointer != object; }
    bool operator==(const ObjectHandle& other) const { return pointer == other.pointer; }
    bool operator!=(const ObjectHandle& other) const { return pointer != other.pointer; }
    bool operator==(std::nullptr_t) const { return pointer == nullptr; }
    bool operator!=(std::nullptr_t) const { return pointer != nullptr; }

private:
    ObjectHandle& Assign(T* object)
    {
        if (pointer == object)
            return *this;
        if (object)
            object->AddReference();
        T* old = pointer;
        pointer = object;
        if (old)
            Detail::DropReference(old);
        return *this;
    }

    T* pointer = nullptr;
};

template <class T> T* Dereference(const ObjectHandle<T>& handle) { return handle.Get(); }

} // namespace Core

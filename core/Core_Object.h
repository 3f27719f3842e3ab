#pragma once
// Root of the engine's counted objects.

#include "core/Core_ClassRegistry.h"

#include <atomic>
#include <cstddef>

struct lua_State;
class LuaScript;

namespace Core
{
class File;

// Empty root of the class tree.
class Base
{
};

class Object : public Base
{
public:
    Object();
    Object(const Object& other);
    Object& operator=(const Object&) { return *this; } // the count stays with the object

    // The first eight virtual operations, in this order, for every subclass.
    virtual LuaScript* GetScript();
    virtual void PushToScript(lua_State* state);
    virtual ~Object();
    virtual Object* Create();
    virtual void Save(File& file);
    virtual void Load(File& file);
    virtual const char* GetClassName() const;
    virtual std::size_t GetSize() const;

    void AddReference() { refcount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // Gives up a count without deleting at zero: a holder hands the object to an owner that
    // deletes it itself.
    void DetachReference() { refcount.fetch_sub(1, std::memory_order_acq_rel); }
    int GetReferenceCount() const { return refcount.load(std::memory_order_relaxed); }

    static Object* CreateInstance();
    static int GetLiveObjectCount() { return s_liveObjects; }

    // Pooled class allocation: small objects come from exact-size pool classes.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void operator delete(void* pointer, std::size_t size);
    static void operator delete(void* pointer, const char* file, int line);

protected:
    // Pushes a userdata holding `object` with the registry metatable `metatableName`.
    static void PushPointerToScript(lua_State* state, void* object, const char* metatableName);

private:
    // Atomic: objects are made and handed over on the sound and network threads, and a handle
    // copied on two threads at once must not lose a count (pool_benchmark measures the cost).
    std::atomic<int> refcount;
    // Objects are also made on the sound and network threads.
    static std::atomic<int> s_liveObjects;
};

// Pushing objects to scripts: core knows no script library. The script host installs the
// function that makes a userdata holding `object` with the registry metatable
// `metatableName`; until then nothing is pushed.
using ScriptPushFunction = void (*)(lua_State* state, void* object, const char* metatableName);
// Answers the function installed before.
ScriptPushFunction SetScriptPushFunction(ScriptPushFunction push);
// Answers 1 when a value was pushed, 0 when no script host is installed.
int PushPointerToScript(lua_State* state, void* object, const char* metatableName);

// Shared trivial bodies for virtual slots that answer nothing.
inline Object* ReturnZero() { return nullptr; }
inline void NoOperation() {}

} // namespace Core

// Creation of engine objects passes the source position through the tracked operator.
#define CORE_NEW new (__FILE__, __LINE__)

// Declares the registry plumbing of a serialisable class.
#define CORE_DECLARE_CLASS(ClassName)                                                                       \
public:                                                                                                    \
    static ::Core::Object* CreateInstance();                                                               \
    const char* GetClassName() const override;                                                             \
    std::size_t GetSize() const override { return sizeof(ClassName); }                                     \
    static const ::Core::ClassRegistration s_classRegistration;

// Registers the class under `RegisteredName` at static initialisation.
#define CORE_IMPLEMENT_CLASS(ClassName, RegisteredName)                                                     \
    ::Core::Object* ClassName::CreateInstance() { return CORE_NEW ClassName(); }                           \
    const char* ClassName::GetClassName() const { return s_classRegistration.GetName(); }                  \
    const ::Core::ClassRegistration ClassName::s_classRegistration(RegisteredName, &ClassName::CreateInstance);

#pragma once
// Root of the engine's counted objects.

#include "core/Core_ClassRegistry.h"

#include <atomic>
#include <cstddef>
#include <type_traits>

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

    // Set once a script holds a userdata of this object: its going is then told to the script
    // host (see SetScriptObjectHooks).
    bool IsFollowedByScripts() const { return followedByScripts; }

protected:
    // Pushes a userdata holding `object` (this object, as the class whose methods scripts call)
    // with the registry metatable `metatableName`; the userdata reads as gone once this object is.
    void PushPointerToScript(lua_State* state, void* object, const char* metatableName);

private:
    friend int PushObjectToScript(lua_State* state, Object* object, void* pointer, const char* metatableName);

    // Atomic: objects are made and handed over on the sound and network threads, and a handle
    // copied on two threads at once must not lose a count (pool_benchmark measures the cost).
    std::atomic<int> refcount;
    // Main thread only, as scripts are; sits in the padding after the count.
    bool followedByScripts = false;
    // Objects are also made on the sound and network threads.
    static std::atomic<int> s_liveObjects;
};

// Pushing objects to scripts: core knows no script library. The script host installs the
// function that makes a userdata holding `object` with the registry metatable
// `metatableName`; until then nothing is pushed.
using ScriptPushFunction = void (*)(lua_State* state, void* object, const char* metatableName);
// Answers the function installed before.
ScriptPushFunction SetScriptPushFunction(ScriptPushFunction push);
// Answers 1 when a value was pushed, 0 when no script host is installed. The userdata is not
// followed: for values that are not Objects (shapes, records, copies a userdata owns).
int PushPointerToScript(lua_State* state, void* object, const char* metatableName);

// Following the userdata of pushed Objects, so a script that keeps one past the object's life
// never reaches freed memory. The script host installs both: `follow` is told of the userdata it
// just pushed for `object` (on top of the stack); `gone` is told, from the destructor, when an
// object that was followed goes, and makes every userdata naming it hold null. Objects never
// pushed pay one flag test.
using ScriptFollowFunction = bool (*)(lua_State* state, Object* object);
using ScriptGoneFunction = void (*)(Object* object);
struct ScriptObjectHooks
{
    ScriptFollowFunction follow = nullptr;
    ScriptGoneFunction gone = nullptr;
};
// Answers the hooks installed before.
ScriptObjectHooks SetScriptObjectHooks(ScriptObjectHooks hooks);
// Pushes `object` seen as `pointer` (the object as the class whose methods scripts call; null
// means `object` itself) with the registry metatable `metatableName`, followed as its own pushes
// are. Answers 1 when a value was pushed.
int PushObjectToScript(lua_State* state, Object* object, void* pointer, const char* metatableName);
// Objects pushed by pointer are followed too.
template <class T>
    requires std::is_base_of_v<Object, T>
int PushPointerToScript(lua_State* state, T* object, const char* metatableName)
{
    return PushObjectToScript(state, object, object, metatableName);
}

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

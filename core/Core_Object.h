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
class FollowedPointerBase;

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
    // deletes it itself. Only for an object no other thread can reach: the host's own count of what
    // a script made, given up on its thread just before the new owner takes it (scripts take
    // handles on that thread only, so none comes in between).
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
    bool IsFollowedByScripts() const { return followedByScripts.load(std::memory_order_relaxed); }

protected:
    // Pushes a userdata holding `object` (this object, as the class whose methods scripts call)
    // with the registry metatable `metatableName`; the userdata reads as gone once this object is.
    void PushPointerToScript(lua_State* state, void* object, const char* metatableName);

private:
    friend int PushObjectToScript(lua_State* state, Object* object, void* pointer, const char* metatableName);
    friend struct ObjectTesting;

    // Release with `beforeDecrement` run first: nothing in the engine, a pause in a test. The count
    // of an object scripts follow never passes through zero while the host can still take a handle
    // from its userdata: its last count is handed over held, or taken 1 -> 0 by a compare-and-swap
    // that sees a handle taken meanwhile. So a count is dropped by a compare-and-swap from the value
    // read, and a release knows whether it holds the last before it drops it (a decrement would
    // learn it only after zero was passed).
    template <class Pause> void ReleaseAfter(Pause beforeDecrement)
    {
        beforeDecrement();
        // Acquire: a release that reads the last count sees what the holders before it did (a push
        // included).
        int count = refcount.load(std::memory_order_acquire);
        // The common ways at the first try: a count that is not the last, and the last of an object
        // nothing follows. Out of line the rest.
        if (count != 1) [[likely]]
        {
            if (refcount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) [[likely]]
                return;
        }
        else if (!followedByScripts.load(std::memory_order_relaxed))
        {
            // No userdata to take a handle from, and no other holder when the count read 1 (one
            // taking a count from this holder's pointer now races with this release anyway): the
            // decrement's own result is enough.
            if (refcount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete this;
            return;
        }
        ReleaseFrom(count);
    }
    // The count read `count` on this thread: 1, or another value when it changed before the first
    // try. Drops one as above; the last count of an object scripts follow is handed to the script
    // host held (a script method may be running on it on the host's thread), any other last count is
    // taken to zero and the object deleted, unless a handle was taken meanwhile.
    [[gnu::noinline]] void ReleaseFrom(int count);
    // At the end: the script handles and the engine's followed pointers read it as gone.
    [[gnu::noinline]] void TellFollowersGone();

    // Atomic: objects are made and handed over on the sound and network threads, and a handle
    // copied on two threads at once must not lose a count (pool_benchmark measures the cost).
    std::atomic<int> refcount;
    // Written on the script host's thread by a push; a release reads it on any thread (relaxed: a
    // release that reads the last count is ordered after the push by the count's acquire). Sits in
    // the padding after the count.
    std::atomic<bool> followedByScripts{false};
    // The first of the engine's FollowedPointers to this object (Core_FollowedPointer.h); a copy
    // starts with none, an assignment keeps its own.
    FollowedPointerBase* engineFollowers = nullptr;
    template <class> friend class FollowedPointer;
    // Objects are also made on the sound and network threads.
    static std::atomic<int> s_liveObjects;
};

// Pushing objects to scripts: core knows no script library. The script host installs the
// function that makes a userdata holding `object` with the registry metatable
// `metatableName`; until then nothing is pushed.
using ScriptPushFunction = void (*)(lua_State* state, void* object, const char* metatableName);
// Answers the function installed before.
ScriptPushFunction SetScriptPushFunction(ScriptPushFunction push);

// Following the userdata scripts hold, so a script that keeps one past the life of what it names
// never reaches freed memory or whatever took its place. The script host installs both hooks;
// they name what a userdata holds by a key, an address: a counted object's own, or a followed
// value's (ScriptFollowedValue below). `follow` is told of the userdata it just pushed (on top of
// the stack) naming `key`; `gone` is told when what `key` names goes, and makes every userdata
// naming it hold null. Objects and values never pushed pay one flag test.
using ScriptFollowFunction = bool (*)(lua_State* state, const void* key);
using ScriptGoneFunction = void (*)(const void* key);
// `handOver` is told of the last count of a followed object being dropped; when it answers true
// the host has taken that count and releases it on its own thread (a script method may be running
// on the object there), else the object is released where it is.
using ScriptHandOverFunction = bool (*)(Object* object);
struct ScriptObjectHooks
{
    ScriptFollowFunction follow = nullptr;
    ScriptGoneFunction gone = nullptr;
    ScriptHandOverFunction handOver = nullptr;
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

// A value that is not a counted object but that scripts get handles to while something else owns
// it (the collision world's layers, bodies, frames, tile maps and cells, a body's forces, the
// network layer, the GUI manager). Its handles read as gone once it goes: when it is destroyed,
// or when another value is assigned over it (a handle never answers for the value that took its
// place). A copy is a new value that nothing follows yet.
class ScriptFollowedValue
{
public:
    bool IsFollowedByScripts() const { return followedByScripts; }
    // Pushes a userdata holding `part` (this value seen as the class whose methods scripts call, or
    // a part of it that lives exactly as long) with the registry metatable `metatableName`,
    // followed. Answers 1 when a value was pushed.
    int PushHandleToScript(lua_State* state, void* part, const char* metatableName);

protected:
    ScriptFollowedValue() = default;
    ScriptFollowedValue(const ScriptFollowedValue&) {}
    ScriptFollowedValue& operator=(const ScriptFollowedValue&)
    {
        EndScriptHandles();
        return *this;
    }
    ~ScriptFollowedValue()
    {
        EndScriptHandles();
        if (engineFollowers)
            TellEngineGone();
    }

    // Makes every userdata naming this value hold null.
    void EndScriptHandles()
    {
        if (followedByScripts)
            TellScriptsGone();
    }

private:
    template <class> friend class FollowedPointer;

    void TellScriptsGone();
    void TellEngineGone();

    // Written on the script host's thread when pushed, like Object's flag.
    bool followedByScripts = false;
    // The first of the engine's FollowedPointers to this value (Core_FollowedPointer.h): they read
    // as null when the value is destroyed, not when assigned over. A copy starts with none.
    FollowedPointerBase* engineFollowers = nullptr;
};

// Followed values pushed by pointer are followed as well.
template <class T>
    requires std::is_base_of_v<ScriptFollowedValue, T>
int PushPointerToScript(lua_State* state, T* value, const char* metatableName)
{
    return value ? value->PushHandleToScript(state, value, metatableName) : 0;
}

// Pushes a userdata holding `value` that nothing follows: only for values the userdata itself owns
// (copies handed to a script, freed with their userdata) or that outlive the script host. Answers
// 1 when a value was pushed, 0 when no script host is installed.
int PushUnfollowedPointerToScript(lua_State* state, void* value, const char* metatableName);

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

/*
 * Implements the counted Object root: it counts live objects, registers the class under "Object",
 * releases through a compare-and-swap loop, and takes objects from the pool allocator under the
 * allocator lock. Script support goes through hook functions stored in atomics. A push hook puts a
 * pointer on a Lua stack, and a follow hook marks an object as followed by scripts. A gone hook
 * tells scripts when the object is destroyed, and a hand-over hook lets the script host take the
 * final release onto its own thread. The destructor ends engine followers (FollowedPointer)
 * alongside the script ones.
 */
#include "core/Core_Object.h"

#include "core/Core_FollowedPointer.h"

#include "core/Core_PoolAllocator.h"

#include <new>

namespace Core
{

std::atomic<int> Object::s_liveObjects{0};

// Registered at static initialisation; GetClassName answers this record's name, so the name
// written to files is the one CreateObject looks up.
const ClassRegistration s_objectRegistration("Object", &Object::CreateInstance);

Object::Object() : refcount(0)
{
    ++s_liveObjects;
}

// A copy starts at count 0: the original's references are not carried over.
Object::Object(const Object&) : Base(), refcount(0)
{
    ++s_liveObjects;
}

namespace
{
std::atomic<ScriptFollowFunction> g_scriptFollow{nullptr};
std::atomic<ScriptGoneFunction> g_scriptGone{nullptr};
std::atomic<ScriptHandOverFunction> g_scriptHandOver{nullptr};
} // namespace

Object::~Object()
{
    // One test on the common way, an object nothing follows: the rest is out of line.
    if (followedByScripts.load(std::memory_order_relaxed) || engineFollowers) [[unlikely]]
        TellFollowersGone();
    --s_liveObjects;
}

void Object::TellFollowersGone()
{
    if (followedByScripts.load(std::memory_order_relaxed))
    {
        // The hook is loaded once into a local, so SetScriptObjectHooks replacing it on another
        // thread cannot turn this call into a null call.
        ScriptGoneFunction gone = g_scriptGone.load();
        if (gone)
            gone(this);
    }
    if (engineFollowers)
        FollowedPointerBase::EndAll(engineFollowers);
}

LuaScript* Object::GetScript()
{
    return nullptr;
}

namespace
{
std::atomic<ScriptPushFunction> g_scriptPush{nullptr};
}

ScriptPushFunction SetScriptPushFunction(ScriptPushFunction push)
{
    return g_scriptPush.exchange(push);
}

int PushUnfollowedPointerToScript(lua_State* state, void* object, const char* metatableName)
{
    ScriptPushFunction push = g_scriptPush.load();
    // Without a push hook or a state nothing is pushed, and 0 tells the caller the Lua stack is
    // unchanged.
    if (!push || !state)
        return 0;
    push(state, object, metatableName);
    return 1;
}

ScriptObjectHooks SetScriptObjectHooks(ScriptObjectHooks hooks)
{
    ScriptObjectHooks previous;
    previous.follow = g_scriptFollow.exchange(hooks.follow);
    previous.gone = g_scriptGone.exchange(hooks.gone);
    previous.handOver = g_scriptHandOver.exchange(hooks.handOver);
    return previous;
}

int PushObjectToScript(lua_State* state, Object* object, void* pointer, const char* metatableName)
{
    if (!object)
        return 0;
    // The pushed pointer may differ from the object, but following is recorded on the object
    // itself.
    if (!PushUnfollowedPointerToScript(state, pointer ? pointer : object, metatableName))
        return 0;
    ScriptFollowFunction follow = g_scriptFollow.load();
    // The object is marked only when the hook accepts; the flag then makes release consult the
    // hand-over hook and destruction the gone hook.
    if (follow && follow(state, object))
        object->followedByScripts.store(true, std::memory_order_relaxed);
    return 1;
}

int ScriptFollowedValue::PushHandleToScript(lua_State* state, void* part, const char* metatableName)
{
    if (!part || !PushUnfollowedPointerToScript(state, part, metatableName))
        return 0;
    ScriptFollowFunction follow = g_scriptFollow.load();
    // The follow is recorded on this value rather than on the pushed part, so TellScriptsGone
    // reaches scripts holding any of its parts.
    if (follow && follow(state, this))
        followedByScripts = true;
    return 1;
}

void ScriptFollowedValue::TellScriptsGone()
{
    followedByScripts = false;
    ScriptGoneFunction gone = g_scriptGone.load();
    if (gone)
        gone(this);
}

void ScriptFollowedValue::TellEngineGone()
{
    FollowedPointerBase::EndAll(engineFollowers);
    // EndAll leaves the head slot alone, so it is cleared here to stop the value naming ended
    // pointers.
    engineFollowers = nullptr;
}

void Object::PushPointerToScript(lua_State* state, void* object, const char* metatableName)
{
    PushObjectToScript(state, this, object, metatableName);
}

void Object::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Object");
}

Object* Object::Create()
{
    return CORE_NEW Object();
}

void Object::Save(File&) {}

void Object::Load(File&) {}

const char* Object::GetClassName() const
{
    return s_objectRegistration.GetName();
}

std::size_t Object::GetSize() const
{
    return sizeof(Object);
}

void Object::Release()
{
    ReleaseAfter([] {});
}

void Object::ReleaseFrom(int count)
{
    // `count` is the value the caller last saw; a failed compare_exchange_weak reloads it and the
    // loop retries with the new count.
    for (;;)
    {
        if (count == 1)
        {
            // This is the last reference: a script-followed object may be handed to the host
            // instead of ending here.
            if (followedByScripts.load(std::memory_order_relaxed))
            {
                // Handed over holding the count: the host releases it on its own thread, where its
                // hook answers false and the object ends below.
                ScriptHandOverFunction handOver = g_scriptHandOver.load();
                if (handOver && handOver(this))
                    return;
            }
            // The object is deleted only if the count is still 1 as it goes to 0. If another
            // thread added a reference meanwhile, the exchange fails, `count` reloads, and the
            // next pass decrements instead; spurious failures of the weak form are absorbed by the
            // loop.
            if (refcount.compare_exchange_weak(count, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                delete this;
                return;
            }
        }
        else if (refcount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            return;
    }
}

Object* Object::CreateInstance()
{
    return CORE_NEW Object();
}

namespace
{
// Unlocks on every way out, the allocation-failure exception included.
struct AllocatorGuard
{
    AllocatorGuard() : token(LockAllocator()) {}
    ~AllocatorGuard() { UnlockAllocator(token); }
    AllocatorGuard(const AllocatorGuard&) = delete;
    AllocatorGuard& operator=(const AllocatorGuard&) = delete;
    AllocatorLockToken token;
};

[[noreturn]] void ThrowBadAllocation()
{
    throw BadAllocation();
}
} // namespace

void* Object::operator new(std::size_t size)
{
    AllocatorGuard guard;
    void* memory = PoolAllocator::Allocate(size);
    // A null from the pool becomes a thrown BadAllocation, so callers of new never see null.
    if (!memory)
        ThrowBadAllocation();
    return memory;
}

void* Object::operator new(std::size_t size, const char*, int)
{
    return Object::operator new(size);
}

void Object::operator delete(void* pointer, std::size_t size)
{
    AllocatorGuard guard;
    // The pool frees by size, so the size given to this sized delete is passed back to it.
    if (pointer)
        PoolAllocator::Free(pointer, size);
}

void Object::operator delete(void*, const char*, int)
{
    // Runs only when a constructor throws; it gets no size, so the element stays
    // with the pool (pool memory lives until exit anyway).
    AllocatorGuard guard;
}

} // namespace Core

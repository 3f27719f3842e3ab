#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Core
{
// Runs a release with a pause at its start, before the count changes.
struct ObjectTesting
{
    template <class Pause> static void ReleaseAfter(Object* object, Pause pause) { object->ReleaseAfter(pause); }
};
} // namespace Core

namespace
{

// Records its own destruction so tests can see when the last reference went.
class Tracked : public Core::Object
{
    CORE_DECLARE_CLASS(Tracked)
public:
    Tracked() = default;
    explicit Tracked(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() override
    {
        if (log)
            log->push_back("delete " + name);
    }
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Keeps another object alive, to test assignment order.
    Core::ObjectHandle<Tracked> child;
};
CORE_IMPLEMENT_CLASS(Tracked, "Test::Tracked")

class Duplicate : public Core::Object
{
    CORE_DECLARE_CLASS(Duplicate)
};
// A second registration under a taken name is ignored.
CORE_IMPLEMENT_CLASS(Duplicate, "Test::Tracked")

TEST(ObjectTest, NewObjectHasCountZeroAndCopiesDoNotCopyTheCount)
{
    int live = Core::Object::GetLiveObjectCount();
    Tracked a;
    EXPECT_EQ(a.GetReferenceCount(), 0);
    a.AddReference();
    a.AddReference();
    Tracked b(a);
    EXPECT_EQ(b.GetReferenceCount(), 0);
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), live + 2);
}

TEST(ObjectTest, GetSizeAndClassNameOfMostDerivedClass)
{
    Core::ObjectHandle<Core::Object> object(CORE_NEW Tracked());
    EXPECT_EQ(object->GetSize(), sizeof(Tracked));
    EXPECT_STREQ(object->GetClassName(), "Test::Tracked");
    Core::ObjectHandle<Core::Object> base(Core::Object::CreateInstance());
    EXPECT_STREQ(base->GetClassName(), "Object");
    EXPECT_EQ(base->GetSize(), sizeof(Core::Object));
}

TEST(ObjectHandleTest, CopyAndReleaseCount)
{
    std::vector<std::string> log;
    auto* raw = CORE_NEW Tracked(&log, "a");
    {
        Core::ObjectHandle<Tracked> first(raw);
        EXPECT_EQ(raw->GetReferenceCount(), 1);
        {
            Core::ObjectHandle<Tracked> second(first);
            EXPECT_EQ(raw->GetReferenceCount(), 2);
            EXPECT_TRUE(second == raw);
        }
        EXPECT_EQ(raw->GetReferenceCount(), 1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, std::vector<std::string>{"delete a"});
}

TEST(ObjectHandleTest, MovingHandsTheReferenceOver)
{
    std::vector<std::string> log;
    auto* a = CORE_NEW Tracked(&log, "a");
    auto* b = CORE_NEW Tracked(&log, "b");
    Core::ObjectHandle<Tracked> first(a);
    Core::ObjectHandle<Tracked> moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    Core::ObjectHandle<Tracked> other(b);
    other = std::move(moved); // b's last reference goes
    EXPECT_FALSE(moved);
    EXPECT_EQ(log, std::vector<std::string>{"delete b"});
    EXPECT_EQ(a->GetReferenceCount(), 1);
    other = Core::ObjectHandle<Tracked>();
    EXPECT_EQ(log, (std::vector<std::string>{"delete b", "delete a"}));
}

TEST(ObjectHandleTest, SelfAssignmentAndSameObjectChangeNothing)
{
    std::vector<std::string> log;
    Core::ObjectHandle<Tracked> first(CORE_NEW Tracked(&log, "a"));
    Core::ObjectHandle<Tracked> second(first);
    Core::ObjectHandle<Tracked>& alias = first;
    first = alias;
    first = second;
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_TRUE(log.empty());
}

TEST(ObjectHandleTest, AssignmentRaisesNewBeforeReleasingOld)
{
    // A holds the only reference to B; assigning B to the handle that holds A's last
    // reference must not delete B along with A.
    std::vector<std::string> log;
    Core::ObjectHandle<Tracked> handle(CORE_NEW Tracked(&log, "A"));
    handle->child = CORE_NEW Tracked(&log, "B");
    handle = handle->child;
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle->name, "B");
    EXPECT_EQ(handle->GetReferenceCount(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"delete A"});
    handle = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"delete A", "delete B"}));
    EXPECT_FALSE(handle.IsValid());
}

TEST(ObjectHandleTest, ReleaseReferenceEmptiesTheHandle)
{
    std::vector<std::string> log;
    Core::ObjectHandle<Tracked> handle(CORE_NEW Tracked(&log, "a"));
    handle.ReleaseReference();
    EXPECT_FALSE(handle);
    EXPECT_EQ(log.size(), 1u);
    handle.ReleaseReference(); // empty: nothing happens
    EXPECT_EQ(log.size(), 1u);
}

TEST(ClassRegistryTest, CreateByRegisteredName)
{
    Core::Object* created = Core::ClassRegistry::CreateObject("Test::Tracked");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetReferenceCount(), 0);
    EXPECT_NE(dynamic_cast<Tracked*>(created), nullptr) << "the first registration wins";
    Core::ObjectHandle<Core::Object> owner(created);

    Core::ObjectHandle<Core::Object> root(Core::ClassRegistry::CreateObject("Object"));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetClassName(), "Object");
}

TEST(ClassRegistryTest, UnknownNameGivesNullAndLeavesRegistryUnchanged)
{
    std::size_t before = Core::ClassRegistry::GetCount();
    for (const char* name : {"No::Such", "", "Test::Tracke", "Test::TrackedX"})
    {
        std::string owned = name; // freed after the lookup: nothing may keep pointing at it
        EXPECT_EQ(Core::ClassRegistry::CreateObject(owned), nullptr) << name;
    }
    EXPECT_EQ(Core::ClassRegistry::GetCount(), before);
    EXPECT_EQ(Core::ClassRegistry::Find("No::Such"), nullptr);
}

TEST(ClassRegistryTest, NamesAreOrderedAsUnsignedBytes)
{
    Core::ClassNameLess less;
    EXPECT_TRUE(less("A", "B"));
    EXPECT_TRUE(less("Z", "\xC3"));
    EXPECT_FALSE(less("\xC3", "Z"));
    EXPECT_TRUE(less("Ab", "Abc"));
}


TEST(ObjectTest, PushToScriptMakesUserdataWithRegistryMetatable)
{
    lua_State* state = luaL_newstate();
    Core::ObjectHandle<Core::Object> unpushed(Core::Object::CreateInstance());
    // The test entry installs a push function as the script host would.
    const Core::ScriptPushFunction host = Core::SetScriptPushFunction(nullptr);
    ASSERT_NE(host, nullptr);
    unpushed->PushToScript(state);
    EXPECT_EQ(lua_gettop(state), 0) << "without a script host nothing is pushed";
    Core::SetScriptPushFunction(host);

    luaL_newmetatable(state, "Object");
    lua_pushstring(state, "marker");
    lua_setfield(state, -2, "tag");
    lua_pop(state, 1);

    Core::ObjectHandle<Core::Object> object(Core::Object::CreateInstance());
    object->PushToScript(state);
    ASSERT_EQ(lua_type(state, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_objlen(state, -1), sizeof(void*));
    EXPECT_EQ(*static_cast<Core::Object**>(lua_touserdata(state, -1)), object.Get());
    ASSERT_TRUE(lua_getmetatable(state, -1));
    lua_getfield(state, -1, "tag");
    EXPECT_STREQ(lua_tostring(state, -1), "marker");
    lua_close(state);
}


// What the script host installs, recorded: the follow accepts only the state it was given.
struct HookLog
{
    lua_State* hostState = nullptr;
    std::vector<const void*> followed;
    // Numbers, taken while the object still lives: its pointer is no value to read once it ends.
    std::vector<std::uintptr_t> gone;
};
HookLog* g_hookLog = nullptr;

std::uintptr_t Address(const void* object)
{
    return reinterpret_cast<std::uintptr_t>(object);
}

bool RecordFollow(lua_State* state, const void* object)
{
    if (state != g_hookLog->hostState || lua_type(state, -1) != LUA_TUSERDATA)
        return false;
    g_hookLog->followed.push_back(object);
    return true;
}

void RecordGone(const void* object)
{
    g_hookLog->gone.push_back(Address(object));
}

// A class whose Object part does not start it: the userdata holds the class's own address,
// while the host hears of the Object.
struct Payload
{
    double first = 1.0;
    virtual ~Payload() = default;
};
class Mixed : public Payload, public Core::Object
{
public:
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Mixed"); }
};

TEST(ObjectTest, OnlyObjectsPushedToTheHostsStateTellTheirGoing)
{
    HookLog log;
    g_hookLog = &log;
    lua_State* state = luaL_newstate();
    lua_State* other = luaL_newstate();
    log.hostState = state;
    const Core::ScriptObjectHooks before = Core::SetScriptObjectHooks({&RecordFollow, &RecordGone});

    auto* never = new Tracked();
    auto* elsewhere = new Tracked();
    auto* pushed = new Tracked();
    auto* mixed = new Mixed();
    elsewhere->PushToScript(other);
    pushed->PushToScript(state);
    Core::PushPointerToScript(state, pushed, "Tracked"); // pushed by pointer: followed as well
    mixed->PushToScript(state);
    EXPECT_EQ(*static_cast<Mixed**>(lua_touserdata(state, -1)), mixed);
    EXPECT_FALSE(never->IsFollowedByScripts());
    EXPECT_FALSE(elsewhere->IsFollowedByScripts());
    EXPECT_TRUE(pushed->IsFollowedByScripts());
    EXPECT_TRUE(mixed->IsFollowedByScripts());
    EXPECT_EQ(log.followed, (std::vector<const void*>{pushed, static_cast<Core::Object*>(pushed), static_cast<Core::Object*>(mixed)}));

    // A plain value pushed by pointer is not followed, and says so at the call.
    double value = 0.0;
    Core::PushUnfollowedPointerToScript(state, &value, "Value");
    EXPECT_EQ(log.followed.size(), 3u);

    const std::uintptr_t pushedObject = Address(static_cast<const Core::Object*>(pushed));
    const std::uintptr_t mixedObject = Address(static_cast<const Core::Object*>(mixed));
    delete never;
    delete elsewhere;
    delete pushed;
    delete mixed;
    EXPECT_EQ(log.gone, (std::vector<std::uintptr_t>{pushedObject, mixedObject}));

    EXPECT_EQ(Core::SetScriptObjectHooks(before).gone, &RecordGone);
    g_hookLog = nullptr;
    lua_close(other);
    lua_close(state);
}

// A value owned elsewhere: followed by its pushes (of itself or of a part), told gone when it is
// destroyed or another value is assigned over it; a copy is not followed.
struct Part
{
    double x = 0.0;
};
class Owned : public Core::ScriptFollowedValue
{
public:
    Part part;
};

TEST(ObjectTest, FollowedValuesTellTheirEndOnceWhenDestroyedOrOverwritten)
{
    HookLog log;
    g_hookLog = &log;
    lua_State* state = luaL_newstate();
    log.hostState = state;
    const Core::ScriptObjectHooks before = Core::SetScriptObjectHooks({&RecordFollow, &RecordGone});

    auto* first = new Owned();
    Owned second;
    Owned never;
    EXPECT_EQ(Core::PushPointerToScript(state, first, "Owned"), 1);
    EXPECT_EQ(*static_cast<Owned**>(lua_touserdata(state, -1)), first);
    EXPECT_EQ(second.PushHandleToScript(state, &second.part, "Part"), 1);
    EXPECT_EQ(*static_cast<Part**>(lua_touserdata(state, -1)), &second.part);
    EXPECT_EQ(never.PushHandleToScript(state, nullptr, "Part"), 0);
    EXPECT_TRUE(first->IsFollowedByScripts());
    EXPECT_TRUE(second.IsFollowedByScripts());
    EXPECT_FALSE(never.IsFollowedByScripts());
    EXPECT_EQ(log.followed, (std::vector<const void*>{static_cast<Core::ScriptFollowedValue*>(first),
                                                      static_cast<Core::ScriptFollowedValue*>(&second)}));

    const Owned copy(second);
    EXPECT_FALSE(copy.IsFollowedByScripts());
    second = copy;
    EXPECT_FALSE(second.IsFollowedByScripts());
    const std::uintptr_t firstKey = Address(static_cast<Core::ScriptFollowedValue*>(first));
    delete first;
    // Told once: the overwritten value is no longer followed when it is destroyed later.
    EXPECT_EQ(log.gone, (std::vector<std::uintptr_t>{
                            Address(static_cast<Core::ScriptFollowedValue*>(&second)), firstKey}));

    EXPECT_EQ(Core::SetScriptObjectHooks(before).gone, &RecordGone);
    g_hookLog = nullptr;
    lua_close(state);
}

// One thread is inside Release, its count not yet dropped, when the object is first pushed to a
// script on the host's thread. Whichever release turns out last decides from the count itself:
// the object scripts now follow is handed to the host and ends on its thread, never on the other.
// (Read before the decrement, the flag said "not followed" and the other thread deleted it.)
struct HandOverLog
{
    std::thread::id host;
    std::mutex mutex;
    std::vector<Core::Object*> handed;
    std::thread::id destroyedOn;
    bool destroyed = false;
};
HandOverLog* g_handOverLog = nullptr;

bool FollowAny(lua_State*, const void*)
{
    return true;
}
void IgnoreGone(const void*) {}
bool HandOverOffHost(Core::Object* object)
{
    if (std::this_thread::get_id() == g_handOverLog->host)
        return false;
    std::lock_guard<std::mutex> lock(g_handOverLog->mutex);
    g_handOverLog->handed.push_back(object);
    return true;
}

class Probe : public Core::Object
{
public:
    ~Probe() override
    {
        std::lock_guard<std::mutex> lock(g_handOverLog->mutex);
        g_handOverLog->destroyed = true;
        g_handOverLog->destroyedOn = std::this_thread::get_id();
    }
};

TEST(ObjectTest, AnObjectFirstPushedWhileAnotherThreadIsInsideReleaseEndsOnTheHostsThread)
{
    struct Case
    {
        bool hostDropsFirst; // the host's count goes while the other thread waits, else after it
    };
    for (const Case c : {Case{true}, Case{false}})
    {
        HandOverLog log;
        log.host = std::this_thread::get_id();
        g_handOverLog = &log;
        const Core::ScriptObjectHooks before = Core::SetScriptObjectHooks({&FollowAny, &IgnoreGone, &HandOverOffHost});
        lua_State* state = luaL_newstate();
        auto* probe = new Probe();
        probe->AddReference(); // the host's
        probe->AddReference(); // the other thread's

        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool resume = false;
        std::thread other([&] {
            Core::ObjectTesting::ReleaseAfter(probe, [&] {
                std::unique_lock<std::mutex> lock(mutex);
                inside = true;
                changed.notify_all();
                changed.wait(lock, [&] { return resume; });
            });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return inside; });
        }
        probe->PushToScript(state);
        ASSERT_TRUE(probe->IsFollowedByScripts());
        if (c.hostDropsFirst)
            probe->Release();
        {
            std::lock_guard<std::mutex> lock(mutex);
            resume = true;
        }
        changed.notify_all();
        other.join();
        if (!c.hostDropsFirst)
            probe->Release();
        // The other thread's release was the last only when the host's went first: then it was
        // handed over, and the host lets it go on its own thread.
        EXPECT_EQ(log.handed.size(), c.hostDropsFirst ? 1u : 0u);
        for (Core::Object* object : log.handed)
            object->Release();
        EXPECT_TRUE(log.destroyed);
        EXPECT_EQ(log.destroyedOn, log.host);

        lua_close(state);
        Core::SetScriptObjectHooks(before);
        g_handOverLog = nullptr;
    }
}

// Free-running: another thread drops the only count of a followed object while the host takes
// a handle from the pointer its userdata holds and drops it again, as bindings do. The count
// never passes through zero while the host can take one: the object ends once, on the host's
// thread (before, a handle taken at zero was overwritten by the hand-over, and the host deleted
// the object the other thread had just handed to it).
std::atomic<int> g_reviveEnds{0};
std::atomic<int> g_reviveEndsOffHost{0};
std::thread::id g_reviveHost;

class Revived : public Core::Object
{
public:
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Revived"); }
    ~Revived() override
    {
        if (std::this_thread::get_id() != g_reviveHost)
            g_reviveEndsOffHost.fetch_add(1);
        g_reviveEnds.fetch_add(1);
    }
};

std::mutex g_handedMutex;
std::vector<Core::Object*> g_handed;
bool QueueOffHost(Core::Object* object)
{
    if (std::this_thread::get_id() == g_reviveHost)
        return false;
    std::lock_guard<std::mutex> lock(g_handedMutex);
    g_handed.push_back(object);
    return true;
}

TEST(ObjectTest, AHandleTheHostTakesWhileAnotherThreadDropsTheLastCountNeverRevivesAnEndedObject)
{
    constexpr int kRounds = 20000;
    g_reviveHost = std::this_thread::get_id();
    g_reviveEnds = 0;
    g_reviveEndsOffHost = 0;
    const Core::ScriptObjectHooks before = Core::SetScriptObjectHooks({&FollowAny, &IgnoreGone, &QueueOffHost});
    lua_State* state = luaL_newstate();

    std::atomic<Core::Object*> toDrop{nullptr};
    std::atomic<int> dropped{0};
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            Core::Object* object = nullptr;
            while (!(object = toDrop.exchange(nullptr, std::memory_order_acquire)))
                std::this_thread::yield();
            object->Release();
            dropped.store(round + 1, std::memory_order_release);
        }
    });
    for (int round = 0; round < kRounds; ++round)
    {
        auto* object = new Revived();
        object->AddReference(); // the other thread's, its only count
        object->PushToScript(state);
        ASSERT_TRUE(object->IsFollowedByScripts());
        auto* const held = *static_cast<Core::Object**>(lua_touserdata(state, -1));
        lua_pop(state, 1);
        const int ended = g_reviveEnds.load();
        toDrop.store(object, std::memory_order_release);
        // The userdata's pointer stays good on the host's thread until the host itself ends it.
        do
        {
            Core::ObjectHandle<Core::Object> handle(held);
            std::this_thread::yield(); // on one core the other thread runs only then
        } while (g_reviveEnds.load() == ended && dropped.load(std::memory_order_acquire) == round);
        while (dropped.load(std::memory_order_acquire) == round)
            std::this_thread::yield();
        std::vector<Core::Object*> handed;
        {
            std::lock_guard<std::mutex> lock(g_handedMutex);
            handed.swap(g_handed);
        }
        for (Core::Object* object : handed)
            object->Release();
        ASSERT_EQ(g_reviveEnds.load(), ended + 1) << "round " << round;
    }
    other.join();
    EXPECT_EQ(g_reviveEndsOffHost.load(), 0);

    lua_close(state);
    Core::SetScriptObjectHooks(before);
}

} // namespace

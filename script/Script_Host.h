#pragma once
// The host's process-wide state and the pieces its source files share (not part of the
// public interface).

#include "core/Core_Object.h"

#include <atomic>
#include <string>
#include <vector>

struct lua_State;
class LuaScript;

namespace ScriptEngine::Detail
{

// C functions kept in the registry from Init on, so an engine call pushes one without
// allocating and runs everything that may raise a Lua error inside lua_pcall.
enum Helper
{
    HelperCallGlobal,
    HelperSetGlobal,
    HelperReadValues,
    HelperWriteValues,
    HelperMakeValue,
    HelperCallNamed,
    HelperPushObject,
    HelperCount
};

struct Host
{
    lua_State* state = nullptr;
    std::vector<LuaScript*> scripts;
    // Engine calls into Lua under way; scripts are deleted only when none is.
    int depth = 0;
    int helpers[HelperCount] = {};
    int sharedGlobals = -2;
    Core::ScriptPushFunction previousPush = nullptr;
    Core::ScriptObjectHooks previousHooks;
    // The registry every thread of the state shares: tells the host's states from others.
    const void* registry = nullptr;
    // A thread of the state whose stack only clearing handles uses: it has room from its making,
    // so clearing never grows a stack (which may raise) from a destructor.
    lua_State* forgetState = nullptr;
};

Host& GetHost();

// Work that waits for a safe point on the host's thread, a bit for each kind: keys whose handles
// other threads left to clear, counts other threads handed over, owned values collected during a
// script method call. A method call looks at it once as it starts and once as it ends, and does
// nothing more unless something waits. Plain data: no guard to pass, nothing to destroy at exit.
enum PendingWork : unsigned
{
    PendingKeys = 1u,
    PendingObjects = 2u,
    PendingValues = 4u,
};
inline constinit std::atomic<unsigned> pendingWork{0};
// Script method calls under way on this thread (see ScriptMethodCallScope): only the host's
// thread's count decides anything, and no other thread writes it.
inline constinit thread_local int methodCalls = 0;

// Counts an engine call into Lua; the last one to end deletes the scripts marked meanwhile.
class EntryGuard
{
public:
    EntryGuard();
    ~EntryGuard();
    EntryGuard(const EntryGuard&) = delete;
    EntryGuard& operator=(const EntryGuard&) = delete;
};

// Pushes helper `helper` and `data` as its first argument; false when the stack has no room
// for `extra` + 2 values. The caller pushes further arguments and calls lua_pcall.
bool PushHelper(lua_State* state, Helper helper, void* data, int extra = 0);

// The script whose thread is `state` (through the shared globals), checked against the list.
LuaScript* FindScriptByThread(lua_State* state);

// Registers the "Script" library's functions in the table on top of the stack... (see library).
void RegisterLibrary(lua_State* state);

// The helpers' C functions.
int CallGlobalHelper(lua_State* state);
int SetGlobalHelper(lua_State* state);
int ReadValuesHelper(lua_State* state);
int WriteValuesHelper(lua_State* state);
int MakeValueHelper(lua_State* state);
int CallNamedHelper(lua_State* state);
int PushObjectHelper(lua_State* state);

// Fills a class's new metatable (on top of the stack) from its registered tables.
void BuildClassMetatable(lua_State* state, const char* name);
// Makes every registered script constructor a shared global.
void DefineConstructors(lua_State* state);
// Core's script-push function: a pointer-sized userdata with the registry metatable `name`.
void PushObject(lua_State* state, void* object, const char* metatableName);

// The handle registry: one for every userdata that names something owned elsewhere (counted
// objects, what scripts made, the collision world's values), keyed by address.
// Makes its tables and the thread that clears handles (under lua_cpcall at Init); answers the thread.
lua_State* CreateHandleRegistry(lua_State* state);
// The host's thread from Init to Shutdown: the only one that touches the Lua state.
void OpenHandleRegistry();
void CloseHandleRegistry();
bool OnHostThread();
// Core's hooks: FollowObject notes the userdata on top of the stack as naming `key` (false when
// the state is not the host's); ForgetObject makes every userdata naming `key` hold null, so a
// script still keeping one gets an argument error instead of freed memory or another value. On
// another thread ForgetObject only queues the key: the host's thread clears its userdata at the
// next safe point (an engine call into Lua, a binding reading a userdata, a new follow).
bool FollowObject(lua_State* state, const void* key);
void ForgetObject(const void* key);
// Clears the userdata of keys queued by other threads; nothing off the host's thread.
void ForgetPendingHandles();
// Core's hand-over hook: on another thread than the host's, while a host runs, keeps the last count
// of `object` for the host's thread (answers true); the host lets it go when no script method call
// is under way, so a binding never runs on an object another thread destroyed.
bool HandOverRelease(Core::Object* object);
// On the host's thread with no script method call under way: clears queued keys, then lets go of
// the counts handed over and frees the owned values whose userdata went during method calls.
void ReleaseHandedOver();
// A script method call starts (before it is counted) or its outermost one ended (after), and
// pendingWork says something waits. Start clears queued keys, and outside any engine call into Lua
// (whose outermost one lets go of it when it starts) lets go of what was handed over. End, when no
// error unwinds through it (what waits stays for the next safe point then), frees the owned values
// collected during the calls and, outside any engine call, lets go of what was handed over.
void StartMethodCallWithWork();
void EndMethodCallsWithWork();
// A value whose userdata the collector took while a script method call is under way: freed when
// the calls end (answers true), as the call may be running on it; false means free it now.
bool DeferValueRelease(void* value, void (*release)(void* value));
// Keys and handed-over counts queued by other threads and not dealt with yet.
int CountPendingHandleForgets();
// True when the userdata at `index` was followed by FollowObject (a handle of a counted object or
// of a followed value, live or gone).
bool IsFollowedHandle(lua_State* state, int index);
// Pushes the registry metatable of script name `name`, making it when it does not exist yet.
void PushClassMetatable(lua_State* state, const char* name);
// True when the value at `index` is a pointer-sized userdata carrying an engine metatable.
bool IsEngineObject(lua_State* state, int index);

// Values a userdata owns (LuaPushOwnedValue): whether the userdata at `index` holds one, and
// whether it can be copied.
enum class OwnedKind
{
    NotOwned,
    Copyable,
    NotCopyable
};
OwnedKind GetOwnedKind(lua_State* state, int index);
// Pushes a new owned copy, with the same class, of the copyable owned value at `index`; raises a
// Lua error for anything else or when the copy cannot be made. One result.
int PushOwnedCopy(lua_State* state, int index);

// ScriptEngine::CopyValues with its refusal told to the caller: when a value cannot cross (an
// engine userdata that is neither a followed handle nor a copyable owned value, or any engine
// userdata between states of different Lua hosts) or the copy fails, nothing is pushed, 0 is
// answered and `error` says why.
int CopyValuesChecked(lua_State* source, lua_State* destination, int a, int b, std::string& error);

// Number to integer, defined for every number: NaN gives 0, values beyond the range are held at
// its ends.
int NumberToInt(double value);

} // namespace ScriptEngine::Detail

// The wait functions of the "Script" library start a script's waits.
struct LuaScriptAccessForLibrary
{
    static void StartFrameWait(LuaScript* script, int frames);
    static void StartTimeWait(LuaScript* script, float until);
};

#pragma once
// One script: a Lua thread of the host's shared state whose globals table is its own and falls
// back to the shared globals. Its body (the script file) runs as the thread's coroutine and can
// wait for frames or seconds; the engine calls the functions it defines by name.

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "script/Script_ScriptEngine.h"

#include <cstdint>
#include <vector>

struct LuaScriptAccessForLibrary;

class LuaScript : public Core::Object
{
public:
    enum State
    {
        NeverRun = 0,
        Running = 1,
        WaitingForTime = 3,
        WaitingForFrames = 4
    };

    // Pushes the arguments of a call; answers how many it pushed. Runs inside the protected call.
    using ArgumentPusher = int (*)(lua_State* state, void* data);

    ~LuaScript() override;

    // Compiles the file at the engine path `path` and runs it as the body. Nothing for null.
    void LoadFile(const char* path);
    // Loads the file into the thread and keeps its chunk without debug information. A file that
    // does not compile shows the "Script Error" box (printed when headless) with Lua's message
    // and asks the program to quit; the script then keeps no chunk and never runs.
    void CompileChunk(const char* path);
    // Loads `source`'s compiled chunk into this script and runs it as the body.
    void ReloadChunk(LuaScript* source);
    // Starts or continues the body. A body that fails prints one line and runs no further.
    void Resume();
    // Advances the script's clock and resumes a wait that is over.
    void Update(float dt);
    bool IsSuspended() const { return state != Running; }
    void MarkForDeletion() { deleteRequested = true; }
    lua_State* GetLuaState() const { return thread; }

    // Calls the script's global function `name` (private globals, then shared) with the arguments
    // `push` pushes, protected, no result. A missing function is no error; a failing one prints
    // one line. The stack is left as found. True when the function ran without error.
    bool CallFunction(const char* name, ArgumentPusher push = nullptr, void* data = nullptr);
    bool CallFunction(const char* name, double number);
    // CallFunction, skipped while the script is suspended (the engine's hook calls).
    bool CallHook(const char* name, ArgumentPusher push = nullptr, void* data = nullptr);
    bool CallHook(const char* name, double number);
    // Stores `object` (pushed through its PushToScript; nil for null) as the script's global `name`.
    bool SetGlobalObject(const char* name, Core::Object* object);
    // The state in which calls into this script run: the thread, or while the body waits a
    // second thread with the same globals (a waiting coroutine takes no calls of its own).
    lua_State* GetCallState();

    float GetElapsed() const { return elapsed; }
    float GetWaitUntil() const { return waitUntil; }
    int GetFramesToWait() const { return framesToWait; }
    int GetState() const { return state; }
    bool IsDeleteRequested() const { return deleteRequested; }
    const std::vector<unsigned char>& GetChunk() const { return chunk; }
    int GetChunkSize() const { return chunkSize; }
    const Core::String& GetName() const { return name; }

private:
    friend LuaScript* ScriptEngine::CreateScript();
    friend struct LuaScriptAccess;
    friend struct LuaScriptAccessForLibrary;

    LuaScript();
    bool Attach(lua_State* global);
    lua_State* NewThread(lua_State* global, int& reference);
    void ReplaceDeadThread();
    // Clears the thread for a new body; false while the script runs (its stack is in use).
    bool PrepareBody();
    void Report(const char* message) const;

    lua_State* thread = nullptr;
    float elapsed = 0.0f;
    float waitUntil = 0.0f;
    std::int32_t framesToWait = 0;
    std::int32_t state = NeverRun;
    bool deleteRequested = false;
    std::int32_t reserved = -1;
    std::vector<unsigned char> chunk;
    std::int32_t chunkSize = 0;
    Core::String name;

    // Registry anchors of the thread, of the calls' second thread and of the globals table.
    int threadReference = -2;
    int callThreadReference = -2;
    lua_State* callThread = nullptr;
    int globalsReference = -2;
    // A loaded body waits on the thread's stack for its first resume.
    bool bodyPending = false;
    // The body runs (inside lua_resume), or engine calls run on the thread.
    bool resuming = false;
    int calls = 0;
};

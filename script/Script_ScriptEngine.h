#pragma once
// The script host: one shared Lua state with the standard libraries and the "Script" library,
// and the scripts (LuaScript), each a thread of that state with globals of its own. The host's
// state is process-wide; these free functions are its whole interface. Main thread only.

#include "core/Core_String.h"

struct lua_State;
class LuaScript;

namespace ScriptEngine
{

// Creates the shared state, opens the standard libraries, registers the "Script" library and
// installs core's script-push function. Nothing when the host is running already.
void Init();
// The shared state; null without a host.
lua_State* GetLuaState();
// A new script at the end of the script list; null without a host.
LuaScript* CreateScript();
// Deletes a script of the list; nothing for a script the host does not hold. While a script
// runs, the deletion waits until the engine's call into Lua has returned.
void DestroyScript(LuaScript* script);
// The first script loaded from `name`, or null.
LuaScript* FindScript(const Core::String& name);
// Updates every script once (waits count down, resumes), then deletes those marked for deletion.
void UpdateAll(float dt);
// Deletes every script.
void DestroyAll();
// Deletes every script, closes the shared state and puts back the script-push function that was
// installed before Init.
void Shutdown();
// Compiles `source` and writes its chunk without debug information to `output`. False, with
// nothing written, when the source does not compile or the output cannot be made.
bool CompileFile(const char* source, const char* output);
// Copies values from one stack to another (the shared state and the threads, or two threads):
// with `a` not 0, the positions from a + 2 to the top (nothing when the source holds at most one
// value); else the last `b` values, or positions 1 to `b` when `b` reaches the top. Nil, booleans,
// light userdata, numbers and strings (up to their first zero byte) are copied; engine points,
// vectors and colours are remade by the destination's "CreatePoint", "CreateVector" and
// "CreateColor"; an engine userdata crosses as its kind allows: a followed handle (a counted
// object's, a followed value's) as itself, so it reads as gone in both scripts once what it names
// goes, and a value its userdata owns as a new owned copy; an engine userdata of any other kind, or
// any between two Lua hosts, is refused. Userdata holding nothing, other tables and other userdata
// arrive as nil; functions and threads are skipped and not counted. Answers the number of values
// pushed (0, and nothing pushed, with one line on the standard error stream, when the copy is
// refused or cannot be made).
int CopyValues(lua_State* source, lua_State* destination, int a, int b);
// Copies positions `first` to `last` (-1: the top; otherwise, between different states, the
// copy stops before `last`) as CopyValues does, then empties the source stack when the states
// differ. Answers the number of values pushed.
int MoveValues(lua_State* source, lua_State* destination, int first, int last);

// The engine path of a script named by a save, a peer or a script: program directory +
// "\Resources\Scripts\" + the name's last path component. Empty (refused) for a name whose
// last component is empty, "." or "..".
Core::String GetScriptPath(const Core::String& name);

// The number of scripts in the list (scripts waiting for deletion included).
int GetScriptCount();

// Writes `Script "<file>": <message>` as one line to the standard error stream.
void ReportScriptError(const Core::String& file, const char* message);

} // namespace ScriptEngine

// The Game's script table ("Game"); the Game is the shared global `Game`.

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "network/Marrowbeck_BeckBroadcast.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

#include <algorithm>
#include <limits>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// Every binding gets the Game as an untyped pointer, and this cast is the only conversion. The
// table must therefore be registered only for Game objects, since any other object behind the
// pointer would be read as a Game.
Game& Self(void* object)
{
    return *static_cast<Game*>(object);
}

// An empty list pushes nothing and returns 0 results, so the script gets nil rather than an empty
// table. Otherwise it builds an array table in list order; for example, {"a", "b"} becomes t[1] =
// "a" and t[2] = "b".
int PushNames(lua_State* state, const Core::StringList& names)
{
    if (names.empty())
        return 0;
    lua_createtable(state, static_cast<int>(names.size()), 0);
    int key = 1;
    for (const Core::String& name : names)
    {
        PushString(state, name);
        // lua_rawseti pops the string just pushed and stores it in the table at -2 without
        // metamethods; the post-increment keeps the keys contiguous from 1.
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

// The deleter that GetOnlineSession hands over with each heap copy it pushes; it frees exactly the
// BeckBroadcast allocated there.
void DestroyBroadcast(void* copy)
{
    delete static_cast<BeckBroadcast*>(copy);
}

int ObjectFunction(void* object, lua_State* state)
{
    return LuaObjectFunction(state, Self(object).GetScript());
}

int SetTitle(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetTitleValue(CheckString(state, 1));
    return 0;
}

int GetTitle(void* object, lua_State* state)
{
    PushString(state, Self(object).GetTitleValue());
    return 1;
}

int SetIcon(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetIconValue(CheckString(state, 1));
    return 0;
}

int GetIcon(void* object, lua_State* state)
{
    PushString(state, Self(object).GetIconValue());
    return 1;
}

// Reads a static value from Game, so the bound object is not used.
int GetDirectory(void*, lua_State* state)
{
    PushString(state, Game::GetProgramDirectory());
    return 1;
}

int GetExecutableName(void*, lua_State* state)
{
    PushString(state, Game::GetExecutableNameValue());
    return 1;
}

int GetExecutableNameNoExtension(void*, lua_State* state)
{
    PushString(state, Game::GetExecutableNameNoExtensionValue());
    return 1;
}

int GetCurrentLevel(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetCurrentLevelPtr());
}

int GetCurrentLevelIndex(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCurrentLevelIndexValue());
}

int GetLevelsCount(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetLevelsCountValue());
}

// A number argument selects a level by index and a string selects one by name. Any other type, or
// no argument, does nothing. Because lua_type reports the actual type, the string "3" is looked up
// as a name, not as index 3.
int GoToLevel(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    if (lua_type(state, 1) == LUA_TNUMBER)
    {
        // Through a signed 64-bit integer: a negative number is out of range, never a huge index.
        const std::int64_t index = CheckInt64(state, 1);
        // Out-of-range values are dropped without error. For example, -1 fails the first test and
        // 5000000000 exceeds 4294967295, so neither reaches GoToLevelByIndex.
        if (index >= 0 && index <= std::numeric_limits<std::uint32_t>::max())
            Self(object).GoToLevelByIndex(static_cast<std::uint32_t>(index));
    }
    else if (lua_type(state, 1) == LUA_TSTRING)
        Self(object).GoToLevelByName(CheckString(state, 1));
    return 0;
}

int GoToNextLevel(void* object, lua_State*)
{
    Self(object).GoToNextLevel();
    return 0;
}

int GoToPreviousLevel(void* object, lua_State*)
{
    Self(object).GoToPreviousLevel();
    return 0;
}

int GoToLastLevel(void* object, lua_State*)
{
    Self(object).GoToLastLevel();
    return 0;
}

int GoToFirstLevel(void* object, lua_State*)
{
    Self(object).GoToFirstLevel();
    return 0;
}

int GoToStartingLevel(void* object, lua_State*)
{
    Self(object).GoToStartingLevel();
    return 0;
}

int RestartLevel(void* object, lua_State*)
{
    Self(object).RestartLevel();
    return 0;
}

int Save(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).RequestSaveGame(CheckString(state, 1));
    return 0;
}

int Load(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).RequestLoadGame(CheckString(state, 1));
    return 0;
}

int GetCollisionEngine(void* object, lua_State* state)
{
    return LuaPushAny(state, Self(object).GetCollisionEnginePtr());
}

int GetPhysicsEngine(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetPhysicsEnginePtr());
}

// Not visible to scripts.
int PushNothing(void*, lua_State*)
{
    // The table maps "GetSoundEngine" and "GetSceneGraph" to this function, so calls to them
    // return no values.
    return 0;
}

int GetNetworkEngine(void* object, lua_State* state)
{
    return LuaPushAny(state, Self(object).GetNetworkEnginePtr());
}

int SetMasterVolume(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetMasterVolumeValue(CheckFloat(state, 1));
    return 0;
}

int GetMasterVolume(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetMasterVolumeValue());
}

int GetResolutionWidth(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetResolutionWidthValue());
}

int GetResolutionHeight(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetResolutionHeightValue());
}

// A missing or non-userdata first argument returns without effect.
int AddCollisionAssets(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* actor = LuaToObject<Collision2D::CollisionActor>(state, 1, "CollisionActor");
    // The Game deletes its actors with their animations and frames: only an actor a script made
    // and has not handed over; the parts it holds now go with it (parts added later are taken
    // when the Game frees its assets).
    if (!TakeScriptMadeValue(actor))
        return 0;
    // Each animation and each of its frames is claimed the same way as the actor. The return
    // values are ignored here, so a part that cannot be claimed stays where it is and the actor is
    // still added. The null check only guards the frame loop.
    for (Collision2D::CollisionAnimation* animation : actor->animations)
    {
        TakeScriptMadeValue(animation);
        if (animation)
            for (Collision2D::CollisionFrame* frame : animation->frames)
                TakeScriptMadeValue(frame);
    }
    // Reached only after the actor itself was taken from the script.
    Self(object).AddCollisionActor(actor);
    return 0;
}

// The list is copied before anything is pushed. Unlike PushNames, this always returns a table,
// which is empty when the Game holds no actors.
int GetCollisionAssets(void* object, lua_State* state)
{
    const std::vector<Collision2D::CollisionActor*> actors = Self(object).GetCollisionAssetsList();
    // luaL_checkstack reserves the table slot plus room for each pushed actor; if the stack cannot
    // grow, it raises a Lua error with this message.
    luaL_checkstack(state, 3, "no room for a table");
    lua_createtable(state, static_cast<int>(actors.size()), 0);
    int key = 1;
    for (Collision2D::CollisionActor* actor : actors)
    {
        LuaPushAny(state, actor);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

int NetworkStart(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).StartNetwork(CheckString(state, 1));
    return 0;
}

int NetworkShutdown(void* object, lua_State* state)
{
    return PushBool(state, Self(object).StopNetwork());
}

// Fewer than four arguments return nothing rather than false.
int HostNetworkGame(void* object, lua_State* state)
{
    if (lua_gettop(state) < 4)
        return 0;
    const Core::String player = CheckString(state, 1);
    const Core::String session = CheckString(state, 2);
    const Core::String text = CheckString(state, 3);
    const std::int64_t count = CheckInt64(state, 4);
    // The player count is clamped into the uint32 range: -3 becomes 0, 5000000000 becomes
    // 4294967295, and 8 stays 8.
    const std::uint32_t players =
        count < 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::uint32_t>::max()));
    return PushBool(state, Self(object).HostNetworkGameValue(player, session, text, players));
}

int JoinNetworkGame(void* object, lua_State* state)
{
    if (lua_gettop(state) < 3)
        return 0;
    const Core::String player = CheckString(state, 1);
    // The second argument is meant to be a BeckBroadcast userdata such as GetOnlineSession pushes;
    // it is passed on by reference, not copied here.
    const auto* announcement = LuaToObject<BeckBroadcast>(state, 2, "BeckBroadcast");
    const Core::String text = CheckString(state, 3);
    return PushBool(state, Self(object).JoinNetworkGameValue(player, *announcement, text));
}

int IsNetworkGame(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsNetworkGameValue());
}

int IsServer(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsServerValue());
}

int GetOnlineSessionsCount(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetOnlineSessionsCountValue());
}

// This uses the same signed range check as GoToLevel before narrowing. A negative or too-large
// index, or a failed lookup, returns nothing.
int GetOnlineSession(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const std::int64_t index = CheckInt64(state, 1);
    // Filled by GetOnlineSessionCopy and then copied again onto the heap, so the pushed userdata
    // does not depend on this stack object.
    BeckBroadcast found;
    if (index < 0 || index > std::numeric_limits<std::uint32_t>::max() ||
        !Self(object).GetOnlineSessionCopy(static_cast<std::uint32_t>(index), found))
        return 0;
    // The copy belongs to its userdata.
    return LuaPushOwnedValue(state, new BeckBroadcast(found), "BeckBroadcast", &DestroyBroadcast,
                             ScriptValueCopier<BeckBroadcast>());
}

int ReplayRecordingStart(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).BeginRecording(CheckString(state, 1));
    return 0;
}

int ReplayRecordingStop(void* object, lua_State*)
{
    Self(object).EndRecording();
    return 0;
}

int ReplayStart(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).BeginReplay(CheckString(state, 1));
    return 0;
}

int ReplayStop(void* object, lua_State*)
{
    Self(object).EndReplay();
    return 0;
}

int SetDesiredFrameRate(void* object, lua_State* state)
{
    // luaL_checknumber raises a Lua error for a non-numeric argument and passes the value on as
    // lua_Number, not float as in SetMasterVolume.
    if (lua_gettop(state) >= 1)
        Self(object).SetDesiredFrameRate(luaL_checknumber(state, 1));
    return 0;
}

int LockFrameRate(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).LockFrameRate(ToBool(state, 1));
    return 0;
}

int IsFrameRateLocked(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsFrameRateLocked());
}

int GetDesiredFrameRate(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetDesiredFrameRate());
}

int GetCurrentFrameRate(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCurrentFrameRate());
}

int GetKeyboard(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetKeyboard().Get());
}

int GetMouse(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetMouse().Get());
}

int SetVSync(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVSync(ToBool(state, 1));
    return 0;
}

int IsVSync(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsVSync());
}

int ToggleFullScreen(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).ToggleFullScreen(ToBool(state, 1));
    return 0;
}

int IsFullScreen(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsFullScreen());
}

int AutoToggleFullScreen(void* object, lua_State*)
{
    Self(object).AutoToggleFullScreen();
    return 0;
}

int Exit(void* object, lua_State*)
{
    Self(object).Exit();
    return 0;
}

// The listing is static, so no Game instance is needed. An empty list yields no result, as
// PushNames does.
int GetReplayFiles(void*, lua_State* state)
{
    Core::StringList names;
    Game::ListReplayFiles(names);
    return PushNames(state, names);
}

int GetSavedGames(void*, lua_State* state)
{
    Core::StringList names;
    Game::ListSavedGames(names);
    return PushNames(state, names);
}

int SetOneWayCollision(void*, lua_State* state)
{
    // This writes a static member of Game, so the setting is not tied to the bound object.
    if (lua_gettop(state) >= 1)
        Game::s_oneWayCollision = ToBool(state, 1);
    return 0;
}

int AddManagedObject(void* object, lua_State* state)
{
    // Both a userdata at position 1 and a name at position 2 are required; otherwise the call does
    // nothing.
    if (lua_gettop(state) < 2 || !lua_isuserdata(state, 1))
        return 0;
    const Core::String name = CheckString(state, 2);
    // The name is read before ownership moves. The Game receives the object only when
    // TakeObjectArgument yields one, and a null result leaves the Game unchanged.
    if (Core::Object* managed = TakeObjectArgument(state, 1))
        Self(object).AddManagedObject(managed, name);
    return 0;
}

// Stringizing the identifier makes each script name equal to its function's name. The two entries
// backed by PushNothing are written out by hand because their script names differ.
#define GAME_METHOD(Name) {#Name, &Name}
// The list is ended by SCRIPT_METHODS_END. Since these functions are in an anonymous namespace,
// scripts reach them only through this table.
const ScriptMethod GameMethods[] = {
    GAME_METHOD(ObjectFunction), GAME_METHOD(SetTitle), GAME_METHOD(GetTitle), GAME_METHOD(SetIcon),
    GAME_METHOD(GetIcon), GAME_METHOD(GetDirectory), GAME_METHOD(GetExecutableName),
    GAME_METHOD(GetExecutableNameNoExtension), GAME_METHOD(GetCurrentLevel), GAME_METHOD(GetCurrentLevelIndex),
    GAME_METHOD(GetLevelsCount), GAME_METHOD(GoToLevel), GAME_METHOD(GoToNextLevel), GAME_METHOD(GoToPreviousLevel),
    GAME_METHOD(GoToLastLevel), GAME_METHOD(GoToFirstLevel), GAME_METHOD(GoToStartingLevel), GAME_METHOD(RestartLevel),
    GAME_METHOD(Save), GAME_METHOD(Load), GAME_METHOD(GetCollisionEngine), GAME_METHOD(GetPhysicsEngine),
    {"GetSoundEngine", &PushNothing}, GAME_METHOD(GetNetworkEngine), {"GetSceneGraph", &PushNothing},
    GAME_METHOD(SetMasterVolume), GAME_METHOD(GetMasterVolume), GAME_METHOD(GetResolutionWidth),
    GAME_METHOD(GetResolutionHeight), GAME_METHOD(AddCollisionAssets), GAME_METHOD(GetCollisionAssets),
    GAME_METHOD(NetworkStart), GAME_METHOD(NetworkShutdown), GAME_METHOD(HostNetworkGame),
    GAME_METHOD(JoinNetworkGame), GAME_METHOD(IsNetworkGame), GAME_METHOD(IsServer),
    GAME_METHOD(GetOnlineSessionsCount), GAME_METHOD(GetOnlineSession), GAME_METHOD(ReplayRecordingStart),
    GAME_METHOD(ReplayRecordingStop), GAME_METHOD(ReplayStart), GAME_METHOD(ReplayStop),
    GAME_METHOD(SetDesiredFrameRate), GAME_METHOD(LockFrameRate), GAME_METHOD(IsFrameRateLocked),
    GAME_METHOD(GetDesiredFrameRate), GAME_METHOD(GetCurrentFrameRate), GAME_METHOD(GetKeyboard),
    GAME_METHOD(GetMouse), GAME_METHOD(SetVSync), GAME_METHOD(IsVSync), GAME_METHOD(ToggleFullScreen),
    GAME_METHOD(IsFullScreen), GAME_METHOD(AutoToggleFullScreen), GAME_METHOD(Exit), GAME_METHOD(GetReplayFiles),
    GAME_METHOD(GetSavedGames), GAME_METHOD(SetOneWayCollision), GAME_METHOD(AddManagedObject),
    SCRIPT_METHODS_END};
#undef GAME_METHOD

} // namespace

// Only the name and the table are given, so no script constructor is set here, unlike the JukeBox
// class.
const ScriptClass GameScriptClass{"Game", GameMethods};

} // namespace Marrowbeck

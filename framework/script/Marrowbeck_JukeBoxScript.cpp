// The juke-box's script table ("JukeBox") and its script constructor.

#include "framework/Marrowbeck_JukeBox.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// The same unchecked cast as the Game's Self; the table must only be bound to JukeBox objects.
JukeBox& Self(void* object)
{
    return *static_cast<JukeBox*>(object);
}

int PlayMusic(void* object, lua_State* state)
{
    // With no argument, PlayTrack receives -1; otherwise it receives the checked integer.
    Self(object).PlayTrack(lua_gettop(state) >= 1 ? CheckInt(state, 1) : -1);
    return 0;
}

int SetCurrentPlaylist(void* object, lua_State* state)
{
    // This returns nothing without an argument; otherwise it returns the boolean that
    // SetCurrentPlaylistValue gives.
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, Self(object).SetCurrentPlaylistValue(CheckString(state, 1)));
    return 1;
}

int StopMusic(void* object, lua_State*)
{
    Self(object).StopTrack();
    return 0;
}

int PauseMusic(void* object, lua_State*)
{
    Self(object).PauseTrack();
    return 0;
}

int RewindMusic(void* object, lua_State*)
{
    Self(object).RewindTrack();
    return 0;
}

int IsPlaying(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).IsPlayingValue());
    return 1;
}

int SetMusicVolume(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1)
        return 0;
    const float volume = CheckFloat(state, 1);
    // The second argument is optional and defaults to 0.0f. For example, SetMusicVolume(0.5) calls
    // SetMusicVolumeValue(0.5, 0.0), while SetMusicVolume(0.5, 2) passes 2.0.
    Self(object).SetMusicVolumeValue(volume, count >= 2 ? CheckFloat(state, 2) : 0.0f);
    return 0;
}

int GetMusicVolume(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetMusicVolumeValue());
    return 1;
}

int SetRepeat(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetRepeatValue(ToBool(state, 1));
    return 0;
}

int GetRepeat(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetRepeatValue());
    return 1;
}

int SetShuffle(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetShuffleValue(ToBool(state, 1));
    return 0;
}

int GetShuffle(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetShuffleValue());
    return 1;
}

int SetFadeTime(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetFadeTimeValue(CheckFloat(state, 1));
    return 0;
}

int GetFadeTime(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetFadeTimeValue());
    return 1;
}

int GetCurrentTrack(void* object, lua_State* state)
{
    // Pushed as a Lua integer, matching the integer PlayMusic takes.
    lua_pushinteger(state, Self(object).GetCurrentTrackValue());
    return 1;
}

int NextTrack(void* object, lua_State*)
{
    Self(object).NextTrack();
    return 0;
}

int PreviousTrack(void* object, lua_State*)
{
    Self(object).PreviousTrack();
    return 0;
}

// JukeBox(path, path, ...).
int Construct(lua_State* state)
{
    // Every argument from 1 to the top is read as a path, in order; calling JukeBox() with none
    // gives Init an empty list.
    Core::StringList paths;
    for (int i = 1; i <= lua_gettop(state); ++i)
        paths.push_back(CheckString(state, i));
    auto* jukeBox = CORE_NEW JukeBox();
    // Init runs before the object is pushed, so scripts only ever see an initialised jukebox.
    jukeBox->Init(paths);
    return PushScriptMade(state, jukeBox);
}

#define JUKEBOX_METHOD(Name) {#Name, &Name}
const ScriptMethod JukeBoxMethods[] = {
    JUKEBOX_METHOD(PlayMusic), JUKEBOX_METHOD(SetCurrentPlaylist), JUKEBOX_METHOD(StopMusic),
    JUKEBOX_METHOD(PauseMusic), JUKEBOX_METHOD(RewindMusic), JUKEBOX_METHOD(IsPlaying),
    JUKEBOX_METHOD(SetMusicVolume), JUKEBOX_METHOD(GetMusicVolume), JUKEBOX_METHOD(SetRepeat),
    JUKEBOX_METHOD(GetRepeat), JUKEBOX_METHOD(SetShuffle), JUKEBOX_METHOD(GetShuffle), JUKEBOX_METHOD(SetFadeTime),
    JUKEBOX_METHOD(GetFadeTime), JUKEBOX_METHOD(GetCurrentTrack), JUKEBOX_METHOD(NextTrack),
    JUKEBOX_METHOD(PreviousTrack), SCRIPT_METHODS_END};
#undef JUKEBOX_METHOD

} // namespace

// The two nullptr slots are left empty, and the fifth slot gives the table its script constructor,
// Construct.
const ScriptClass JukeBoxScriptClass{"JukeBox", JukeBoxMethods, nullptr, nullptr, &Construct};

} // namespace Marrowbeck

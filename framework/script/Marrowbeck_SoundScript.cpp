// The sound object's script table ("Sound") and its script constructor.

#include "framework/Marrowbeck_Sound.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// static_cast from void* checks nothing, so each binding assumes object points at a Sound.
Sound& Self(void* object)
{
    return *static_cast<Sound*>(object);
}

int GetFileName(void* object, lua_State* state)
{
    PushString(state, Self(object).GetFileNameValue());
    return 1;
}

int Play(void* object, lua_State* state)
{
    // There is no argument count check: Play() passes false, since an absent argument reads as
    // false.
    Self(object).StartSource(ToBool(state, 1));
    return 0;
}

// Stop, Pause and Rewind all ignore any script arguments.
int Stop(void* object, lua_State*)
{
    Self(object).StopSource();
    return 0;
}

int Pause(void* object, lua_State*)
{
    Self(object).PauseSource();
    return 0;
}

int Rewind(void* object, lua_State*)
{
    Self(object).RewindSource();
    return 0;
}

int IsPlaying(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).IsPlayingValue());
    return 1;
}

int SetVolume(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVolumeValue(CheckFloat(state, 1));
    return 0;
}

int GetVolume(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetVolumeValue());
    return 1;
}

int SetPitch(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetPitchValue(CheckFloat(state, 1));
    return 0;
}

int GetPitch(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetPitchValue());
    return 1;
}

int SetIntensity(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetIntensityValue(CheckFloat(state, 1));
    return 0;
}

int GetIntensity(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetIntensityValue());
    return 1;
}

// An absent argument leaves looping unchanged, while an explicit nil sets it to false.
int SetLooping(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetLoopingValue(ToBool(state, 1));
    return 0;
}

int GetLooping(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetLoopingValue());
    return 1;
}

// Sound([path [, position mode [, intensity [, looping [, loop start [, load whole]]]]]]): without
// arguments no data and no source.
int Construct(lua_State* state)
{
    const int count = lua_gettop(state);
    Core::String path;
    // These are the defaults for arguments not given: mode 0, intensity 10, no looping, loop start
    // 0 and loadWhole false.
    std::int32_t mode = 0;
    float intensity = 10.0f;
    bool looping = false;
    float loopStart = 0.0f;
    bool loadWhole = false;
    // Each argument is read only when the count reaches it. Example: Sound("a.wav", 1) gives mode
    // 1 with intensity 10 and looping off.
    if (count >= 1)
        path = CheckString(state, 1);
    if (count >= 2)
        mode = CheckInt(state, 2);
    if (count >= 3)
        intensity = CheckFloat(state, 3);
    if (count >= 4)
        looping = ToBool(state, 4);
    if (count >= 5)
        loopStart = CheckFloat(state, 5);
    if (count >= 6)
        loadWhole = ToBool(state, 6);
    auto* sound = CORE_NEW Sound();
    // The scripted flag is set on every sound built from script, whether or not InitSound runs.
    sound->SetScriptedValue(true);
    if (count >= 1)
        sound->InitSound(path, mode, intensity, looping, loopStart, loadWhole);
    return PushScriptMade(state, sound);
}

// This is a null-terminated list, and GameObject is the only name in it.
const char* const AnswersTo[] = {"GameObject", nullptr};

// The GameObject bindings come first, through GAME_OBJECT_METHOD and the
// MARROWBECK_KIND_GAME_OBJECT_METHODS macro, then the sound's own. Clone sits last before the end
// marker.
const ScriptMethod SoundMethods[] = {
    GAME_OBJECT_METHOD(ObjectFunction), GAME_OBJECT_METHOD(AddManagedObject), MARROWBECK_KIND_GAME_OBJECT_METHODS,
    {"GetFileName", &GetFileName}, {"Play", &Play}, {"Stop", &Stop}, {"Pause", &Pause}, {"Rewind", &Rewind},
    {"IsPlaying", &IsPlaying}, {"SetVolume", &SetVolume}, {"GetVolume", &GetVolume}, {"SetPitch", &SetPitch},
    {"GetPitch", &GetPitch}, {"SetIntensity", &SetIntensity}, {"GetIntensity", &GetIntensity},
    {"SetLooping", &SetLooping}, {"GetLooping", &GetLooping}, GAME_OBJECT_METHOD(Clone), SCRIPT_METHODS_END};


} // namespace

const ScriptClass SoundScriptClass{"Sound", SoundMethods, nullptr, AnswersTo, &Construct};

} // namespace Marrowbeck

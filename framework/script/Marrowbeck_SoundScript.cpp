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
    Self(object).StartSource(ToBool(state, 1));
    return 0;
}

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
    std::int32_t mode = 0;
    float intensity = 10.0f;
    bool looping = false;
    float loopStart = 0.0f;
    bool loadWhole = false;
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
    sound->SetScriptedValue(true);
    if (count >= 1)
        sound->InitSound(path, mode, intensity, looping, loopStart, loadWhole);
    return PushScriptMade(state, sound);
}

const char* const AnswersTo[] = {"GameObject", nullptr};

const ScriptMethod SoundMethods[] = {
    GAME_OBJECT_METHOD(ObjectFunction), GAME_OBJECT_METHOD(AddManagedObject), GAME_OBJECT_METHOD(Mount),
    GAME_OBJECT_METHOD(GetMount), GAME_OBJECT_METHOD(UnMount), GAME_OBJECT_METHOD(GetMountsCount),
    GAME_OBJECT_METHOD(IsMounted), GAME_OBJECT_METHOD(GetMountSupport), GAME_OBJECT_METHOD(GetLayer),
    GAME_OBJECT_METHOD(SetName), GAME_OBJECT_METHOD(GetName), GAME_OBJECT_METHOD(GetID),
    GAME_OBJECT_METHOD(SetLifeTime), GAME_OBJECT_METHOD(GetLifeTime), GAME_OBJECT_METHOD(GetAge),
    GAME_OBJECT_METHOD(ResetAge), GAME_OBJECT_METHOD(SetVisible), GAME_OBJECT_METHOD(GetVisible),
    GAME_OBJECT_METHOD(Destroy), GAME_OBJECT_METHOD(IsDestroyed), GAME_OBJECT_METHOD(SetPosition),
    GAME_OBJECT_METHOD(SetPositionX), GAME_OBJECT_METHOD(SetPositionY), GAME_OBJECT_METHOD(GetPosition),
    GAME_OBJECT_METHOD(GetPositionX), GAME_OBJECT_METHOD(GetPositionY), GAME_OBJECT_METHOD(SetOldPosition),
    GAME_OBJECT_METHOD(SetZOrder), GAME_OBJECT_METHOD(GetZOrder), GAME_OBJECT_METHOD(SetRotationAngle),
    GAME_OBJECT_METHOD(SetOldRotationAngle), GAME_OBJECT_METHOD(GetRotationAngle),
    GAME_OBJECT_METHOD(SetDirection), GAME_OBJECT_METHOD(SetDirectionX), GAME_OBJECT_METHOD(SetDirectionY),
    GAME_OBJECT_METHOD(GetDirection), GAME_OBJECT_METHOD(GetDirectionX), GAME_OBJECT_METHOD(GetDirectionY),
    GAME_OBJECT_METHOD(SetScale), GAME_OBJECT_METHOD(SetScaleX), GAME_OBJECT_METHOD(SetScaleY),
    GAME_OBJECT_METHOD(GetScale), GAME_OBJECT_METHOD(GetScaleX), GAME_OBJECT_METHOD(GetScaleY),
    GAME_OBJECT_METHOD(SetCenter), GAME_OBJECT_METHOD(SetCenterX), GAME_OBJECT_METHOD(SetCenterY),
    GAME_OBJECT_METHOD(GetCenter), GAME_OBJECT_METHOD(GetCenterX), GAME_OBJECT_METHOD(GetCenterY),
    GAME_OBJECT_METHOD(SetModulationColor), GAME_OBJECT_METHOD(SetModulationR), GAME_OBJECT_METHOD(SetModulationG),
    GAME_OBJECT_METHOD(SetModulationB), GAME_OBJECT_METHOD(GetModulationColor), GAME_OBJECT_METHOD(GetModulationR),
    GAME_OBJECT_METHOD(GetModulationG), GAME_OBJECT_METHOD(GetModulationB), GAME_OBJECT_METHOD(SetOpacity),
    GAME_OBJECT_METHOD(GetOpacity), GAME_OBJECT_METHOD(AddCollision), GAME_OBJECT_METHOD(RemoveCollision),
    GAME_OBJECT_METHOD(ObjectInCollision), GAME_OBJECT_METHOD(GetCollisionId),
    GAME_OBJECT_METHOD(GetCollisionObject), GAME_OBJECT_METHOD(GetTileMapCollisionObject),
    GAME_OBJECT_METHOD(AddPhysicalProperties), GAME_OBJECT_METHOD(RemovePhysicalProperties),
    GAME_OBJECT_METHOD(SetMassProperties), GAME_OBJECT_METHOD(GetMassProperties),
    GAME_OBJECT_METHOD(GetCenterOfMass), GAME_OBJECT_METHOD(SetVelocity), GAME_OBJECT_METHOD(GetVelocity),
    GAME_OBJECT_METHOD(SetAngularVelocity), GAME_OBJECT_METHOD(GetAngularVelocity), GAME_OBJECT_METHOD(SetSpeed),
    GAME_OBJECT_METHOD(GetSpeed), GAME_OBJECT_METHOD(SetVelocityDirection),
    GAME_OBJECT_METHOD(GetVelocityDirection), GAME_OBJECT_METHOD(AddForce), GAME_OBJECT_METHOD(RemoveForce),
    GAME_OBJECT_METHOD(RemoveAllForces), GAME_OBJECT_METHOD(GetPhysicsId), GAME_OBJECT_METHOD(GetNetworkKeyboard),
    GAME_OBJECT_METHOD(GetNetworkMouse), GAME_OBJECT_METHOD(GetNetworkOwner),
    GAME_OBJECT_METHOD(GetNumberOfCollidedSprites), GAME_OBJECT_METHOD(GetNumberOfCollidedCircles),
    GAME_OBJECT_METHOD(GetNumberOfCollidedLineSegments), GAME_OBJECT_METHOD(GetNumberOfCollidedTileMaps),
    GAME_OBJECT_METHOD(GetCollidedSprite), GAME_OBJECT_METHOD(GetCollidedTileMap),
    GAME_OBJECT_METHOD(IsCollidedWithSprite), GAME_OBJECT_METHOD(IsCollidedWithSpriteLineSegment),
    GAME_OBJECT_METHOD(IsCollidedWithSpriteCircle), GAME_OBJECT_METHOD(IsCollidedWithLineSegment),
    GAME_OBJECT_METHOD(IsCollidedWithCircle), GAME_OBJECT_METHOD(IsCollidedWithTileMap),
    GAME_OBJECT_METHOD(IsMyLineSegmentCollided), GAME_OBJECT_METHOD(IsMyCircleCollided),
    GAME_OBJECT_METHOD(GetTileMapNewEntries_UsingBoundingRectangle),
    GAME_OBJECT_METHOD(GetTileMapStaticEntries_UsingBoundingRectangle),
    GAME_OBJECT_METHOD(GetTileMapNewEntries_UsingHotSpot),
    GAME_OBJECT_METHOD(GetTileMapStaticEntries_UsingHotSpot), GAME_OBJECT_METHOD(SetScript),
    GAME_OBJECT_METHOD(RunScript), GAME_OBJECT_METHOD(SaveNetworkData), GAME_OBJECT_METHOD(LoadNetworkData),
    {"GetFileName", &GetFileName}, {"Play", &Play}, {"Stop", &Stop}, {"Pause", &Pause}, {"Rewind", &Rewind},
    {"IsPlaying", &IsPlaying}, {"SetVolume", &SetVolume}, {"GetVolume", &GetVolume}, {"SetPitch", &SetPitch},
    {"GetPitch", &GetPitch}, {"SetIntensity", &SetIntensity}, {"GetIntensity", &GetIntensity},
    {"SetLooping", &SetLooping}, {"GetLooping", &GetLooping}, GAME_OBJECT_METHOD(Clone), SCRIPT_METHODS_END};


} // namespace

const ScriptClass SoundScriptClass{"Sound", SoundMethods, nullptr, AnswersTo, &Construct};

} // namespace Marrowbeck

// The sprite object's script table ("Sprite") and its script constructor.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

#include <limits>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// static_cast from void* checks nothing, so each binding assumes object points at a Sprite.
Sprite& Self(void* object)
{
    return *static_cast<Sprite*>(object);
}

// There is no argument count check: SetFlipHorizontal() with nothing passed reads false and clears
// the flip.
int SetFlipHorizontal(void* object, lua_State* state)
{
    Self(object).SetFlipHorizontalValue(ToBool(state, 1));
    return 0;
}

// PushBool pushes one boolean and returns the count 1, so the binding returns its result directly.
int GetFlipHorizontal(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetFlipHorizontalValue());
}

// This works like SetFlipHorizontal: calling it with no argument clears the flag.
int SetFlipVertical(void* object, lua_State* state)
{
    Self(object).SetFlipVerticalValue(ToBool(state, 1));
    return 0;
}

int GetFlipVertical(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetFlipVerticalValue());
}

int GetCurrentFrameDelay(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCurrentFrameDelayValue());
}

// Both integer arguments are required; with fewer, the call returns nothing.
int GetFrameDelay(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    return PushNumber(state, Self(object).GetFrameDelayValue(CheckInt(state, 1), CheckInt(state, 2)));
}

// Unlike SpriteAnimation's GetFramesCount, this one takes a required integer argument and returns
// nothing without it.
int GetFramesCount(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushNumber(state, Self(object).GetFramesCountValue(CheckInt(state, 1)));
}

// This follows the same required-argument rule as GetFramesCount, and GetFrameHeight does too.
int GetFrameWidth(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushNumber(state, Self(object).GetFrameWidthValue(CheckInt(state, 1)));
}

int GetFrameHeight(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushNumber(state, Self(object).GetFrameHeightValue(CheckInt(state, 1)));
}

// The integer is required, while the optional second flag reads false when absent.
int SetCurrentFrameIndex(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetCurrentFrameIndexValue(CheckInt(state, 1), ToBool(state, 2));
    return 0;
}

int GetCurrentFrameIndex(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCurrentFrameIndexValue());
}

int IsEndOfAnimation(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsEndOfAnimationValue());
}

// A missing argument leaves the loop setting unchanged.
int SetLoop(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetLoopValue(ToBool(state, 1));
    return 0;
}

int GetLoop(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetLoopValue());
}

// There is no argument check, so the flag is false when absent; GoToLastFrame below reads it the
// same way.
int GoToFirstFrame(void* object, lua_State* state)
{
    Self(object).GoToFirstFrameValue(ToBool(state, 1));
    return 0;
}

int GoToLastFrame(void* object, lua_State* state)
{
    Self(object).GoToLastFrameValue(ToBool(state, 1));
    return 0;
}

int SetAnimationSpeed(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetAnimationSpeedValue(CheckFloat(state, 1));
    return 0;
}

int GetAnimationSpeed(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetAnimationSpeedValue());
}

// The flag defaults to true only when no argument is passed. Play() passes true, but Play(nil) has
// top 1 and passes false.
int Play(void* object, lua_State* state)
{
    Self(object).PlayAnimation(lua_gettop(state) >= 1 ? ToBool(state, 1) : true);
    return 0;
}

// Stop and Pause both ignore any script arguments.
int Stop(void* object, lua_State*)
{
    Self(object).StopAnimation();
    return 0;
}

int IsPlaying(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsPlayingValue());
}

int Pause(void* object, lua_State*)
{
    Self(object).PauseAnimation();
    return 0;
}

int IsPaused(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsPausedValue());
}

int GetAnimationsCount(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetAnimationsCountValue());
}

// The index is required; the optional flag works as in SetCurrentFrameIndex.
int SetCurrentAnimationIndex(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetCurrentAnimationIndexValue(CheckInt(state, 1), ToBool(state, 2));
    return 0;
}

int GetCurrentAnimationIndex(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCurrentAnimationIndexValue());
}

// The name is required, and a non-string raises in CheckString. The optional flag reads false when
// absent.
int SetCurrentAnimationName(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetCurrentAnimationNameValue(CheckString(state, 1), ToBool(state, 2));
    return 0;
}

int GetCurrentAnimationName(void* object, lua_State* state)
{
    PushString(state, Self(object).GetCurrentAnimationNameValue());
    return 1;
}

// This takes either a Viewport userdata or a numeric index; any other argument type returns
// nothing.
int IsInViewport(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const Viewport* viewport = nullptr;
    // Any userdata goes to LuaToObject under the name Viewport.
    if (lua_isuserdata(state, 1))
        viewport = LuaToObject<Viewport>(state, 1, "Viewport");
    else if (lua_type(state, 1) == LUA_TNUMBER)
    {
        // An index into the current level's viewports.
        const std::int64_t index = CheckInt64(state, 1);
        // Both the game instance and its current level are checked for null before use.
        Game* game = Game::GetInstance();
        Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
        // This applies the same range rule as the level's ReadIndex. With no level or an
        // out-of-range index, as in IsInViewport(-1), viewport stays null and IsInViewportValue is
        // still called with it.
        if (level && index >= 0 && index <= std::numeric_limits<std::uint32_t>::max())
            viewport = level->GetViewportAt(static_cast<std::uint32_t>(index));
    }
    else
        return 0;
    return PushBool(state, Self(object).IsInViewportValue(viewport));
}

// The script name says HUD, but on the sprite this is the drawable-overlay flag.
int SetHUDObject(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetDrawableOverlay(ToBool(state, 1));
    return 0;
}

int IsHUDObject(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsDrawableOverlay());
}

// A missing argument changes nothing. An out-of-range integer is held at the ends by CheckInt
// rather than rejected.
int SetCollisionActorIndex(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetCollisionActorIndexValue(CheckInt(state, 1));
    return 0;
}

int SetVisibleCollisionData(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVisibleCollisionDataValue(ToBool(state, 1));
    return 0;
}

int GetVisibleCollisionData(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetVisibleCollisionDataValue());
}

int SetCollisionDataColor(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    // Unlike the layer's color setter, the color is split into its four channels for the sprite.
    const Color color = LuaReadColor(state, 1);
    Self(object).SetCollisionDataColorValue(color.r, color.g, color.b, color.a);
    return 0;
}

int GetCollisionDataColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetCollisionDataColorValue());
    return 1;
}

int SetVisibleBoundingRectangle(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVisibleBoundingRectangleValue(ToBool(state, 1));
    return 0;
}

int GetVisibleBoundingRectangle(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetVisibleBoundingRectangleValue());
}

int SetBoundingRectangleColor(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    // This works as in SetCollisionDataColor: a table is required, and it is split into channels.
    const Color color = LuaReadColor(state, 1);
    Self(object).SetBoundingRectangleColorValue(color.r, color.g, color.b, color.a);
    return 0;
}

int GetBoundingRectangleColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetBoundingRectangleColorValue());
    return 1;
}

// Sprite(): no node; Sprite(file name) the whole image; Sprite(animation); Sprite(animation,
// animation, ...) a node over all of them in argument order.
int Construct(lua_State* state)
{
    const int count = lua_gettop(state);
    // The sprite stays null until one branch builds it, and every path below builds one. A single
    // argument that is neither string nor userdata, as in Sprite(5), falls through to the empty
    // sprite.
    Sprite* sprite = nullptr;
    // Exactly one string argument loads the whole image it names.
    if (count == 1 && lua_type(state, 1) == LUA_TSTRING)
        sprite = CORE_NEW Sprite(CheckString(state, 1));
    else if (count == 1 && lua_type(state, 1) == LUA_TUSERDATA)
    {
        // A single userdata is read as a SpriteAnimation and wrapped in a handle for the sprite.
        SpriteAnimationHandle animation(LuaToObject<SpriteAnimation>(state, 1, "SpriteAnimation"));
        sprite = CORE_NEW Sprite(animation);
    }
    else if (count >= 2)
    {
        // With two or more arguments, all of them must be animations, and the list keeps argument
        // order.
        SpriteAnimationList animations;
        // A string among several arguments is still passed to LuaToObject as a SpriteAnimation.
        for (int i = 1; i <= count; ++i)
            animations.emplace_back(LuaToObject<SpriteAnimation>(state, i, "SpriteAnimation"));
        sprite = CORE_NEW Sprite(animations);
    }
    else
        sprite = CORE_NEW Sprite();
    // Every sprite built from script is flagged as scripted, whichever form built it.
    sprite->SetScriptedValue(true);
    // The sprite is recorded as script-made before it is pushed.
    return PushScriptMade(state, sprite);
}

// This is a null-terminated list, and GameObject is the only name in it.
const char* const AnswersTo[] = {"GameObject", nullptr};

// The GameObject bindings are listed one by one here, rather than through
// MARROWBECK_KIND_GAME_OBJECT_METHODS as in Sound. The sprite's own bindings follow, with Clone
// last before the end marker.
const ScriptMethod SpriteMethods[] = {
    GAME_OBJECT_METHOD(ObjectFunction), GAME_OBJECT_METHOD(Mount), GAME_OBJECT_METHOD(GetMount),
    GAME_OBJECT_METHOD(UnMount), GAME_OBJECT_METHOD(GetMountsCount), GAME_OBJECT_METHOD(IsMounted),
    GAME_OBJECT_METHOD(GetMountSupport), GAME_OBJECT_METHOD(GetLayer), GAME_OBJECT_METHOD(SetName),
    GAME_OBJECT_METHOD(GetName), GAME_OBJECT_METHOD(GetID), GAME_OBJECT_METHOD(SetLifeTime),
    GAME_OBJECT_METHOD(GetLifeTime), GAME_OBJECT_METHOD(GetAge), GAME_OBJECT_METHOD(ResetAge),
    GAME_OBJECT_METHOD(SetVisible), GAME_OBJECT_METHOD(GetVisible), GAME_OBJECT_METHOD(Destroy),
    GAME_OBJECT_METHOD(IsDestroyed), GAME_OBJECT_METHOD(SetPosition), GAME_OBJECT_METHOD(SetPositionX),
    GAME_OBJECT_METHOD(SetPositionY), GAME_OBJECT_METHOD(GetPosition), GAME_OBJECT_METHOD(GetPositionX),
    GAME_OBJECT_METHOD(GetPositionY), GAME_OBJECT_METHOD(SetOldPosition), GAME_OBJECT_METHOD(SetZOrder),
    GAME_OBJECT_METHOD(GetZOrder), GAME_OBJECT_METHOD(SetRotationAngle), GAME_OBJECT_METHOD(SetOldRotationAngle),
    GAME_OBJECT_METHOD(GetRotationAngle), GAME_OBJECT_METHOD(SetDirection), GAME_OBJECT_METHOD(SetDirectionX),
    GAME_OBJECT_METHOD(SetDirectionY), GAME_OBJECT_METHOD(GetDirection), GAME_OBJECT_METHOD(GetDirectionX),
    GAME_OBJECT_METHOD(GetDirectionY), GAME_OBJECT_METHOD(SetScale), GAME_OBJECT_METHOD(SetScaleX),
    GAME_OBJECT_METHOD(SetScaleY), GAME_OBJECT_METHOD(GetScale), GAME_OBJECT_METHOD(GetScaleX),
    GAME_OBJECT_METHOD(GetScaleY), GAME_OBJECT_METHOD(SetCenter), GAME_OBJECT_METHOD(SetCenterX),
    GAME_OBJECT_METHOD(SetCenterY), GAME_OBJECT_METHOD(GetCenter), GAME_OBJECT_METHOD(GetCenterX),
    GAME_OBJECT_METHOD(GetCenterY), GAME_OBJECT_METHOD(SetModulationColor), GAME_OBJECT_METHOD(SetModulationR),
    GAME_OBJECT_METHOD(SetModulationG), GAME_OBJECT_METHOD(SetModulationB), GAME_OBJECT_METHOD(GetModulationColor),
    GAME_OBJECT_METHOD(GetModulationR), GAME_OBJECT_METHOD(GetModulationG), GAME_OBJECT_METHOD(GetModulationB),
    GAME_OBJECT_METHOD(SetOpacity), GAME_OBJECT_METHOD(GetOpacity), GAME_OBJECT_METHOD(AddCollision),
    GAME_OBJECT_METHOD(RemoveCollision), GAME_OBJECT_METHOD(ObjectInCollision), GAME_OBJECT_METHOD(GetCollisionId),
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
    GAME_OBJECT_METHOD(GetTileMapStaticEntries_UsingHotSpot), GAME_OBJECT_METHOD(GetCollidedCircleData),
    GAME_OBJECT_METHOD(GetCollidedLineSegmentData), GAME_OBJECT_METHOD(GetCollidedTileMapData),
    GAME_OBJECT_METHOD(GetCollidedSpriteData), GAME_OBJECT_METHOD(SetScript), GAME_OBJECT_METHOD(RunScript),
    GAME_OBJECT_METHOD(AddManagedObject), GAME_OBJECT_METHOD(SaveNetworkData), GAME_OBJECT_METHOD(LoadNetworkData),
    {"SetFlipHorizontal", &SetFlipHorizontal}, {"GetFlipHorizontal", &GetFlipHorizontal},
    {"SetFlipVertical", &SetFlipVertical}, {"GetFlipVertical", &GetFlipVertical},
    {"GetCurrentFrameDelay", &GetCurrentFrameDelay}, {"GetFrameDelay", &GetFrameDelay},
    {"GetFramesCount", &GetFramesCount}, {"GetFrameWidth", &GetFrameWidth}, {"GetFrameHeight", &GetFrameHeight},
    {"SetCurrentFrameIndex", &SetCurrentFrameIndex}, {"GetCurrentFrameIndex", &GetCurrentFrameIndex},
    {"IsEndOfAnimation", &IsEndOfAnimation}, {"SetLoop", &SetLoop}, {"GetLoop", &GetLoop},
    {"GoToFirstFrame", &GoToFirstFrame}, {"GoToLastFrame", &GoToLastFrame},
    {"SetAnimationSpeed", &SetAnimationSpeed}, {"GetAnimationSpeed", &GetAnimationSpeed}, {"Play", &Play},
    {"Stop", &Stop}, {"IsPlaying", &IsPlaying}, {"Pause", &Pause}, {"IsPaused", &IsPaused},
    {"GetAnimationsCount", &GetAnimationsCount}, {"SetCurrentAnimationIndex", &SetCurrentAnimationIndex},
    {"GetCurrentAnimationIndex", &GetCurrentAnimationIndex}, {"SetCurrentAnimationName", &SetCurrentAnimationName},
    {"GetCurrentAnimationName", &GetCurrentAnimationName}, {"IsInViewport", &IsInViewport},
    {"SetHUDObject", &SetHUDObject}, {"IsHUDObject", &IsHUDObject},
    {"SetCollisionActorIndex", &SetCollisionActorIndex}, {"SetVisibleCollisionData", &SetVisibleCollisionData},
    {"GetVisibleCollisionData", &GetVisibleCollisionData}, {"SetCollisionDataColor", &SetCollisionDataColor},
    {"GetCollisionDataColor", &GetCollisionDataColor},
    {"SetVisibleBoundingRectangle", &SetVisibleBoundingRectangle},
    {"GetVisibleBoundingRectangle", &GetVisibleBoundingRectangle},
    {"SetBoundingRectangleColor", &SetBoundingRectangleColor},
    {"GetBoundingRectangleColor", &GetBoundingRectangleColor}, GAME_OBJECT_METHOD(Clone), SCRIPT_METHODS_END};

} // namespace

// The class is registered as Sprite with the AnswersTo list and Construct.
const ScriptClass SpriteScriptClass{"Sprite", SpriteMethods, nullptr, AnswersTo, &Construct};

} // namespace Marrowbeck

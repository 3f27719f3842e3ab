// The sprite animation's script table ("SpriteAnimation") and its script constructor.

#include "framework/Marrowbeck_SpriteAnimation.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

#include <vector>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// static_cast from void* checks nothing, so each binding assumes object points at a
// SpriteAnimation.
SpriteAnimation& Self(void* object)
{
    return *static_cast<SpriteAnimation*>(object);
}

int SetName(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetNameValue(CheckString(state, 1));
    return 0;
}

int GetName(void* object, lua_State* state)
{
    PushString(state, Self(object).GetNameValue());
    return 1;
}

int GetFrameWidth(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetFrameWidthValue());
    return 1;
}

int GetFrameHeight(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetFrameHeightValue());
    return 1;
}

int GetFramesCount(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetFramesCountValue());
    return 1;
}

int GetFrameDelay(void* object, lua_State* state)
{
    // A missing frame argument returns no result instead of raising an error.
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushnumber(state, Self(object).GetFrameDelayValue(CheckInt(state, 1)));
    return 1;
}

// A missing argument leaves the loop frame unchanged; SetLoopEndingFrame behaves the same way.
int SetLoopStartingFrame(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetLoopStartingFrameValue(CheckInt(state, 1));
    return 0;
}

int GetLoopStartingFrame(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetLoopStartingFrameValue());
    return 1;
}

int SetLoopEndingFrame(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetLoopEndingFrameValue(CheckInt(state, 1));
    return 0;
}

int GetLoopEndingFrame(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetLoopEndingFrameValue());
    return 1;
}

// SpriteAnimation(image path, columns, rows, delay, delay, ...): one frame per delay; with three
// arguments or fewer nothing is built.
int Construct(lua_State* state)
{
    const int count = lua_gettop(state);
    SpriteAnimation* animation = nullptr;
    // More than three arguments means at least one delay follows the path, columns and rows.
    if (count > 3)
    {
        const Core::String path = CheckString(state, 1);
        const std::int32_t columns = CheckInt(state, 2);
        const std::int32_t rows = CheckInt(state, 3);
        std::vector<float> delays;
        // There is one delay per argument after the third. Example: SpriteAnimation("hero.png", 4,
        // 2, 0.1, 0.1, 0.2) has top 6, so three delays are read.
        delays.reserve(static_cast<std::size_t>(count - 3));
        // Every argument is checked before the object is created, so a non-number delay raises
        // before any SpriteAnimation exists.
        for (int i = 4; i <= count; ++i)
            delays.push_back(CheckFloat(state, i));
        animation = CORE_NEW SpriteAnimation(path, columns, rows, delays);
    }
    else
        animation = CORE_NEW SpriteAnimation();
    // Either form is recorded as script-made before it is pushed.
    return PushScriptMade(state, animation);
}

#define ANIMATION_METHOD(Name) {#Name, &Name}
const ScriptMethod SpriteAnimationMethods[] = {
    ANIMATION_METHOD(SetName), ANIMATION_METHOD(GetName), ANIMATION_METHOD(GetFrameWidth),
    ANIMATION_METHOD(GetFrameHeight), ANIMATION_METHOD(GetFramesCount), ANIMATION_METHOD(GetFrameDelay),
    ANIMATION_METHOD(SetLoopStartingFrame), ANIMATION_METHOD(GetLoopStartingFrame),
    ANIMATION_METHOD(SetLoopEndingFrame), ANIMATION_METHOD(GetLoopEndingFrame), SCRIPT_METHODS_END};
#undef ANIMATION_METHOD

} // namespace

// No AnswersTo list is given, unlike for Sprite and Sound.
const ScriptClass SpriteAnimationScriptClass{"SpriteAnimation", SpriteAnimationMethods, nullptr, nullptr, &Construct};

} // namespace Marrowbeck

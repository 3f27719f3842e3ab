// The viewport's script table ("Viewport") and its script constructor.

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// Every Viewport entry casts without a check, so these functions must only run on a Viewport.
Viewport& Self(void* object)
{
    return *static_cast<Viewport*>(object);
}

int GetWidth(void* object, lua_State* state)
{
    // The width is returned to the script as an integer, not as a float.
    lua_pushinteger(state, Self(object).GetWidthValue());
    return 1;
}

int GetHeight(void* object, lua_State* state)
{
    lua_pushinteger(state, Self(object).GetHeightValue());
    return 1;
}

int Set(void* object, lua_State* state)
{
    // With fewer than four arguments the rectangle is left unchanged and no error is raised. The
    // arguments are read in the order x, y, width, height, the same order in which Get returns
    // them.
    if (lua_gettop(state) < 4)
        return 0;
    Self(object).SetRect(CheckInt(state, 1), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4));
    return 0;
}

int Get(void* object, lua_State* state)
{
    // The locals start at zero, so Get still returns four numbers even if GetRect leaves some of
    // them unset.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Self(object).GetRect(x, y, width, height);
    lua_pushinteger(state, x);
    lua_pushinteger(state, y);
    lua_pushinteger(state, width);
    lua_pushinteger(state, height);
    // Get returns four values, so a script can write x, y, w, h = vp:Get(). For a viewport built
    // as (0, 0, 160, 120) that gives 0, 0, 160, 120.
    return 4;
}

int SetWidth(void* object, lua_State* state)
{
    // With no argument the width is left as it is.
    if (lua_gettop(state) >= 1)
        Self(object).SetWidthValue(CheckInt(state, 1));
    return 0;
}

int SetHeight(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetHeightValue(CheckInt(state, 1));
    return 0;
}

int SetPosition(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    // SetPosition accepts either one point table or two numbers. SetPosition({X = 1, Y = 2}) takes
    // the first branch and SetPosition(1, 2) takes the second. A single argument that is not a
    // table does nothing.
    if (count == 1 && lua_istable(state, 1))
        Self(object).SetPositionPoint(LuaReadPoint2D(state, 1));
    else if (count >= 2)
        Self(object).SetPositionXY(CheckFloat(state, 1), CheckFloat(state, 2));
    return 0;
}

int SetPositionX(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetPositionXValue(CheckFloat(state, 1));
    return 0;
}

int SetPositionY(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetPositionYValue(CheckFloat(state, 1));
    return 0;
}

int GetPosition(void* object, lua_State* state)
{
    // The position comes back as a single point table, unlike GetPositionX and GetPositionY, which
    // return plain numbers.
    LuaPushPoint2D(state, Self(object).GetPositionValue());
    return 1;
}

int GetPositionX(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetPositionXValue());
    return 1;
}

int GetPositionY(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetPositionYValue());
    return 1;
}

int SetClearColor(void* object, lua_State* state)
{
    // Only a table is read as a colour. A missing argument or any other type leaves the clear
    // colour unchanged.
    if (lua_gettop(state) >= 1 && lua_istable(state, 1))
        Self(object).SetClearColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetClearColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetClearColorValue());
    return 1;
}

int SetCamera(void* object, lua_State* state)
{
    // A missing argument or one that is not a userdata leaves the camera unchanged. Otherwise
    // LuaToObject is asked for a "Camera", and whatever it returns is passed to SetCameraValue.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* camera = LuaToObject<Camera>(state, 1, "Camera");
    Self(object).SetCameraValue(camera);
    return 0;
}

int GetCamera(void* object, lua_State* state)
{
    Camera* camera = Self(object).GetCameraObject();
    // When there is no camera, zero values are returned, so the script sees nil.
    return camera ? LuaPushObject(state, camera) : 0;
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

int SetBackground(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetBackgroundValue(CheckString(state, 1));
    return 0;
}

int GetBackground(void* object, lua_State* state)
{
    PushString(state, Self(object).GetBackgroundValue());
    return 1;
}

// Viewport(x, y, width, height); any other number of arguments gives (0, 0, 800, 600).
int Construct(lua_State* state)
{
    Viewport* viewport = nullptr;
    // Only exactly four arguments are read. Calling with three or five arguments gives the default
    // rectangle.
    if (lua_gettop(state) == 4)
        viewport = CORE_NEW Viewport(CheckInt(state, 1), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4));
    else
        viewport = CORE_NEW Viewport(0, 0, 800, 600);
    return PushScriptMade(state, viewport);
}

// Each entry uses the C++ function's own name as its script name, so vp:SetWidth calls SetWidth.
// The macro is undefined right after the table.
#define VIEWPORT_METHOD(Name) {#Name, &Name}
const ScriptMethod ViewportMethods[] = {
    VIEWPORT_METHOD(GetWidth), VIEWPORT_METHOD(GetHeight), VIEWPORT_METHOD(Set), VIEWPORT_METHOD(Get),
    VIEWPORT_METHOD(SetWidth), VIEWPORT_METHOD(SetHeight), VIEWPORT_METHOD(SetPosition),
    VIEWPORT_METHOD(SetPositionX), VIEWPORT_METHOD(SetPositionY), VIEWPORT_METHOD(GetPosition),
    VIEWPORT_METHOD(GetPositionX), VIEWPORT_METHOD(GetPositionY), VIEWPORT_METHOD(SetClearColor),
    VIEWPORT_METHOD(GetClearColor), VIEWPORT_METHOD(SetCamera), VIEWPORT_METHOD(GetCamera), VIEWPORT_METHOD(SetName),
    VIEWPORT_METHOD(GetName), VIEWPORT_METHOD(SetBackground), VIEWPORT_METHOD(GetBackground), SCRIPT_METHODS_END};
#undef VIEWPORT_METHOD

} // namespace

// Unlike Text, no answers-to list is given; nullptr is passed in that place.
const ScriptClass ViewportScriptClass{"Viewport", ViewportMethods, nullptr, nullptr, &Construct};

} // namespace Marrowbeck

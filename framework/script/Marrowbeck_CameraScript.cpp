// The camera object's script table ("Camera") and its script constructor.

#include "framework/Marrowbeck_Camera.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// Each camera binding receives the camera as an untyped pointer; this cast is the only conversion
// and makes no check.
Camera& Self(void* object)
{
    return *static_cast<Camera*>(object);
}

// Without an argument SetFOV returns quietly and the field of view stays as it was.
int SetFOV(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetFOVValue(CheckFloat(state, 1));
    return 0;
}

int GetFOV(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetFOVValue());
    return 1;
}

int UpdateFromKeyboard(void* object, lua_State*)
{
    Self(object).FlyFromKeyboard();
    return 0;
}

int MakeActiveListener(void* object, lua_State*)
{
    Self(object).SetActiveListener();
    return 0;
}

int IsActiveListener(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).IsActiveListenerValue());
    return 1;
}

// Camera([field of view]): 45 degrees without an argument.
int Construct(lua_State* state)
{
    const float fieldOfView = lua_gettop(state) >= 1 ? CheckFloat(state, 1) : 45.0f;
    auto* camera = CORE_NEW Camera(fieldOfView);
    // The new camera is marked as script-made before it is handed to PushScriptMade.
    camera->SetScriptedValue(true);
    return PushScriptMade(state, camera);
}

// A null-terminated list of the class names a Camera also answers to; it names only GameObject.
const char* const AnswersTo[] = {"GameObject", nullptr};

// Shared GameObject bindings sit alongside the camera's own methods, and SCRIPT_METHODS_END closes
// the table.
const ScriptMethod CameraMethods[] = {
    GAME_OBJECT_METHOD(ObjectFunction), MARROWBECK_KIND_GAME_OBJECT_METHODS,
    GAME_OBJECT_METHOD(AddManagedObject), {"SetFOV", &SetFOV}, {"GetFOV", &GetFOV},
    {"UpdateFromKeyboard", &UpdateFromKeyboard}, {"MakeActiveListener", &MakeActiveListener},
    {"IsActiveListener", &IsActiveListener}, GAME_OBJECT_METHOD(Clone), SCRIPT_METHODS_END};


} // namespace

// Registered under the name Camera, with AnswersTo in the fourth field and Construct as its script
// constructor.
const ScriptClass CameraScriptClass{"Camera", CameraMethods, nullptr, AnswersTo, &Construct};

} // namespace Marrowbeck

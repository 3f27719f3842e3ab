/*
 * Performs the program's one-time registrations in a single fixed sequence: the game's classes
 * made by name first, then the HUD and multiplayer hooks, then each module's script class tables.
 * Each call is made exactly once per call of this function, with nothing returned or checked.
 */
#include "app/GameProgram.h"

#include "collision/script/Collision_ScriptClasses.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "game/GameClasses.h"
#include "gui/Gui_HUD.h"
#include "gui/script/Gui_ScriptSupport.h"
#include "input/script/Input_ScriptClasses.h"
#include "math/script/Math_ScriptClasses.h"
#include "multiplayer/Marrowbeck_BeckNet.h"
#include "multiplayer/script/Marrowbeck_BeckNetScript.h"
#include "physics/script/Physics_ScriptClasses.h"

void PrepareGameProgram()
{
    RegisterGameClasses();
    GUI::HUD::InstallGameHook();
    Marrowbeck::InstallBeckNetFactory();
    Input::RegisterInputScriptClasses();
    Math::RegisterMathScriptClasses();
    Physics2D::RegisterPhysicsScriptClasses();
    Collision2D::RegisterCollisionScriptClasses();
    Marrowbeck::RegisterFrameworkScriptClasses();
    GUI::RegisterGuiScriptClasses();
    Marrowbeck::RegisterMultiplayerScriptClasses();
}

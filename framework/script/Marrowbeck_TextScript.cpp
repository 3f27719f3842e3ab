// The text object's script table ("Text") and its script constructor.

#include "framework/Marrowbeck_Text.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// Each Text entry reaches its object through this unchecked static_cast, so the table's functions
// must only ever be called with a Text.
Text& Self(void* object)
{
    return *static_cast<Text*>(object);
}

int SetText(void* object, lua_State* state)
{
    // With no argument the call returns without changing the text and without raising an error.
    if (lua_gettop(state) >= 1)
        Self(object).SetTextValue(CheckString(state, 1));
    return 0;
}

int GetText(void* object, lua_State* state)
{
    PushString(state, Self(object).GetTextValue());
    return 1;
}

int SetHUDObject(void* object, lua_State* state)
{
    // The same rule applies: with no argument the overlay flag stays as it is.
    if (lua_gettop(state) >= 1)
        Self(object).SetDrawableOverlay(ToBool(state, 1));
    return 0;
}

int IsHUDObject(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).IsDrawableOverlay());
    return 1;
}

// Text([content, font]): with both a node showing the content in that font, else no node.
int Construct(lua_State* state)
{
    auto* text = CORE_NEW Text(state);
    // A Text made with fewer than two arguments gets no node. Arguments after the second are not
    // read.
    if (lua_gettop(state) >= 2)
    {
        const Core::String content = CheckString(state, 1);
        const Core::String font = CheckString(state, 2);
        text->InitText(content, font);
    }
    return PushScriptMade(state, text);
}

// Lists the other class name this table answers to. The nullptr ends the list.
const char* const AnswersTo[] = {"GameObject", nullptr};

// The GameObject entries come first, then the text-specific ones, then Clone. SCRIPT_METHODS_END
// marks the end of the array.
const ScriptMethod TextMethods[] = {
    GAME_OBJECT_METHOD(ObjectFunction), GAME_OBJECT_METHOD(AddManagedObject), MARROWBECK_KIND_GAME_OBJECT_METHODS,
    {"SetText", &SetText}, {"GetText", &GetText}, {"SetHUDObject", &SetHUDObject}, {"IsHUDObject", &IsHUDObject},
    GAME_OBJECT_METHOD(Clone), SCRIPT_METHODS_END};


} // namespace

const ScriptClass TextScriptClass{"Text", TextMethods, nullptr, AnswersTo, &Construct};

} // namespace Marrowbeck

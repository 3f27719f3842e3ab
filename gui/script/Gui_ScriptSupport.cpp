/*
 * Helpers shared by the GUI's script tables, plus the registration of those tables. ReadSize and
 * PushSize move sizes between C++ and {Width, Height} tables; a size table is created by calling
 * the script's global CreateSize. PushRectangleCopy gives each script its own heap RectangleCopy,
 * and the host gets ReleaseRectangle and CopyRectangle so every copy is freed as the same type it
 * was allocated as. MergeWithControlMethods builds a widget's table from the widget's own entries
 * followed by the remaining ControlScriptMethods. RegisterGuiScriptClasses gets each widget table
 * through its getter, which runs that merge on the first call.
 */
#include "gui/script/Gui_ScriptSupport.h"

#include "script/Script_Ownership.h"

#include <lua.hpp>

#include <cstring>

namespace GUI
{
namespace
{

// Pushes the field, reads it and pops it, so the stack ends as it began. A missing or non-number
// field makes luaL_checknumber raise a Lua error before the pop.
float SizeField(lua_State* state, int position, const char* field)
{
    lua_getfield(state, position, field);
    const auto value = static_cast<float>(luaL_checknumber(state, -1));
    lua_pop(state, 1);
    return value;
}

// A copy handed to a script; final, so it is deleted as what it is.
struct RectangleCopy final : NRectangle
{
    explicit RectangleCopy(const NRectangle& rectangle) : NRectangle(rectangle) {}
};

// The pointer is cast back to RectangleCopy, the type that CopyRectangle and PushRectangleCopy
// allocate, so each delete matches the type that was created.
void ReleaseRectangle(void* value)
{
    delete static_cast<RectangleCopy*>(value);
}

// The source is read as an NRectangle. The new copy is upcast the same way PushRectangleCopy
// upcasts it, so ReleaseRectangle receives the pointer form it expects.
void* CopyRectangle(const void* value)
{
    return static_cast<NRectangle*>(new RectangleCopy(*static_cast<const NRectangle*>(value)));
}

} // namespace

Math::Vector2D ReadSize(lua_State* state, int position)
{
    if (!lua_istable(state, position))
        return Math::Vector2D(0.0f, 0.0f);
    // Reserves two slots, more than the single slot SizeField holds at any moment.
    luaL_checkstack(state, 2, "no room to read a size");
    const float width = SizeField(state, position, "Width");
    const float height = SizeField(state, position, "Height");
    return Math::Vector2D(width, height);
}

int PushSize(lua_State* state, float width, float height)
{
    luaL_checkstack(state, 3, "no room for a size");
    // CreateSize is looked up in the Lua 5.1 globals table and called with no arguments. If the
    // call fails, the error message on top of the stack becomes part of the raised error.
    lua_getfield(state, LUA_GLOBALSINDEX, "CreateSize");
    if (lua_pcall(state, 0, 1, 0) != 0)
        return luaL_error(state, "CreateSize failed: %s", lua_tostring(state, -1));
    if (!lua_istable(state, -1))
        return luaL_error(state, "CreateSize made no table");
    // Saves the table's absolute index because the pushes below move the top of the stack. The
    // function returns this index, not a count of values.
    const int position = lua_gettop(state);
    lua_pushnumber(state, width);
    lua_setfield(state, position, "Width");
    lua_pushnumber(state, height);
    lua_setfield(state, position, "Height");
    return position;
}

int PushRectangleCopy(lua_State* state, const NRectangle& rectangle)
{
    return LuaPushOwnedValue(state, static_cast<NRectangle*>(new RectangleCopy(rectangle)), "NRectangle",
                             &ReleaseRectangle, &CopyRectangle);
}

std::vector<ScriptMethod> MergeWithControlMethods(const ScriptMethod* own,
                                                  std::initializer_list<const char*> leftOut)
{
    std::vector<ScriptMethod> merged;
    // A linear scan that stops at the entry with no name. A null list matches nothing.
    auto named = [](const ScriptMethod* list, const char* name)
    {
        for (; list && list->name; ++list)
            if (std::strcmp(list->name, name) == 0)
                return true;
        return false;
    };
    for (const ScriptMethod* entry = own; entry && entry->name; ++entry)
        merged.push_back(*entry);
    for (const ScriptMethod* entry = ControlScriptMethods; entry->name; ++entry)
    {
        // For example, Form's own SetPosition, SetOpacity and SetVisible knock out the control's
        // entries of the same names, and leftOut also removes UpdatePosition. The result is Form's
        // entries, then the control's other entries in their original order.
        bool dropped = named(own, entry->name);
        for (const char* name : leftOut)
            dropped = dropped || std::strcmp(name, entry->name) == 0;
        if (!dropped)
            merged.push_back(*entry);
    }
    merged.push_back(SCRIPT_METHODS_END);
    return merged;
}

void RegisterGuiScriptClasses()
{
    // These are static locals, so the class descriptions and the name list persist after this
    // function returns. The widget tables are merged during this first run.
    static const char* const answersToControl[] = {"Control", nullptr};
    static const ScriptClass control{"Control", ControlScriptMethods};
    static const ScriptClass form{"Form", GetFormScriptMethods(), nullptr, answersToControl};
    static const ScriptClass label{"Label", GetLabelScriptMethods(), nullptr, answersToControl};
    static const ScriptClass button{"Button", GetButtonScriptMethods(), nullptr, answersToControl};
    static const ScriptClass textBox{"TextBox", GetTextBoxScriptMethods(), nullptr, answersToControl};
    static const ScriptClass radioButton{"RadioButton", GetRadioButtonScriptMethods(), nullptr,
                                         answersToControl};
    static const ScriptClass rectangle{"NRectangle", RectangleScriptMethods};
    static const ScriptClass hud{"HUD", HUDScriptMethods};
    RegisterScriptClasses({&control, &form, &label, &button, &textBox, &radioButton, &rectangle, &hud});
    DeclareScriptObjectClasses({"Control"});
}

} // namespace GUI

#pragma once
// What the GUI's script tables share: sizes as {Width, Height} tables, rectangles handed out as
// copies, the merging of a widget's own entries with the control's, and the registration of the
// eight tables ("Control", "Form", "Label", "Button", "TextBox", "RadioButton", "NRectangle",
// "HUD") with the script host.

#include "gui/Gui_Rectangle.h"
#include "math/Math_Vector2D.h"
#include "script/Script_Bindings.h"

#include <initializer_list>
#include <vector>

struct lua_State;

namespace GUI
{

class Control;

// A size argument: the table's "Width" and "Height" (x and y); anything but a table is 0 x 0. The
// stack is left as found; a field that is not a number raises a Lua error.
Math::Vector2D ReadSize(lua_State* state, int position);
// A size result: the script's "CreateSize" makes the table, "Width" and "Height" are set; the
// table stays on the stack and its position is answered.
int PushSize(lua_State* state, float width, float height);
// A new rectangle equal to `rectangle`, owned by the "NRectangle" userdata pushed (1 value).
int PushRectangleCopy(lua_State* state, const NRectangle& rectangle);

// A widget's table: its own entries first, then the control's in the control's order without
// those of the same name as an own entry and without `leftOut`.
std::vector<ScriptMethod> MergeWithControlMethods(const ScriptMethod* own,
                                                  std::initializer_list<const char*> leftOut);

// The tables (each ends with an entry with no name).
extern const ScriptMethod ControlScriptMethods[];
const ScriptMethod* GetFormScriptMethods();
const ScriptMethod* GetLabelScriptMethods();
const ScriptMethod* GetButtonScriptMethods();
const ScriptMethod* GetTextBoxScriptMethods();
const ScriptMethod* GetRadioButtonScriptMethods();
extern const ScriptMethod RectangleScriptMethods[];
extern const ScriptMethod HUDScriptMethods[];

// The control's entries that the widgets put among their own (the virtual setters do the
// widget's part).
int ScriptControlSetPosition(void* object, lua_State* state);
int ScriptControlSetText(void* object, lua_State* state);
int ScriptControlGetText(void* object, lua_State* state);
int ScriptControlSetVisible(void* object, lua_State* state);
int ScriptControlSetModulationColor(void* object, lua_State* state);
int ScriptControlSetOpacity(void* object, lua_State* state);
int ScriptControlSetEnabled(void* object, lua_State* state);
int ScriptControlUpdatePosition(void* object, lua_State* state);

// Registers the eight classes with the script host and declares the controls engine objects;
// call it before the host pushes the first GUI object.
void RegisterGuiScriptClasses();

} // namespace GUI

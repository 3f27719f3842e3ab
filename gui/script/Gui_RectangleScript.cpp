// The "NRectangle" table.

#include "gui/Gui_Rectangle.h"
#include "gui/script/Gui_ScriptSupport.h"

#include <lua.hpp>

namespace GUI
{
namespace
{

// Casts the void pointer directly to NRectangle.
NRectangle* Self(void* object)
{
    return static_cast<NRectangle*>(object);
}

bool Missing(lua_State* state, int count)
{
    return lua_gettop(state) < count;
}

float Number(lua_State* state, int position)
{
    return static_cast<float>(luaL_checknumber(state, position));
}

int PushNumber(lua_State* state, double value)
{
    lua_pushnumber(state, value);
    return 1;
}

// Any arguments are ignored. Left, bottom, width and height are all overwritten with zero.
int LuaZeroize(void* object, lua_State*)
{
    *Self(object) = NRectangle(0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}

int SetPosition(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetPosition(LuaReadVector2D(state, 1));
    return 0;
}

int GetPosition(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->GetPosition());
    return 1;
}

// A non-table argument becomes 0 x 0 through ReadSize. The width is set before the height.
int SetSize(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    const Math::Vector2D size = ReadSize(state, 1);
    Self(object)->SetWidth(size.x);
    Self(object)->SetHeight(size.y);
    return 0;
}

int GetSize(void* object, lua_State* state)
{
    PushSize(state, Self(object)->GetWidth(), Self(object)->GetHeight());
    return 1;
}

// Each instantiation fixes one setter at compile time, so one template serves every single-number
// setter in the table below.
template <void (NRectangle::*Setter)(float)> int SetValue(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        (Self(object)->*Setter)(Number(state, 1));
    return 0;
}

template <float (NRectangle::*Getter)() const> int GetValue(void* object, lua_State* state)
{
    return PushNumber(state, (Self(object)->*Getter)());
}

// With fewer than two arguments nothing is pushed, so the script sees nil. Argument 1 is read as x
// and argument 2 as y.
int IsInside(void* object, lua_State* state)
{
    if (Missing(state, 2))
        return 0;
    lua_pushboolean(state, Self(object)->ContainsPoint(Number(state, 1), Number(state, 2)) ? 1 : 0);
    return 1;
}

int IsValid(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsValid() ? 1 : 0);
    return 1;
}

// Shifts the left and bottom edges by the two arguments. For example, left 10 and bottom 20 with
// Translate(5, -3) become left 15 and bottom 17.
int Translate(void* object, lua_State* state)
{
    if (Missing(state, 2))
        return 0;
    NRectangle* rectangle = Self(object);
    rectangle->SetLeft(rectangle->GetLeft() + Number(state, 1));
    rectangle->SetBottom(rectangle->GetBottom() + Number(state, 2));
    return 0;
}

// Both arguments must be userdata, or nothing is returned. The overlap is pushed as a new copy
// that the script owns.
int Intersect(void*, lua_State* state)
{
    // The rectangle it is called on takes no part.
    if (Missing(state, 2) || !lua_isuserdata(state, 1) || !lua_isuserdata(state, 2))
        return 0;
    const NRectangle* a = LuaToObject<NRectangle>(state, 1, "NRectangle");
    const NRectangle* b = LuaToObject<NRectangle>(state, 2, "NRectangle");
    NRectangle overlap;
    IntersectRectangles(overlap, *a, *b);
    return PushRectangleCopy(state, overlap);
}

} // namespace

const ScriptMethod RectangleScriptMethods[] = {
    {"LuaZeroize", &LuaZeroize},
    {"SetPosition", &SetPosition},
    {"GetPosition", &GetPosition},
    {"SetSize", &SetSize},
    {"GetSize", &GetSize},
    {"SetLeft", &SetValue<&NRectangle::SetLeft>},
    {"SetBottom", &SetValue<&NRectangle::SetBottom>},
    {"SetWidth", &SetValue<&NRectangle::SetWidth>},
    {"SetHeight", &SetValue<&NRectangle::SetHeight>},
    {"GetLeft", &GetValue<&NRectangle::GetLeft>},
    {"GetBottom", &GetValue<&NRectangle::GetBottom>},
    {"GetWidth", &GetValue<&NRectangle::GetWidth>},
    {"GetHeight", &GetValue<&NRectangle::GetHeight>},
    {"GetRight", &GetValue<&NRectangle::GetRight>},
    {"GetTop", &GetValue<&NRectangle::GetTop>},
    {"IsInside", &IsInside},
    {"IsValid", &IsValid},
    {"Translate", &Translate},
    {"Intersect", &Intersect},
    SCRIPT_METHODS_END,
};

} // namespace GUI

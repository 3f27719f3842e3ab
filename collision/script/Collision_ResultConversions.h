#pragma once
// Collision results as script tables. Each record kind's table is made by the script's own
// constructor ("CreateCOLLISION_C", "CreateBRECT_C", "CreateCIR_C", "CreateLNS_C",
// "CreateDGEO_C", "CreateTMAP_DATA_BASE", "CreateTMAP_DATA", "CreateTMAP_C") and filled key by key
// in a fixed order; arrays are filled by the script's "CreateArrayTable" (four elements) and
// "CreateArrayTableVar" (any number).
//
// A conversion answers the stack index of the finished table, which is the only value it leaves
// (on top); -1, the stack untouched, for a null record. A missing or failing record constructor
// raises a script error in the caller; an error inside an array global is dropped (the array keeps
// what the global stored). The stack is checked for every record, so the largest result buffers
// convert without overrunning Lua's free slots.

struct lua_State;

namespace Collision2D
{

class BeckRect;
class COLLISION_C;
struct BRECT_C;
class CIR_C;
class LNS_C;
class DGEO_C;
struct TMAP_DATA_BASE;
struct TMAP_DATA;
class TMAP_C;

int PushCOLLISION_C(lua_State* state, const COLLISION_C* record);
int PushBRECT_C(lua_State* state, const BRECT_C* record);
int PushCIR_C(lua_State* state, const CIR_C* record);
int PushLNS_C(lua_State* state, const LNS_C* record);
int PushDGEO_C(lua_State* state, const DGEO_C* record);
int PushTMAP_DATA_BASE(lua_State* state, const TMAP_DATA_BASE* record);
int PushTMAP_DATA(lua_State* state, const TMAP_DATA* record);
int PushTMAP_C(lua_State* state, const TMAP_C* record);
// A plain new table with "top", "left", "right" and "bottom"; no script constructor.
int PushBeckRect(lua_State* state, const BeckRect& rectangle);

} // namespace Collision2D

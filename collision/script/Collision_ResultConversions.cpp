/*
 * Turns collision result records into Lua tables that the script's own constructor globals build.
 * Each public Push function first calls NewRecord to get a constructor-made table, then writes its
 * keys with SetNumber, SetPoint and SetVector. Fixed arrays of four go through SetArrayOfFour, and
 * variable lists go through SetRecordArray. SetRecordArray converts each child with the matching
 * Push function, so a DGEO_C recurses into LNS_C and CIR_C tables and a TMAP_C into TMAP_DATA and
 * TMAP_DATA_BASE tables. All helpers address the record by its absolute stack index, so values
 * pushed in between never shift it.
 */
#include "collision/script/Collision_ResultConversions.h"

#include "collision/Collision_ResultRecords.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

// Room for one record's own values (its table, an array with four elements, the global).
constexpr int kRecordRoom = 10;

// The script constructor's table, on top; answers its index.
int NewRecord(lua_State* state, const char* constructor)
{
    // The room is checked before the constructor runs; lua_pcall asks for exactly one result.
    // luaL_error does not return, so the returns on the error paths only satisfy the type.
    luaL_checkstack(state, kRecordRoom, "no room for a collision result");
    lua_getfield(state, LUA_GLOBALSINDEX, constructor);
    if (lua_pcall(state, 0, 1, 0) != 0)
        return luaL_error(state, "%s failed: %s", constructor, lua_tostring(state, -1));
    if (!lua_istable(state, -1))
        return luaL_error(state, "%s made no table", constructor);
    // The index is absolute, so the key writes that follow can push above the table and still
    // reach it.
    return lua_gettop(state);
}

void SetNumber(lua_State* state, int table, const char* key, lua_Number value)
{
    lua_pushnumber(state, value);
    // lua_setfield pops the value, so each Set helper leaves the stack as it found it. `table`
    // must be absolute: a relative -1 would name the value just pushed.
    lua_setfield(state, table, key);
}

void SetPoint(lua_State* state, int table, const char* key, const Math::Vector2D& point)
{
    LuaPushPoint2D(state, point);
    lua_setfield(state, table, key);
}

void SetVector(lua_State* state, int table, const char* key, const Math::Vector2D& vector)
{
    LuaPushVector2D(state, vector);
    lua_setfield(state, table, key);
}

// An array of four made by "CreateArrayTable": a new table, the four elements built, then the
// global called with the table and the elements. `push` pushes element i.
template <class Push> void SetArrayOfFour(lua_State* state, int table, const char* key, Push push)
{
    // The elements are built at array+1 to array+4. The global then gets the array and copies of
    // the four, which is five arguments.
    lua_newtable(state);
    const int array = lua_gettop(state);
    for (int i = 0; i < 4; ++i)
        push(i);
    lua_getfield(state, LUA_GLOBALSINDEX, "CreateArrayTable");
    lua_pushvalue(state, array);
    for (int i = 1; i <= 4; ++i)
        lua_pushvalue(state, array + i);
    // Its errors are dropped; the array keeps what it stored.
    lua_pcall(state, 5, 0, 0);
    // Suppose the array sits at 7: the elements are at 8 to 11, the function at 12 and the
    // arguments at 13 to 17. After the call the top is 11, or 12 with an error message. settop(7)
    // clears either case, and setfield then pops the array into the record.
    lua_settop(state, array);
    lua_setfield(state, table, key);
}

// An array of records made by "CreateArrayTableVar": every record converted in index order.
template <class Record, class Convert>
void SetRecordArray(lua_State* state, int table, const char* key, const HeapVector<Record>& records, Convert convert)
{
    const int count = static_cast<int>(records.size());
    // All children stay on the stack at once as call arguments, so room for every one is checked
    // first; 50 records check 60 slots.
    luaL_checkstack(state, count + kRecordRoom, "no room for the collision results");
    lua_newtable(state);
    const int array = lua_gettop(state);
    lua_getfield(state, LUA_GLOBALSINDEX, "CreateArrayTableVar");
    lua_pushvalue(state, array);
    // Each element's address is never null, so every convert call leaves exactly one table and
    // never answers -1.
    for (const Record& record : records)
        convert(state, &record);
    // The arguments are the array followed by every converted record. The results are discarded
    // and errors are dropped, as in SetArrayOfFour.
    lua_pcall(state, count + 1, 0, 0);
    lua_settop(state, array);
    lua_setfield(state, table, key);
}

// The keys shared by every record that is passed here as a COLLISION_C: the base record, the shape
// contacts, DGEO_C and TMAP_C.
void SetContactKeys(lua_State* state, int table, const COLLISION_C& record)
{
    SetNumber(state, table, "id", record.id);
    SetPoint(state, table, "contactPosition", record.contactPosition);
    SetNumber(state, table, "contactOrientation", record.contactOrientation);
    SetNumber(state, table, "penetrationDistance", record.penetrationDistance);
}

// CIR_C and LNS_C share this layout. A null record returns -1 before anything is pushed, so the
// stack stays untouched.
int PushShapeContact(lua_State* state, const ShapeContactRecord* record, const char* constructor)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, constructor);
    SetContactKeys(state, table, *record);
    // All four contact points and normals are always written, whatever numberOfIntersectedPoints
    // holds.
    SetArrayOfFour(state, table, "contactPoint", [&](int i) { LuaPushPoint2D(state, record->contactPoint[i]); });
    SetArrayOfFour(state, table, "normal", [&](int i) { LuaPushVector2D(state, record->normal[i]); });
    SetNumber(state, table, "numberOfIntersectedPoints", record->numberOfIntersectedPoints);
    SetNumber(state, table, "userId", record->userId);
    SetArrayOfFour(state, table, "myLineSegmentUserId",
                   [&](int i) { lua_pushnumber(state, record->myLineSegmentUserId[i]); });
    SetArrayOfFour(state, table, "myCircleUserId", [&](int i) { lua_pushnumber(state, record->myCircleUserId[i]); });
    return table;
}

// TMAP_DATA_BASE and TMAP_DATA share these cell keys; TMAP_DATA adds its own keys after them.
void SetCellKeys(lua_State* state, int table, const TMAP_DATA_BASE& record)
{
    SetNumber(state, table, "id", record.id);
    SetNumber(state, table, "cellX", record.cellX);
    SetNumber(state, table, "cellY", record.cellY);
    SetNumber(state, table, "collisionSide", record.collisionSide);
    SetNumber(state, table, "hotSpotIndex", record.hotSpotIndex);
}

} // namespace

int PushCOLLISION_C(lua_State* state, const COLLISION_C* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateCOLLISION_C");
    SetContactKeys(state, table, *record);
    return table;
}

int PushBRECT_C(lua_State* state, const BRECT_C* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateBRECT_C");
    SetNumber(state, table, "id", record->id);
    // The rectangle goes in as a plain table from PushBeckRect, not as a userdata; setfield pops
    // it into the record.
    PushBeckRect(state, record->rectangleIntersection);
    lua_setfield(state, table, "rectangleIntersection");
    SetPoint(state, table, "contactPosition", record->contactPosition);
    SetNumber(state, table, "contactOrientation", record->contactOrientation);
    return table;
}

int PushCIR_C(lua_State* state, const CIR_C* record)
{
    return PushShapeContact(state, record, "CreateCIR_C");
}

int PushLNS_C(lua_State* state, const LNS_C* record)
{
    return PushShapeContact(state, record, "CreateLNS_C");
}

int PushDGEO_C(lua_State* state, const DGEO_C* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateDGEO_C");
    SetContactKeys(state, table, *record);
    // The array lengths come from the vectors' sizes. The count keys below are written as stored,
    // independently of those sizes.
    SetRecordArray(state, table, "lineSegments", record->lineSegments, &PushLNS_C);
    SetRecordArray(state, table, "circles", record->circles, &PushCIR_C);
    SetNumber(state, table, "currentLineSegmentsNumber", record->currentLineSegmentsNumber);
    SetNumber(state, table, "currentCirclesNumber", record->currentCirclesNumber);
    SetNumber(state, table, "deltaBuffer", record->deltaBuffer);
    SetNumber(state, table, "buffer_LineSegments", record->buffer_LineSegments);
    SetNumber(state, table, "buffer_Circles", record->buffer_Circles);
    return table;
}

int PushTMAP_DATA_BASE(lua_State* state, const TMAP_DATA_BASE* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateTMAP_DATA_BASE");
    SetCellKeys(state, table, *record);
    return table;
}

int PushTMAP_DATA(lua_State* state, const TMAP_DATA* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateTMAP_DATA");
    SetCellKeys(state, table, *record);
    SetPoint(state, table, "position", record->position);
    SetVector(state, table, "normal", record->normal);
    SetNumber(state, table, "zAngle", record->zAngle);
    return table;
}

int PushTMAP_C(lua_State* state, const TMAP_C* record)
{
    if (!record)
        return -1;
    const int table = NewRecord(state, "CreateTMAP_C");
    SetContactKeys(state, table, *record);
    SetNumber(state, table, "deltaBuffer", record->deltaBuffer);
    SetNumber(state, table, "currentNewIdsNumber", record->currentNewIdsNumber);
    SetNumber(state, table, "currentStaticIdsNumber", record->currentStaticIdsNumber);
    SetNumber(state, table, "buffer_NewIds", record->buffer_NewIds);
    SetNumber(state, table, "buffer_StaticIds", record->buffer_StaticIds);
    // New entries carry position, normal and zAngle, while static entries carry only the cell
    // keys.
    SetRecordArray(state, table, "newEntries", record->newEntries, &PushTMAP_DATA);
    SetRecordArray(state, table, "staticEntries", record->staticEntries, &PushTMAP_DATA_BASE);
    return table;
}

int PushBeckRect(lua_State* state, const BeckRect& rectangle)
{
    // Three slots are enough: the table plus one value at a time, since each setfield pops its
    // value.
    luaL_checkstack(state, 3, "no room for a rectangle");
    lua_createtable(state, 0, 4);
    const int table = lua_gettop(state);
    SetNumber(state, table, "top", rectangle.top);
    SetNumber(state, table, "left", rectangle.left);
    SetNumber(state, table, "right", rectangle.right);
    SetNumber(state, table, "bottom", rectangle.bottom);
    return table;
}

} // namespace Collision2D

#pragma once
// The collision script tables: the frames, animations and actors of collision shapes, the frame
// shapes, the static shapes, dynamic objects, the engine, layers, tile maps, tiles and cells.
//
// Object arguments that are not userdata make a method do nothing; a userdata of another class
// (or holding null) is a Lua argument error. Indices from scripts are checked: a layer that does
// not exist, an animation or frame beyond the actor's, a cell outside the map make a method do
// nothing. Rectangles and current-pose shapes handed to scripts are copies owned by their
// userdata. Frames, animations, actors, tiles and cells made by script constructors live until
// the script-made objects are freed (the collision world keeps plain pointers to them); the other
// shapes a script makes belong to their userdata.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_Grid.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <memory>

struct lua_State;
struct ScriptClass;

namespace Collision2D
{

extern const ScriptClass CollisionFrameScriptClass;
extern const ScriptClass CollisionAnimationScriptClass;
extern const ScriptClass CollisionActorScriptClass;
extern const ScriptClass DynamicCollisionCircleScriptClass;
extern const ScriptClass DynamicCollisionLineSegmentScriptClass;
extern const ScriptClass DynamicCollisionHotSpotScriptClass;
extern const ScriptClass StaticCollisionCircleScriptClass;
extern const ScriptClass StaticCollisionLineSegmentScriptClass;
extern const ScriptClass DynamicObjectScriptClass;
extern const ScriptClass CollisionEngineScriptClass;
extern const ScriptClass CollisionLayerScriptClass;
extern const ScriptClass TileMapScriptClass;
extern const ScriptClass TileScriptClass;
extern const ScriptClass CellScriptClass;
extern const ScriptClass BeckRectScriptClass;

// Registers every collision table (and the shapes' tables of math/script, whose userdata the
// collision methods hand out) with the script host's machinery; run before the host starts.
void RegisterCollisionScriptClasses();

namespace ScriptDetail
{

// Number arguments with the number check: integers truncated toward zero (low 32 bits), bytes
// the low 8 bits of that.
std::uint32_t Integer(lua_State* state, int index);
std::uint8_t Byte(lua_State* state, int index);
float Number(lua_State* state, int index);

// Pushes the object through its own PushToScript, nil for null; one result.
template <class T> int PushOrNil(lua_State* state, T* object);
// A part of `owner` (a shape it holds) as a userdata of `className` that reads as gone once the
// owner goes; nil for null. One result.
template <class Owner, class Part>
int PushPartOrNil(lua_State* state, Owner& owner, Part* part, const char* className);
int PushNil(lua_State* state);
// A copy of the rectangle owned by its userdata; one result.
int PushRectangleCopy(lua_State* state, const BeckRect& rectangle);

// A new table of the list's non-null entries at keys 1, 2, ... (each pushed by its own
// PushToScript); no result for a null list.
template <class T> int PushObjectList(lua_State* state, const HeapVector<std::unique_ptr<T>>* list);
// The same for a slot array of `count` entries.
template <class T> int PushSlotList(lua_State* state, T* const* slots, std::int32_t count);
// Copies of the shapes, each owned by its userdata; no result for a null list.
template <class Shape> int PushShapeCopies(lua_State* state, const HeapVector<Shape>* list, const char* className);
// The points as Point2D tables; no result for a null list.
int PushPointList(lua_State* state, const HeapVector<Math::Vector2D>* list);

} // namespace ScriptDetail

} // namespace Collision2D

#include "collision/script/Collision_ScriptClasses.inl"

#pragma once
// The game object's script bindings ("GameObject"): each runs on the object whose method a script
// called, with the script's arguments from stack position 1. The kinds' tables list the same
// bindings in orders of their own; SaveNetworkData and LoadNetworkData stand only in theirs.
// A kind's userdata holds the kind's own pointer, which is the game object's address: the kinds
// derive from GameObject alone.

#include "script/Script_Bindings.h"

// Every binding of the game object's own table, in its order.
#define MARROWBECK_GAME_OBJECT_BINDINGS(X) \
    X(ObjectFunction) \
    X(AddManagedObject) \
    X(Mount) \
    X(GetMount) \
    X(UnMount) \
    X(GetMountsCount) \
    X(IsMounted) \
    X(GetMountSupport) \
    X(GetLayer) \
    X(SetName) \
    X(GetName) \
    X(GetID) \
    X(SetLifeTime) \
    X(GetLifeTime) \
    X(GetAge) \
    X(ResetAge) \
    X(SetVisible) \
    X(GetVisible) \
    X(Destroy) \
    X(IsDestroyed) \
    X(SetPosition) \
    X(SetPositionX) \
    X(SetPositionY) \
    X(GetPosition) \
    X(GetPositionX) \
    X(GetPositionY) \
    X(SetOldPosition) \
    X(SetZOrder) \
    X(GetZOrder) \
    X(SetRotationAngle) \
    X(SetOldRotationAngle) \
    X(GetRotationAngle) \
    X(SetDirection) \
    X(SetDirectionX) \
    X(SetDirectionY) \
    X(GetDirection) \
    X(GetDirectionX) \
    X(GetDirectionY) \
    X(SetScale) \
    X(SetScaleX) \
    X(SetScaleY) \
    X(GetScale) \
    X(GetScaleX) \
    X(GetScaleY) \
    X(SetCenter) \
    X(SetCenterX) \
    X(SetCenterY) \
    X(GetCenter) \
    X(GetCenterX) \
    X(GetCenterY) \
    X(SetModulationColor) \
    X(SetModulationR) \
    X(SetModulationG) \
    X(SetModulationB) \
    X(GetModulationColor) \
    X(GetModulationR) \
    X(GetModulationG) \
    X(GetModulationB) \
    X(SetOpacity) \
    X(GetOpacity) \
    X(AddCollision) \
    X(RemoveCollision) \
    X(ObjectInCollision) \
    X(GetCollisionId) \
    X(GetCollisionObject) \
    X(GetTileMapCollisionObject) \
    X(AddPhysicalProperties) \
    X(RemovePhysicalProperties) \
    X(SetMassProperties) \
    X(GetMassProperties) \
    X(GetCenterOfMass) \
    X(SetVelocity) \
    X(GetVelocity) \
    X(SetAngularVelocity) \
    X(GetAngularVelocity) \
    X(SetSpeed) \
    X(GetSpeed) \
    X(SetVelocityDirection) \
    X(GetVelocityDirection) \
    X(AddForce) \
    X(RemoveForce) \
    X(RemoveAllForces) \
    X(GetPhysicsId) \
    X(GetNetworkKeyboard) \
    X(GetNetworkMouse) \
    X(GetNetworkOwner) \
    X(ChangeNetworkOwner) \
    X(GetNumberOfCollidedSprites) \
    X(GetNumberOfCollidedCircles) \
    X(GetNumberOfCollidedLineSegments) \
    X(GetNumberOfCollidedTileMaps) \
    X(GetCollidedSprite) \
    X(GetCollidedTileMap) \
    X(IsCollidedWithSprite) \
    X(IsCollidedWithSpriteLineSegment) \
    X(IsCollidedWithSpriteCircle) \
    X(IsCollidedWithLineSegment) \
    X(IsCollidedWithCircle) \
    X(IsCollidedWithTileMap) \
    X(IsMyLineSegmentCollided) \
    X(IsMyCircleCollided) \
    X(GetTileMapNewEntries_UsingBoundingRectangle) \
    X(GetTileMapStaticEntries_UsingBoundingRectangle) \
    X(GetTileMapNewEntries_UsingHotSpot) \
    X(GetTileMapStaticEntries_UsingHotSpot) \
    X(GetCollidedCircleData) \
    X(GetCollidedLineSegmentData) \
    X(GetCollidedTileMapData) \
    X(GetCollidedSpriteData) \
    X(SetScript) \
    X(RunScript)

namespace Marrowbeck::GameObjectScript
{

#define MARROWBECK_DECLARE_BINDING(Name) int Name(void* object, lua_State* state);
MARROWBECK_GAME_OBJECT_BINDINGS(MARROWBECK_DECLARE_BINDING)
#undef MARROWBECK_DECLARE_BINDING
// The value streams of the object's network forms (networkStream): the values given, and the
// values stored.
int SaveNetworkData(void* object, lua_State* state);
int LoadNetworkData(void* object, lua_State* state);
// The kinds' Clone: the object's Create; a clone with a script gets itself as "self" there and
// runs its chunk source's compiled chunk; the clone, which nothing owns yet, is pushed.
int Clone(void* object, lua_State* state);

} // namespace Marrowbeck::GameObjectScript

// An entry of a kind's table that is the game object's binding of that name.
#define GAME_OBJECT_METHOD(Name) {#Name, &Marrowbeck::GameObjectScript::Name}

namespace Marrowbeck
{
extern const ScriptClass GameObjectScriptClass;
}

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

// The game object's entries from Mount to LoadNetworkData in the order the camera's, the text's
// and the sound's tables share (each puts ObjectFunction and AddManagedObject around it its own
// way).
#define MARROWBECK_KIND_GAME_OBJECT_METHODS \
    GAME_OBJECT_METHOD(Mount), GAME_OBJECT_METHOD(GetMount), GAME_OBJECT_METHOD(UnMount), \
    GAME_OBJECT_METHOD(GetMountsCount), GAME_OBJECT_METHOD(IsMounted), GAME_OBJECT_METHOD(GetMountSupport), \
    GAME_OBJECT_METHOD(GetLayer), GAME_OBJECT_METHOD(SetName), GAME_OBJECT_METHOD(GetName), \
    GAME_OBJECT_METHOD(GetID), GAME_OBJECT_METHOD(SetLifeTime), GAME_OBJECT_METHOD(GetLifeTime), \
    GAME_OBJECT_METHOD(GetAge), GAME_OBJECT_METHOD(ResetAge), GAME_OBJECT_METHOD(SetVisible), \
    GAME_OBJECT_METHOD(GetVisible), GAME_OBJECT_METHOD(Destroy), GAME_OBJECT_METHOD(IsDestroyed), \
    GAME_OBJECT_METHOD(SetPosition), GAME_OBJECT_METHOD(SetPositionX), GAME_OBJECT_METHOD(SetPositionY), \
    GAME_OBJECT_METHOD(GetPosition), GAME_OBJECT_METHOD(GetPositionX), GAME_OBJECT_METHOD(GetPositionY), \
    GAME_OBJECT_METHOD(SetOldPosition), GAME_OBJECT_METHOD(SetZOrder), GAME_OBJECT_METHOD(GetZOrder), \
    GAME_OBJECT_METHOD(SetRotationAngle), GAME_OBJECT_METHOD(SetOldRotationAngle), \
    GAME_OBJECT_METHOD(GetRotationAngle), GAME_OBJECT_METHOD(SetDirection), \
    GAME_OBJECT_METHOD(SetDirectionX), GAME_OBJECT_METHOD(SetDirectionY), GAME_OBJECT_METHOD(GetDirection), \
    GAME_OBJECT_METHOD(GetDirectionX), GAME_OBJECT_METHOD(GetDirectionY), GAME_OBJECT_METHOD(SetScale), \
    GAME_OBJECT_METHOD(SetScaleX), GAME_OBJECT_METHOD(SetScaleY), GAME_OBJECT_METHOD(GetScale), \
    GAME_OBJECT_METHOD(GetScaleX), GAME_OBJECT_METHOD(GetScaleY), GAME_OBJECT_METHOD(SetCenter), \
    GAME_OBJECT_METHOD(SetCenterX), GAME_OBJECT_METHOD(SetCenterY), GAME_OBJECT_METHOD(GetCenter), \
    GAME_OBJECT_METHOD(GetCenterX), GAME_OBJECT_METHOD(GetCenterY), GAME_OBJECT_METHOD(SetModulationColor), \
    GAME_OBJECT_METHOD(SetModulationR), GAME_OBJECT_METHOD(SetModulationG), \
    GAME_OBJECT_METHOD(SetModulationB), GAME_OBJECT_METHOD(GetModulationColor), \
    GAME_OBJECT_METHOD(GetModulationR), GAME_OBJECT_METHOD(GetModulationG), \
    GAME_OBJECT_METHOD(GetModulationB), GAME_OBJECT_METHOD(SetOpacity), GAME_OBJECT_METHOD(GetOpacity), \
    GAME_OBJECT_METHOD(AddCollision), GAME_OBJECT_METHOD(RemoveCollision), \
    GAME_OBJECT_METHOD(ObjectInCollision), GAME_OBJECT_METHOD(GetCollisionId), \
    GAME_OBJECT_METHOD(GetCollisionObject), GAME_OBJECT_METHOD(GetTileMapCollisionObject), \
    GAME_OBJECT_METHOD(AddPhysicalProperties), GAME_OBJECT_METHOD(RemovePhysicalProperties), \
    GAME_OBJECT_METHOD(SetMassProperties), GAME_OBJECT_METHOD(GetMassProperties), \
    GAME_OBJECT_METHOD(GetCenterOfMass), GAME_OBJECT_METHOD(SetVelocity), GAME_OBJECT_METHOD(GetVelocity), \
    GAME_OBJECT_METHOD(SetAngularVelocity), GAME_OBJECT_METHOD(GetAngularVelocity), \
    GAME_OBJECT_METHOD(SetSpeed), GAME_OBJECT_METHOD(GetSpeed), GAME_OBJECT_METHOD(SetVelocityDirection), \
    GAME_OBJECT_METHOD(GetVelocityDirection), GAME_OBJECT_METHOD(AddForce), GAME_OBJECT_METHOD(RemoveForce), \
    GAME_OBJECT_METHOD(RemoveAllForces), GAME_OBJECT_METHOD(GetPhysicsId), \
    GAME_OBJECT_METHOD(GetNetworkKeyboard), GAME_OBJECT_METHOD(GetNetworkMouse), \
    GAME_OBJECT_METHOD(GetNetworkOwner), GAME_OBJECT_METHOD(GetNumberOfCollidedSprites), \
    GAME_OBJECT_METHOD(GetNumberOfCollidedCircles), GAME_OBJECT_METHOD(GetNumberOfCollidedLineSegments), \
    GAME_OBJECT_METHOD(GetNumberOfCollidedTileMaps), GAME_OBJECT_METHOD(GetCollidedSprite), \
    GAME_OBJECT_METHOD(GetCollidedTileMap), GAME_OBJECT_METHOD(IsCollidedWithSprite), \
    GAME_OBJECT_METHOD(IsCollidedWithSpriteLineSegment), GAME_OBJECT_METHOD(IsCollidedWithSpriteCircle), \
    GAME_OBJECT_METHOD(IsCollidedWithLineSegment), GAME_OBJECT_METHOD(IsCollidedWithCircle), \
    GAME_OBJECT_METHOD(IsCollidedWithTileMap), GAME_OBJECT_METHOD(IsMyLineSegmentCollided), \
    GAME_OBJECT_METHOD(IsMyCircleCollided), GAME_OBJECT_METHOD(GetTileMapNewEntries_UsingBoundingRectangle), \
    GAME_OBJECT_METHOD(GetTileMapStaticEntries_UsingBoundingRectangle), \
    GAME_OBJECT_METHOD(GetTileMapNewEntries_UsingHotSpot), \
    GAME_OBJECT_METHOD(GetTileMapStaticEntries_UsingHotSpot), GAME_OBJECT_METHOD(SetScript), \
    GAME_OBJECT_METHOD(RunScript), GAME_OBJECT_METHOD(SaveNetworkData), GAME_OBJECT_METHOD(LoadNetworkData)

namespace Marrowbeck
{
extern const ScriptClass GameObjectScriptClass;
}

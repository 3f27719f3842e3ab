/*
 * Binds a GameObject's methods to Lua so scripts can move it, mount objects on it, give it
 * collision and rigid-body data, query its collision results and pass values over its network
 * stream. Each binding gets the object as an untyped pointer and the lua_State, reads its
 * arguments from the stack, calls the GameObject or its collision results, and returns how many
 * values it pushed. Bindings that take arguments check the argument count first and return no
 * values when it is short. SaveNetworkData and LoadNetworkData are a pair: one writes a count and
 * tagged values to the object's network stream, the other reads them back in the same order. The
 * bindings are gathered into the "GameObject" script table through the
 * MARROWBECK_GAME_OBJECT_BINDINGS list, and the Camera table reuses some of them.
 */
#include "framework/script/Marrowbeck_GameObjectScript.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Engine.h"
#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ResultConversions.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_MassProperties.h"
#include "script/Script_LuaScript.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

namespace Marrowbeck::GameObjectScript
{

using namespace ScriptSupport;

namespace
{

// Turns the untyped object handed to every binding into the GameObject it is called on; no check
// is made here.
GameObject& Self(void* object)
{
    return *static_cast<GameObject*>(object);
}

// A one-number setter: nothing without an argument.
template <void (GameObject::*Setter)(float)> int SetNumber(void* object, lua_State* state)
{
    // With an argument present, CheckFloat reads it and the member pointer picks the setter, so
    // SetLifeTime(2.5) ends as SetLifeTimeValue(2.5f).
    if (lua_gettop(state) < 1)
        return 0;
    (Self(object).*Setter)(CheckFloat(state, 1));
    return 0;
}

// A point argument: two numbers, or exactly one table with "X" and "Y"; false otherwise.
bool ReadPointArguments(lua_State* state, Math::Vector2D& point)
{
    // Two or more arguments win over the table form: (3, 4, 9) reads 3 and 4 and ignores the rest,
    // while a single number or a single non-table returns false and leaves point untouched.
    const int count = lua_gettop(state);
    if (count >= 2)
    {
        point = Math::Vector2D(CheckFloat(state, 1), CheckFloat(state, 2));
        return true;
    }
    if (count == 1 && lua_istable(state, 1))
    {
        point = LuaReadPoint2D(state, 1);
        return true;
    }
    return false;
}

// The physics and network object arguments.
Physics2D::MassProperties* MassPropertiesArgument(lua_State* state, int index)
{
    // Shared by AddPhysicalProperties and SetMassProperties so both look the argument up under the
    // same class name.
    return LuaToObject<Physics2D::MassProperties>(state, index, "MassProperties");
}

// Copies are made and freed as exactly this class (its destructor is not virtual).
Physics2D::MassProperties* NewMassProperties()
{
    // Raw storage from ::operator new filled by placement new, so the only matching release is
    // DestroyMassProperties: explicit destructor, then ::operator delete.
    return new (::operator new(sizeof(Physics2D::MassProperties))) Physics2D::MassProperties();
}

void DestroyMassProperties(void* copy)
{
    static_cast<Physics2D::MassProperties*>(copy)->~MassProperties();
    ::operator delete(copy);
}

void* CopyMassProperties(const void* value)
{
    // Allocates through NewMassProperties and then assigns the source, so every copy can be
    // released by DestroyMassProperties.
    Physics2D::MassProperties* copy = NewMassProperties();
    *copy = *static_cast<const Physics2D::MassProperties*>(value);
    return copy;
}

// The entry indexes of a tile-map query as a table at keys 1, 2, 3 ... (also when empty).
int PushEntryTable(lua_State* state, const std::vector<std::uint8_t>& entries)
{
    // The array part is sized to the entry count up front; each byte becomes a Lua number, so
    // entries {4, 7} give {[1]=4, [2]=7}.
    lua_createtable(state, static_cast<int>(entries.size()), 0);
    int key = 1;
    for (const std::uint8_t entry : entries)
    {
        lua_pushnumber(state, entry);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

// Value-stream tags.
constexpr const char* kTagNil = "nil";
constexpr const char* kTagBool = "tbool";
// Light userdata, functions and full userdata are written as a bare tag with no payload, and the
// loader turns each of them back into nil.
constexpr const char* kTagLightUserdata = "tldata";
constexpr const char* kTagNumber = "tnum";
constexpr const char* kTagString = "string";
// A table tag is followed by the table's class name and then the numbers ValueFields lists for
// that class.
constexpr const char* kTagTable = "ttable";
constexpr const char* kTagFunction = "tfun";
constexpr const char* kTagUserdata = "tuser";

// The number fields of a value table that travel after its class name.
const char* const* ValueFields(const Core::String& className, int& count, const char*& constructor)
{
    // The name arrays are static, so the returned pointer stays valid after the call; the longest
    // list has four names, matching the four-slot buffer LoadNetworkData reads into.
    static const char* const point[] = {"X", "Y"};
    static const char* const color[] = {"R", "G", "B", "A"};
    // Point2D and Vector2D share the X and Y fields and differ only in the constructor name, which
    // the loader uses to rebuild the right kind.
    if (className == "Point2D" || className == "Vector2D")
    {
        count = 2;
        constructor = className == "Point2D" ? "CreatePoint" : "CreateVector";
        return point;
    }
    if (className == "Color")
    {
        count = 4;
        constructor = "CreateColor";
        return color;
    }
    // Any other class name, including the empty one written for a table without a string
    // className, travels with no numbers and loads as nil.
    count = 0;
    constructor = nullptr;
    return nullptr;
}

// The smallest stored value: a tag of length 0.
constexpr std::size_t kSmallestValueBytes = 4;

} // namespace

int ObjectFunction(void* object, lua_State* state)
{
    // The count LuaObjectFunction returns for this object's script is passed straight back to Lua.
    return LuaObjectFunction(state, Self(object).GetScript());
}

int AddManagedObject(void* object, lua_State* state)
{
    // The name is read before TakeObjectArgument, so the object is only taken once both arguments
    // have been read; when TakeObjectArgument gives null, nothing is added.
    if (lua_gettop(state) < 2 || !lua_isuserdata(state, 1))
        return 0;
    const Core::String name = CheckString(state, 2);
    if (Core::Object* managed = TakeObjectArgument(state, 1))
        Self(object).AddManagedObject(managed, name);
    return 0;
}

int Mount(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Self(object).MountObject(LuaToObject<GameObject>(state, 1, "GameObject"));
    return 0;
}

int GetMount(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // CheckInt64 keeps large numbers from wrapping before the range test: with 3 mounts, indexes 0
    // to 2 are looked up, while 3, -1 or 2^40 give nil.
    const std::int64_t index = CheckInt64(state, 1);
    GameObject* mount = index >= 0 && index < Self(object).GetMountsCountValue()
                            ? Self(object).GetMountPtr(static_cast<std::uint32_t>(index))
                            : nullptr;
    if (!mount)
    {
        lua_pushnil(state);
        return 1;
    }
    Core::PushPointerToScript(state, mount, "GameObject");
    return 1;
}

int UnMount(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Self(object).UnMountObject(LuaToObject<GameObject>(state, 1, "GameObject"));
    return 0;
}

int GetMountsCount(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetMountsCountValue());
}

int IsMounted(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsMountedValue());
}

int GetMountSupport(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetMountSupportPtr());
}

int GetLayer(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetLayerPtr());
}

int SetName(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetNameValue(CheckString(state, 1));
    return 0;
}

int GetName(void* object, lua_State* state)
{
    PushString(state, Self(object).GetNameValue());
    return 1;
}

int GetID(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetIDValue());
}

int SetLifeTime(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetLifeTimeValue>(object, state);
}

int GetLifeTime(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetLifeTimeValue());
}

int GetAge(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetAgeValue());
}

int ResetAge(void* object, lua_State*)
{
    Self(object).ResetAgeValue();
    return 0;
}

int SetVisible(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetVisibleValue(ToBool(state, 1));
    return 0;
}

int GetVisible(void* object, lua_State* state)
{
    return PushBool(state, Self(object).GetVisibleValue());
}

int Destroy(void* object, lua_State*)
{
    Self(object).RequestDestroy();
    return 0;
}

int IsDestroyed(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsDestroyedValue());
}

int SetPosition(void* object, lua_State* state)
{
    Math::Vector2D point;
    // Accepts SetPosition(x, y) or SetPosition({X=x, Y=y}); with neither form the position is left
    // as it was.
    if (ReadPointArguments(state, point))
        Self(object).SetPositionPoint(point);
    return 0;
}

int SetPositionX(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetPositionXValue>(object, state);
}

int SetPositionY(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetPositionYValue>(object, state);
}

int GetPosition(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object).GetPositionValue());
    return 1;
}

int GetPositionX(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetPositionXValue());
}

int GetPositionY(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetPositionYValue());
}

int SetOldPosition(void* object, lua_State* state)
{
    Math::Vector2D point;
    // Same argument forms as SetPosition, applied to the old position.
    if (ReadPointArguments(state, point))
        Self(object).SetOldPositionPoint(point);
    return 0;
}

int SetZOrder(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetZOrderValue>(object, state);
}

int GetZOrder(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetZOrderValue());
}

int SetRotationAngle(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetRotationAngleValue>(object, state);
}

int SetOldRotationAngle(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetOldRotationAngleValue>(object, state);
}

int GetRotationAngle(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetRotationAngleValue());
}

int SetDirection(void* object, lua_State* state)
{
    // Unlike SetPosition, only the table form is accepted, so SetDirection(1, 0) changes nothing.
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    Self(object).SetDirectionVector(LuaReadVector2D(state, 1));
    return 0;
}

int SetDirectionX(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetDirectionXValue>(object, state);
}

int SetDirectionY(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetDirectionYValue>(object, state);
}

int GetDirection(void* object, lua_State* state)
{
    LuaPushVector2D(state, Self(object).GetDirectionValue());
    return 1;
}

int GetDirectionX(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetDirectionXValue());
}

int GetDirectionY(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetDirectionYValue());
}

int SetScale(void* object, lua_State* state)
{
    // Both factors are needed together: SetScale(2) does nothing, while SetScaleX(2) sets one
    // axis.
    if (lua_gettop(state) < 2)
        return 0;
    Self(object).SetScaleXY(CheckFloat(state, 1), CheckFloat(state, 2));
    return 0;
}

int SetScaleX(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetScaleXValue>(object, state);
}

int SetScaleY(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetScaleYValue>(object, state);
}

int GetScale(void* object, lua_State* state)
{
    // The two axis scales are read separately and packed into a new Vector2D table for the script.
    LuaPushVector2D(state, Self(object).GetScaleXValue(), Self(object).GetScaleYValue());
    return 1;
}

int GetScaleX(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetScaleXValue());
}

int GetScaleY(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetScaleYValue());
}

int SetCenter(void* object, lua_State* state)
{
    // Table form only, read as a point, so SetCenter(10, 20) leaves the center as it was.
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    Self(object).SetCenterPoint(LuaReadPoint2D(state, 1));
    return 0;
}

int SetCenterX(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetCenterXValue>(object, state);
}

int SetCenterY(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetCenterYValue>(object, state);
}

int GetCenter(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object).GetCenterValue());
    return 1;
}

int GetCenterX(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCenterXValue());
}

int GetCenterY(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCenterYValue());
}

int SetModulationColor(void* object, lua_State* state)
{
    // A whole color comes in as one table; the single-channel setters below cover R, G and B, and
    // opacity has its own pair.
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    Self(object).SetModulationColorValue(LuaReadColor(state, 1));
    return 0;
}

int SetModulationR(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetModulationRValue>(object, state);
}

int SetModulationG(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetModulationGValue>(object, state);
}

int SetModulationB(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetModulationBValue>(object, state);
}

int GetModulationColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetModulationColorValue());
    return 1;
}

int GetModulationR(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetModulationRValue());
}

int GetModulationG(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetModulationGValue());
}

int GetModulationB(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetModulationBValue());
}

int SetOpacity(void* object, lua_State* state)
{
    return SetNumber<&GameObject::SetOpacityValue>(object, state);
}

int GetOpacity(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetOpacityValue());
}

int AddCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2 || !lua_isuserdata(state, 1))
        return 0;
    auto* dynamic = LuaToObject<Collision2D::DynamicObject>(state, 1, "DynamicObject");
    // The layer number is converted to a byte before use; the engine's GetLayer then decides
    // whether such a layer exists.
    const std::uint8_t layer = LuaNumberToByte(luaL_checknumber(state, 2));
    // The collision layer deletes what it stores: only a dynamic object a script made and has not
    // handed over yet, and only into a layer that exists (else nothing would own it).
    Game* game = Game::GetInstance();
    Collision2D::CollisionEngine* collision = game ? game->GetCollisionEnginePtr() : nullptr;
    // Short-circuit order matters: TakeScriptMadeValue runs last, so with no game, no engine or no
    // such layer the script keeps the dynamic object and no ownership moves.
    if (collision && collision->GetLayer(layer) && TakeScriptMadeValue(dynamic))
        Self(object).AddCollisionObject(dynamic, layer);
    return 0;
}

int RemoveCollision(void* object, lua_State*)
{
    Self(object).RemoveCollisionObject();
    return 0;
}

int ObjectInCollision(void* object, lua_State* state)
{
    return PushBool(state, Self(object).IsInCollision());
}

int GetCollisionId(void* object, lua_State* state)
{
    lua_pushinteger(state, static_cast<lua_Integer>(Self(object).GetCollisionIdValue()));
    return 1;
}

int GetCollisionObject(void* object, lua_State* state)
{
    return LuaPushAny(state, Self(object).GetCollisionObjectPtr());
}

int GetTileMapCollisionObject(void* object, lua_State* state)
{
    return LuaPushAny(state, Self(object).GetTileMapCollisionObjectPtr());
}

int AddPhysicalProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    Physics2D::MassProperties* properties = MassPropertiesArgument(state, 1);
    // The solver is read as a plain integer and passed on unchanged; the script gets
    // CreateRigidBody's success back as a boolean.
    const std::int32_t solver = CheckInt(state, 2);
    return PushBool(state, Self(object).CreateRigidBody(*properties, solver));
}

int RemovePhysicalProperties(void* object, lua_State* state)
{
    return PushBool(state, Self(object).DestroyRigidBody());
}

int SetMassProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Self(object).SetMassPropertiesValue(*MassPropertiesArgument(state, 1));
    return 0;
}

int GetMassProperties(void* object, lua_State* state)
{
    // The object fills a fresh copy, and that copy goes to the Lua value together with the
    // functions that free and duplicate it, so the script never holds the object's own properties.
    Physics2D::MassProperties* copy = NewMassProperties();
    Self(object).GetMassPropertiesValue(*copy);
    return LuaPushOwnedValue(state, copy, "MassProperties", &DestroyMassProperties, &CopyMassProperties);
}

int GetCenterOfMass(void* object, lua_State* state)
{
    Math::Vector2D center;
    // When no center of mass can be given, no value is returned and the script sees nil;
    // GetVelocity and GetVelocityDirection behave the same.
    if (!Self(object).GetCenterOfMassValue(center))
        return 0;
    LuaPushPoint2D(state, center);
    return 1;
}

int SetVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    // The boolean result of the setter goes back to the script, so false tells it the velocity was
    // not set.
    return PushBool(state, Self(object).SetVelocityVector(LuaReadVector2D(state, 1)));
}

int GetVelocity(void* object, lua_State* state)
{
    Math::Vector2D velocity;
    if (!Self(object).GetVelocityVector(velocity))
        return 0;
    LuaPushVector2D(state, velocity);
    return 1;
}

int SetAngularVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).SetAngularVelocityValue(CheckFloat(state, 1)));
}

int GetAngularVelocity(void* object, lua_State* state)
{
    float value = 0.0f;
    // Unlike GetVelocity, a failed read still answers with a number: 0 is pushed whatever the
    // getter left in value.
    if (!Self(object).GetAngularVelocityValue(value))
        value = 0.0f;
    return PushNumber(state, value);
}

int SetSpeed(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).SetSpeedValue(CheckFloat(state, 1)));
}

int GetSpeed(void* object, lua_State* state)
{
    float value = 0.0f;
    // As in GetAngularVelocity, a failed read gives 0 rather than no value.
    if (!Self(object).GetSpeedValue(value))
        value = 0.0f;
    return PushNumber(state, value);
}

int SetVelocityDirection(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_istable(state, 1))
        return 0;
    return PushBool(state, Self(object).SetVelocityDirectionVector(LuaReadVector2D(state, 1)));
}

int GetVelocityDirection(void* object, lua_State* state)
{
    Math::Vector2D direction;
    if (!Self(object).GetVelocityDirectionVector(direction))
        return 0;
    LuaPushVector2D(state, direction);
    return 1;
}

int AddForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).AddForceObject(LuaToObject<Physics2D::Force>(state, 1, "Force")));
}

int RemoveForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).RemoveForceByIndex(CheckInt(state, 1)));
}

int RemoveAllForces(void* object, lua_State*)
{
    Self(object).ClearForces();
    return 0;
}

int GetPhysicsId(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetPhysicsIdValue());
}

int GetNetworkKeyboard(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetNetworkKeyboardPtr());
}

int GetNetworkMouse(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object).GetNetworkMousePtr());
}

int GetNetworkOwner(void* object, lua_State* state)
{
    BeckPlayer* owner = Self(object).GetNetworkOwnerPtr();
    // No owner means no return value at all, rather than an explicit nil as in GetMount.
    return owner ? LuaPushObject(state, owner) : 0;
}

int ChangeNetworkOwner(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    return PushBool(state, Self(object).ChangeNetworkOwnerValue(LuaToObject<BeckPlayer>(state, 1, "BeckPlayer")));
}

int GetNumberOfCollidedSprites(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The required flag is read with ToBool and passed on; GetCollidedSprite and
    // IsCollidedWithSprite take the same flag as their last argument.
    return PushNumber(state, Self(object).GetCollisionResults().GetNumberOfCollidedSprites(ToBool(state, 1)));
}

int GetNumberOfCollidedCircles(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCollisionResults().GetNumberOfCollidedCircles());
}

int GetNumberOfCollidedLineSegments(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCollisionResults().GetNumberOfCollidedLineSegments());
}

int GetNumberOfCollidedTileMaps(void* object, lua_State* state)
{
    return PushNumber(state, Self(object).GetCollisionResults().GetNumberOfCollidedTileMaps());
}

int GetCollidedSprite(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // Index first, flag second; a null partner returns no value.
    GameObject* partner = Self(object).GetCollisionResults().GetCollidedSprite(CheckInt(state, 1), ToBool(state, 2));
    return partner ? LuaPushObject(state, partner) : 0;
}

int GetCollidedTileMap(void*, lua_State*)
{
    return 0;
}

int IsCollidedWithSprite(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const Core::String name = CheckString(state, 1);
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithSprite(name, ToBool(state, 2)));
}

namespace
{

std::uint32_t CheckUserId(lua_State* state, int index)
{
    // The script integer is converted to uint32 by the usual modulo rule, so -1 becomes 4294967295
    // and 7 stays 7.
    return static_cast<std::uint32_t>(CheckInt(state, index));
}

} // namespace

int IsCollidedWithSpriteLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithSpriteLineSegment(CheckUserId(state, 1)));
}

int IsCollidedWithSpriteCircle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithSpriteCircle(CheckUserId(state, 1)));
}

int IsCollidedWithLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithLineSegment(CheckUserId(state, 1)));
}

int IsCollidedWithCircle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithCircle(CheckUserId(state, 1)));
}

int IsCollidedWithTileMap(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushBool(state, Self(object).GetCollisionResults().IsCollidedWithTileMap(CheckString(state, 1)));
}

int IsMyLineSegmentCollided(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1)
        return 0;
    const CollisionResults results = Self(object).GetCollisionResults();
    const std::int32_t userId = CheckInt(state, 1);
    // With a second argument the two-id overload is used; the first id stays signed while the
    // second goes through CheckUserId.
    return PushBool(state, count >= 2 ? results.IsMyLineSegmentCollided(userId, CheckUserId(state, 2))
                                      : results.IsMyLineSegmentCollided(userId));
}

int IsMyCircleCollided(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1)
        return 0;
    const CollisionResults results = Self(object).GetCollisionResults();
    const std::int32_t userId = CheckInt(state, 1);
    // Same two call forms as IsMyLineSegmentCollided, applied to circles.
    return PushBool(state, count >= 2 ? results.IsMyCircleCollided(userId, CheckUserId(state, 2))
                                      : results.IsMyCircleCollided(userId));
}

int GetTileMapNewEntries_UsingBoundingRectangle(void* object, lua_State* state)
{
    // Six arguments: a first value converted to a byte, four integers, then one more integer
    // passed after the output vector; the entries found come back as a list.
    if (lua_gettop(state) < 6)
        return 0;
    std::vector<std::uint8_t> entries;
    Self(object).GetCollisionResults().GetTileMapNewEntriesUsingBoundingRectangle(
        LuaNumberToByte(luaL_checknumber(state, 1)), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4),
        CheckInt(state, 5), entries, CheckInt(state, 6));
    return PushEntryTable(state, entries);
}

int GetTileMapStaticEntries_UsingBoundingRectangle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 6)
        return 0;
    std::vector<std::uint8_t> entries;
    Self(object).GetCollisionResults().GetTileMapStaticEntriesUsingBoundingRectangle(
        LuaNumberToByte(luaL_checknumber(state, 1)), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4),
        CheckInt(state, 5), entries, CheckInt(state, 6));
    return PushEntryTable(state, entries);
}

int GetTileMapNewEntries_UsingHotSpot(void* object, lua_State* state)
{
    // The hot-spot query for new entries takes one integer more than the other three queries, so
    // it needs seven arguments.
    if (lua_gettop(state) < 7)
        return 0;
    std::vector<std::uint8_t> entries;
    Self(object).GetCollisionResults().GetTileMapNewEntriesUsingHotSpot(
        LuaNumberToByte(luaL_checknumber(state, 1)), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4),
        CheckInt(state, 5), CheckInt(state, 6), entries, CheckInt(state, 7));
    return PushEntryTable(state, entries);
}

int GetTileMapStaticEntries_UsingHotSpot(void* object, lua_State* state)
{
    if (lua_gettop(state) < 6)
        return 0;
    std::vector<std::uint8_t> entries;
    Self(object).GetCollisionResults().GetTileMapStaticEntriesUsingHotSpot(
        LuaNumberToByte(luaL_checknumber(state, 1)), CheckInt(state, 2), CheckInt(state, 3), CheckInt(state, 4),
        CheckInt(state, 5), entries, CheckInt(state, 6));
    return PushEntryTable(state, entries);
}

// A record index: numbers outside the 32-bit range name no record.
std::int32_t RecordIndex(lua_State* state)
{
    // Read as 64-bit first so large numbers compare correctly: 5 stays 5, while -3 and 3000000000
    // both become -1 and are passed on as such.
    const std::int64_t index = CheckInt64(state, 1);
    return index < 0 || index > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(index);
}

// The record as the collision world's script table; nil when there is no such record.
template <class Record> int PushRecord(lua_State* state, const Record* record, int (*push)(lua_State*, const Record*))
{
    // A negative result from the push function counts as nothing pushed and is replaced by nil, so
    // the script always gets exactly one value.
    if (push(state, record) < 0)
        lua_pushnil(state);
    return 1;
}

// The record of index argument 1 from `Get` as its script table through `Push`.
template <class Record, const Record* (CollisionResults::*Get)(std::int32_t) const,
          int (*Push)(lua_State*, const Record*)>
int CollidedData(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The member-function pointer picks which record list to read, so the three typed getters
    // below differ only in their template arguments.
    return PushRecord(state, (Self(object).GetCollisionResults().*Get)(RecordIndex(state)), Push);
}

int GetCollidedCircleData(void* object, lua_State* state)
{
    return CollidedData<Collision2D::CIR_C, &CollisionResults::GetCollidedCircleRecord, &Collision2D::PushCIR_C>(
        object, state);
}

int GetCollidedLineSegmentData(void* object, lua_State* state)
{
    return CollidedData<Collision2D::LNS_C, &CollisionResults::GetCollidedLineSegmentRecord, &Collision2D::PushLNS_C>(
        object, state);
}

int GetCollidedTileMapData(void* object, lua_State* state)
{
    return CollidedData<Collision2D::TMAP_C, &CollisionResults::GetCollidedTileMapRecord, &Collision2D::PushTMAP_C>(
        object, state);
}

// With the flag the dynamic-geometry record, else the bounding-rectangle record.
int GetCollidedSpriteData(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t index = RecordIndex(state);
    const CollisionResults results = Self(object).GetCollisionResults();
    // Index is argument 1 and the flag argument 2; both kinds of record go through the same
    // nil-on-failure path.
    if (ToBool(state, 2))
        return PushRecord(state, results.GetCollidedSpriteRecord(index), &Collision2D::PushDGEO_C);
    return PushRecord(state, results.GetCollidedBoundingRectangleRecord(index), &Collision2D::PushBRECT_C);
}

int SetScript(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object).SetScriptName(CheckString(state, 1));
    return 0;
}

int RunScript(void* object, lua_State*)
{
    Self(object).StartScript(false);
    return 0;
}

int SaveNetworkData(void* object, lua_State* state)
{
    Core::File* stream = Self(object).GetNetworkStream();
    const int count = lua_gettop(state);
    // Nothing is written without a network stream or without arguments, so this call never leaves
    // a zero count on the stream.
    if (!stream || count < 1)
        return 0;
    // The count names only the values written (a thread writes nothing).
    std::int32_t written = 0;
    // The count goes out before any value, so it needs a first pass: Save(1, aCoroutine, "a")
    // writes 2, then the number and the string.
    for (int i = 1; i <= count; ++i)
        if (lua_type(state, i) != LUA_TTHREAD)
            ++written;
    Core::WriteInt32(*stream, written);
    for (int i = 1; i <= count; ++i)
    {
        switch (lua_type(state, i))
        {
        case LUA_TNIL:
            Core::WriteString(*stream, kTagNil);
            break;
        case LUA_TBOOLEAN:
            Core::WriteString(*stream, kTagBool);
            // A boolean takes one byte after its tag: 1 for true, 0 for false.
            stream->Write8(lua_toboolean(state, i) ? 1 : 0);
            break;
        case LUA_TLIGHTUSERDATA:
            Core::WriteString(*stream, kTagLightUserdata);
            break;
        case LUA_TNUMBER:
            Core::WriteString(*stream, kTagNumber);
            // Numbers travel as doubles taken with lua_tonumber.
            Core::WriteDouble(*stream, lua_tonumber(state, i));
            break;
        case LUA_TSTRING:
        {
            std::size_t length = 0;
            // The length from lua_tolstring is kept, so strings with embedded zero bytes are
            // written whole.
            const char* text = lua_tolstring(state, i, &length);
            Core::WriteString(*stream, kTagString);
            Core::WriteString(*stream, Core::String(text, length));
            break;
        }
        case LUA_TTABLE:
        {
            Core::WriteString(*stream, kTagTable);
            // The table's class name comes from its className field; a missing or non-string field
            // writes an empty name and no numbers.
            lua_getfield(state, i, "className");
            std::size_t length = 0;
            const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &length) : "";
            const Core::String className(text, length);
            // Each getfield is popped right away so the stack is balanced again before the next
            // argument.
            lua_pop(state, 1);
            Core::WriteString(*stream, className);
            int fieldCount = 0;
            const char* constructor = nullptr;
            const char* const* fields = ValueFields(className, fieldCount, constructor);
            for (int field = 0; field < fieldCount; ++field)
            {
                lua_getfield(state, i, fields[field]);
                // Each listed field is written through lua_tonumber, so a missing field becomes 0:
                // {className="Color", R=1, G=0.5} writes 1, 0.5, 0, 0.
                Core::WriteDouble(*stream, lua_tonumber(state, -1));
                lua_pop(state, 1);
            }
            break;
        }
        case LUA_TFUNCTION:
            Core::WriteString(*stream, kTagFunction);
            break;
        case LUA_TUSERDATA:
            Core::WriteString(*stream, kTagUserdata);
            break;
        // Threads land here and write nothing, matching their exclusion from the count.
        default:
            break;
        }
    }
    return 0;
}

int LoadNetworkData(void* object, lua_State* state)
{
    Core::File* stream = Self(object).GetNetworkStream();
    if (!stream)
        return 0;
    std::int32_t count = 0;
    // The count comes first; a failed read or a count of zero or less ends the call with no
    // values.
    Core::ReadInt32(*stream, count);
    if (stream->HasFailed() || count <= 0)
        return 0;
    // Bounded by the bytes left (every value is at least its tag's length) and by the stack.
    if (!stream->CheckLength(count, kSmallestValueBytes) || !lua_checkstack(state, count + 2))
        return 0;
    const int top = lua_gettop(state);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Core::String tag;
        // Each value starts with its tag; a failed tag read stops the loop and keeps the values
        // pushed so far.
        Core::ReadString(*stream, tag);
        if (stream->HasFailed())
            break;
        if (tag == kTagString)
        {
            Core::String text;
            Core::ReadString(*stream, text);
            PushString(state, text);
        }
        else if (tag == kTagBool)
        {
            std::uint8_t value = 0;
            stream->Read8(value);
            lua_pushboolean(state, value != 0);
        }
        else if (tag == kTagNumber)
        {
            double value = 0.0;
            Core::ReadDouble(*stream, value);
            lua_pushnumber(state, value);
        }
        else if (tag == kTagTable)
        {
            Core::String className;
            Core::ReadString(*stream, className);
            int fieldCount = 0;
            const char* constructor = nullptr;
            // Only the field count and constructor are needed here; the field names matter only
            // when saving.
            ValueFields(className, fieldCount, constructor);
            double values[4] = {};
            // values has four slots, the most any class in ValueFields lists, so fieldCount never
            // runs past it.
            for (int field = 0; field < fieldCount; ++field)
                Core::ReadDouble(*stream, values[field]);
            if (stream->HasFailed())
                break;
            // Two numbers rebuild a point or a vector, chosen by the constructor name; an unknown
            // class has read no numbers and pushes nil.
            if (fieldCount == 2)
                constructor == std::string_view("CreatePoint")
                    ? LuaPushPoint2D(state, static_cast<float>(values[0]), static_cast<float>(values[1]))
                    : LuaPushVector2D(state, static_cast<float>(values[0]), static_cast<float>(values[1]));
            else if (fieldCount == 4)
                LuaPushColor(state, static_cast<float>(values[0]), static_cast<float>(values[1]),
                             static_cast<float>(values[2]), static_cast<float>(values[3]));
            else
                lua_pushnil(state);
        }
        else
        {
            // "nil" and the tags that carry no value.
            lua_pushnil(state);
        }
        // A read that failed inside this value, such as a cut-off string, drops what this
        // iteration pushed and leaves exactly the i complete values before it.
        if (stream->HasFailed())
        {
            lua_settop(state, top + i);
            break;
        }
    }
    // The result count is measured from the stack, so it equals the values fully read: 2 when the
    // third of three fails.
    return lua_gettop(state) - top;
}

int Clone(void* object, lua_State* state)
{
    // Create makes the copy; a null result returns nothing to the script.
    GameObject* clone = Self(object).Create();
    if (!clone)
        return 0;
    if (LuaScript* script = clone->GetScript())
    {
        // The clone's script gets its own "self" before the chunk is reloaded, so the reloaded
        // chunk finds self already set to the clone.
        script->SetGlobalObject("self", clone);
        if (LuaScript* source = clone->GetChunkSource())
            script->ReloadChunk(source);
    }
    // Pushed as script-made, the same way the Camera constructor pushes a new camera.
    return PushScriptMade(state, clone);
}

} // namespace Marrowbeck::GameObjectScript

namespace Marrowbeck
{

namespace
{

// Each name in the binding list expands to one GAME_OBJECT_METHOD entry plus a comma, so the list
// runs straight into SCRIPT_METHODS_END; the macro is undefined right after use.
#define GAME_OBJECT_ENTRY(Name) GAME_OBJECT_METHOD(Name),
const ScriptMethod GameObjectMethods[] = {MARROWBECK_GAME_OBJECT_BINDINGS(GAME_OBJECT_ENTRY) SCRIPT_METHODS_END};
#undef GAME_OBJECT_ENTRY

} // namespace

// Both middle fields are left null, where Camera puts its AnswersTo list in the fourth; scripts
// construct GameObjects through ScriptConstruct<GameObject>.
const ScriptClass GameObjectScriptClass{"GameObject", GameObjectMethods, nullptr, nullptr,
                                        &ScriptConstruct<GameObject>};

} // namespace Marrowbeck

/*
 * Base class of every level object. It holds a pose (position, center, rotation in degrees, scale,
 * zOrder) and keeps that pose in step with the object's collision-engine entry, its physics rigid
 * body, its scene transform group and the objects mounted on it. The engines are reached through
 * the Game singleton and skipped when there is no Game. An optional Lua script receives hooks from
 * the per-frame update, from destruction and from the save and network forms, and it owns named
 * managed objects. Save and Load, NetworkSave and NetworkLoad, and NetworkSyncSend and
 * NetworkSyncReceive are paired byte layouts, so each side of a pair must change together. Release
 * ends the object's links to its layer, its mounts, its engines and its script; both
 * RequestDestroy (through the layer) and the destructor lead to it.
 */
#include "framework/Marrowbeck_GameObject.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Layer.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_ManagedObjects.h"
#include "math/Math_Matrix4x4.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "physics/Physics_PhysicsEngine.h"
#include "script/Script_Bindings.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"

#include <algorithm>
#include <cmath>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(GameObject, "Marrowbeck::GameObject")

std::uint32_t GameObject::s_nextId = 0;

namespace
{
// Pi / 180. GetDirectionValue uses it to turn the stored angle in degrees into the radians that
// cos and sin take.
constexpr float kDegreesToRadians = 0.017453292f;
// 180 / pi. SetDirectionXY uses it to turn atan2's radians into degrees, so atan2(1, 0) gives 90.
constexpr float kRadiansToDegrees = 57.29578f;
// Vectors shorter than this are left as they are instead of being normalized, so a velocity of
// almost nothing is never divided by almost nothing.
constexpr float kZeroLength = 0.0005f;

// The engines of the Game; without a Game (tools, tests of single objects) they are skipped.
Collision2D::CollisionEngine* CollisionEngine()
{
    // Null when no Game exists. Every caller in this file tests the result before using it.
    Game* game = Game::GetInstance();
    return game ? game->GetCollisionEnginePtr() : nullptr;
}

Physics2D::PhysicsEngine* PhysicsEngine()
{
    Game* game = Game::GetInstance();
    return game ? game->GetPhysicsEnginePtr() : nullptr;
}

INetworkLayer* NetworkLayer()
{
    Game* game = Game::GetInstance();
    return game ? game->GetNetworkEnginePtr() : nullptr;
}

// Physics ids are stored unsigned on the object, but the engine takes and returns signed ids.
// Results of 0 or below are turned into "no body" (0) where a body is created or cloned.
std::int32_t BodyId(std::uint32_t physicsId)
{
    return static_cast<std::int32_t>(physicsId);
}

// Writes x, then y. ReadVector reads in the same order.
void WriteVector(Core::File& file, const Math::Vector2D& v)
{
    Core::WriteFloat(file, v.x);
    Core::WriteFloat(file, v.y);
}

void ReadVector(Core::File& file, Math::Vector2D& v)
{
    Core::ReadFloat(file, v.x);
    Core::ReadFloat(file, v.y);
}

// Writes the channels in r, g, b, a order, and ReadColor reads them back in that order.
void WriteColor(Core::File& file, const Color& c)
{
    Core::WriteFloat(file, c.r);
    Core::WriteFloat(file, c.g);
    Core::WriteFloat(file, c.b);
    Core::WriteFloat(file, c.a);
}

void ReadColor(Core::File& file, Color& c)
{
    Core::ReadFloat(file, c.r);
    Core::ReadFloat(file, c.g);
    Core::ReadFloat(file, c.b);
    Core::ReadFloat(file, c.a);
}

} // namespace

// Construction.

GameObject::GameObject() : sceneGroup(new Engine::TransformationGroup()), id(s_nextId++)
{
}

// Sets the scripted flag for objects made from a script. That flag gates every script hook call
// below and the managed-object block in Save and Load.
GameObject::GameObject(lua_State*) : GameObject()
{
    scripted = true;
}

// The copy gets its own scene group and a fresh id. Its collision object and body are clones that
// point back to the copy, and its lifecycle flags are reset.
GameObject::GameObject(const GameObject& other)
    : Core::Object(other), INetworkObject(other), sceneGroup(new Engine::TransformationGroup())
{
    // The source's visibility is read from its own scene group, because the new group is not
    // shared with it.
    sceneGroup->SetVisible(other.GetVisibleValue(), true);
    // A new id comes from the shared counter, so no two live objects have the same id unless Load
    // reads one back.
    id = s_nextId++;
    name = other.name;
    position = other.position;
    center = other.center;
    rotationAngle = other.rotationAngle;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    lifeTime = other.lifeTime;
    age = other.age;
    zOrder = other.zOrder;
    modulationColor = other.modulationColor;
    opacity = other.opacity;
    // The cloned collision object is placed at this copy's position, which must already have been
    // copied (line above) before this call, and the copy becomes its owner.
    collisionId = CloneCollisionObject(other.collisionId, this);
    if (Physics2D::PhysicsEngine* physics = PhysicsEngine(); physics && other.physicsId != 0)
    {
        // The copy is passed as user data, so OnRigidBodyUpdate and OnRigidBodyPostCollision move
        // the copy and not the source. A clone result of 0 or below leaves the copy without a
        // body.
        const std::int32_t cloned = physics->CloneRigidBodyById(BodyId(other.physicsId), static_cast<void*>(this));
        physicsId = cloned > 0 ? static_cast<std::uint32_t>(cloned) : 0;
    }
    // A clone starts alive whatever its source's state: a copied destroyed flag would make it
    // impossible to destroy, and its own collision object and body would never be freed.
    destroyed = false;
    destroyRequested = false;
    released = false;
    transformChanged = other.transformChanged;
    scripted = other.scripted;
    scriptName = other.scriptName;
    scriptStarted = other.scriptStarted;
    // The source's script is kept as the chunk that the kind's Clone loads into this copy's own
    // script.
    chunkSource = other.script;
    networkTemplateName = other.networkTemplateName;
    // A script of its own, still empty (the kinds' Clone loads the source's chunk into it), with
    // copies of the source's managed objects as its globals of the same names.
    if (other.scripted && other.script)
    {
        script = ScriptEngine::CreateScript();
        // When no script host is available, scriptCopied stays false and no managed objects are
        // copied.
        scriptCopied = script != nullptr;
        if (script)
            for (std::size_t i = 0; i < other.managedObjects.size(); ++i)
            {
                // Each managed object is copied through its own Create. A null entry, or a copy
                // that fails, is skipped together with its name, so the two lists stay paired
                // index by index.
                Core::Object* copy = other.managedObjects[i] ? other.managedObjects[i]->Create() : nullptr;
                if (!copy)
                    continue;
                managedObjects.push_back(copy);
                managedObjectNames.push_back(other.managedObjectNames[i]);
                script->SetGlobalObject(other.managedObjectNames[i].c_str(), copy);
            }
    }
}

// Calls the base Release by its qualified name. For an object that is already released it returns
// at once.
GameObject::~GameObject()
{
    GameObject::Release();
    // Also an object read as released, whose release did nothing.
    SetLayerPtr(nullptr);
}

// Keeps the layer's pointer registry in step: the old layer forgets this object before the new
// layer remembers it. Setting the same layer again does nothing, so the object is never registered
// twice.
void GameObject::SetLayerPtr(Layer* value)
{
    if (value == layer)
        return;
    if (layer)
        layer->ForgetPointer(this);
    layer = value;
    if (layer)
        layer->RememberPointer(this);
}

void GameObject::PushToScript(lua_State* state)
{
    // Pushes the object to Lua under the type name "GameObject".
    PushPointerToScript(state, this, "GameObject");
}

GameObject* GameObject::Create()
{
    // A polymorphic copy built by the copy constructor above, with a new id, a cloned collision
    // object and a cloned body.
    return CORE_NEW GameObject(*this);
}

// Saved form.

void GameObject::Save(Core::File& file)
{
    // Field order is the contract with Load: position, center, angle, mounts, support, layer,
    // name, scales, opacity, colour, visibility, lifetime, age, zOrder, ids, flags, script fields,
    // then managed objects.
    WriteVector(file, position);
    WriteVector(file, center);
    Core::WriteFloat(file, rotationAngle);
    // The mounts are written as a count followed by one object reference per mount.
    Core::WriteUInt32(file, static_cast<std::uint32_t>(mounts.size()));
    for (GameObject* mount : mounts)
        Core::WriteObjectReference(file, mount);
    Core::WriteObjectReference(file, mountSupport);
    Core::WriteObjectReference(file, layer);
    file << name;
    Core::WriteFloat(file, scaleX);
    Core::WriteFloat(file, scaleY);
    Core::WriteFloat(file, opacity);
    WriteColor(file, modulationColor);
    Core::WriteBool(file, GetVisibleValue());
    Core::WriteFloat(file, lifeTime);
    Core::WriteFloat(file, age);
    Core::WriteFloat(file, zOrder);
    Core::WriteUInt32(file, id);
    Core::WriteUInt32(file, collisionId);
    Core::WriteUInt32(file, physicsId);
    // The five flags are written in a fixed order. Load's pointer list names the same five in the
    // same order.
    for (bool flag : {destroyed, destroyRequested, transformChanged, released, scripted})
        Core::WriteBool(file, flag);
    file << scriptName;
    Core::WriteBool(file, scriptCopied);
    Core::WriteBool(file, scriptStarted);
    // Only scripted objects write the managed-object block, and Load reads it only under the same
    // test.
    if (!scripted)
        return;
    // The flag passed here is true only for a script that has started and is not suspended.
    SaveManagedObjects(file, script && scriptStarted && !script->IsSuspended(), script, managedObjects);
}

void GameObject::Load(Core::File& file)
{
    ReadVector(file, position);
    ReadVector(file, center);
    Core::ReadFloat(file, rotationAngle);
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    // The file checks the count against the bytes left, at one byte per entry, before any mount is
    // changed. A failed or oversized count ends the load here.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    // The current mount list is emptied and each mount's support link cleared before the file's
    // list is applied.
    for (GameObject* mount : mounts)
        mount->mountSupport = nullptr;
    mounts.clear();
    // Mounted as MountObject does: a file that mounts an object on itself, through others or
    // not, or lists it twice, is not followed, and each object keeps one support.
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
        MountObject(file.ReadObjectAs<GameObject>());
    // The support is the object whose list holds this one (it mounted it when it was read);
    // the stored pointer is read past.
    file.ReadObjectAs<GameObject>();
    // Registers this object with the layer read from the file and removes it from the previous
    // layer.
    SetLayerPtr(file.ReadObjectAs<Layer>());
    file >> name;
    Core::ReadFloat(file, scaleX);
    Core::ReadFloat(file, scaleY);
    Core::ReadFloat(file, opacity);
    ReadColor(file, modulationColor);
    // Visibility lives in the scene group, so it is read into a local and applied through
    // SetVisibleValue once the flags are in.
    bool visible = GetVisibleValue();
    Core::ReadBool(file, visible);
    Core::ReadFloat(file, lifeTime);
    Core::ReadFloat(file, age);
    Core::ReadFloat(file, zOrder);
    // The saved id replaces the one the constructor took from the counter.
    Core::ReadUInt32(file, id);
    Core::ReadUInt32(file, collisionId);
    Core::ReadUInt32(file, physicsId);
    for (bool* flag : {&destroyed, &destroyRequested, &transformChanged, &released, &scripted})
        Core::ReadBool(file, *flag);
    file >> scriptName;
    Core::ReadBool(file, scriptCopied);
    Core::ReadBool(file, scriptStarted);
    // A loaded object has no chunk to copy. StartScript finds a loaded chunk or reads the script
    // file again.
    chunkSource = nullptr;
    SetVisibleValue(visible);
    // A released object is in no mount relation (its release ended them, and its destructor
    // will not run another): a file that says otherwise is not followed.
    if (released)
    {
        // Drops every mount relation that the file gave a released object, on both sides.
        for (GameObject* mount : mounts)
            mount->mountSupport = nullptr;
        mounts.clear();
        if (mountSupport)
            mountSupport->UnMountObject(this);
    }
    // No managed-object block follows for an object that is not scripted, and nothing more is read
    // after a failure.
    if (!scripted || file.HasFailed())
        return;
    // The script's "Constructor" makes its managed objects again; their blocks are read only
    // when it made as many as were saved.
    if (!released && !scriptName.empty() && scriptStarted)
        StartScript(false);
    // Runs after StartScript, so the Constructor's managed objects exist when their saved blocks
    // are read.
    LoadManagedObjects(file, script, managedObjects);
}

// Network forms.

void GameObject::NetworkSave(Core::File& file)
{
    // NetworkLoad reads this layout in the same order. Unlike Save, it carries no mounts, layer,
    // ids or lifecycle flags.
    Core::WriteString(file, name);
    WriteVector(file, position);
    WriteVector(file, center);
    Core::WriteFloat(file, rotationAngle);
    Core::WriteFloat(file, scaleX);
    Core::WriteFloat(file, scaleY);
    Core::WriteBool(file, GetVisibleValue());
    Core::WriteFloat(file, lifeTime);
    Core::WriteFloat(file, age);
    Core::WriteFloat(file, zOrder);
    WriteColor(file, modulationColor);
    // Two zero words that NetworkLoad reads and drops.
    Core::WriteUInt32(file, 0);
    Core::WriteUInt32(file, 0);
    if (networkId)
    {
        // Presence byte 1, then owner id and object id. ReadNetworkIdentity reads this block, and
        // a byte 0 alone means no identity.
        file.Write8(1);
        Core::WriteUInt32(file, networkId->GetOwnerID());
        Core::WriteUInt32(file, networkId->GetID());
    }
    else
    {
        file.Write8(0);
    }
    Core::WriteBool(file, scripted);
    Core::WriteString(file, scriptName);
    Core::WriteBool(file, scriptCopied);
    Core::WriteBool(file, scriptStarted);
    // The script's NetworkSave hook runs after the fixed fields, and only for a started script.
    if (scripted && script && scriptStarted)
        script->CallHook("NetworkSave");
}

void GameObject::NetworkLoad(Core::File& file)
{
    Core::ReadString(file, name);
    ReadVector(file, position);
    // The received pose is also the target that Update eases toward. networkSnap makes the first
    // sync jump to its values instead of easing.
    networkTargetPosition = position;
    ReadVector(file, center);
    Core::ReadFloat(file, rotationAngle);
    networkTargetRotation = rotationAngle;
    networkSnap = true;
    Core::ReadFloat(file, scaleX);
    Core::ReadFloat(file, scaleY);
    bool visible = GetVisibleValue();
    Core::ReadBool(file, visible);
    SetVisibleValue(visible);
    Core::ReadFloat(file, lifeTime);
    Core::ReadFloat(file, age);
    Core::ReadFloat(file, zOrder);
    ReadColor(file, modulationColor);
    std::uint32_t reserved = 0;
    Core::ReadUInt32(file, reserved);
    Core::ReadUInt32(file, reserved);
    // A received object drops any local rigid body; its pose comes from the sender.
    DestroyRigidBody();
    ReadNetworkIdentity(file);
    // No name from a peer picks a script: the object runs its local template's script, or none.
    bool remoteScripted = false;
    Core::String remoteName;
    bool remoteCopied = false;
    bool remoteStarted = false;
    Core::ReadBool(file, remoteScripted);
    Core::ReadString(file, remoteName);
    Core::ReadBool(file, remoteCopied);
    Core::ReadBool(file, remoteStarted);
    chunkSource = nullptr;
    // The local script starts only when both sides report a scripted, started object, the read did
    // not fail and the object is not released.
    if (file.HasFailed() || !scripted || !remoteScripted || !remoteStarted || released)
        return;
    if (!scriptName.empty())
        StartScript(false);
    if (script)
        script->CallHook("NetworkLoad");
}

void GameObject::ReadNetworkIdentity(Core::File& file)
{
    std::uint8_t present = 0;
    file.Read8(present);
    // A missing or zero presence byte leaves networkId as it was.
    if (file.HasFailed() || present == 0)
        return;
    std::uint32_t owner = 0;
    std::uint32_t object = 0;
    Core::ReadUInt32(file, owner);
    Core::ReadUInt32(file, object);
    if (!file.HasFailed())
        networkId = new NetObjectID(owner, object);
}

bool GameObject::IsNetworkSendable()
{
    // Every GameObject answers true here.
    return true;
}

// A per-frame form, smaller than NetworkSave: no lifetime, age, zOrder, reserved words or
// identity. The script name is sent only for a started script, which matches the test in
// NetworkSyncReceive.
void GameObject::NetworkSyncSend(Core::File& file)
{
    Core::WriteString(file, name);
    WriteVector(file, position);
    WriteVector(file, center);
    Core::WriteFloat(file, rotationAngle);
    Core::WriteFloat(file, scaleX);
    Core::WriteFloat(file, scaleY);
    Core::WriteBool(file, GetVisibleValue());
    WriteColor(file, modulationColor);
    Core::WriteBool(file, scripted);
    Core::WriteBool(file, scriptStarted);
    if (scripted && scriptStarted)
        Core::WriteString(file, scriptName);
    if (scripted && script && scriptStarted)
        script->CallHook("NetworkSyncSend");
}

void GameObject::NetworkSyncReceive(Core::File& file)
{
    Core::ReadString(file, name);
    // Position and rotation go into the targets, not the pose. Update moves the pose toward them
    // by halves.
    ReadVector(file, networkTargetPosition);
    ReadVector(file, center);
    Core::ReadFloat(file, networkTargetRotation);
    // After a failed read nothing is applied, not even the snap.
    if (file.HasFailed())
        return;
    if (networkSnap)
    {
        // Only the first sync after NetworkLoad jumps straight to the targets.
        SetPositionPoint(networkTargetPosition);
        SetRotationAngleValue(networkTargetRotation);
        networkSnap = false;
    }
    Core::ReadFloat(file, scaleX);
    Core::ReadFloat(file, scaleY);
    bool visible = GetVisibleValue();
    Core::ReadBool(file, visible);
    SetVisibleValue(visible);
    ReadColor(file, modulationColor);
    // The sender's name is read and dropped, and no script is started here.
    bool remoteScripted = false;
    bool remoteStarted = false;
    Core::ReadBool(file, remoteScripted);
    Core::ReadBool(file, remoteStarted);
    // The name is present only under the same test the sender used, so the rest of the stream
    // stays aligned.
    if (remoteScripted && remoteStarted)
    {
        Core::String remoteName;
        Core::ReadString(file, remoteName);
    }
    if (!file.HasFailed() && scripted && script)
        script->CallHook("NetworkSyncReceive");
}

// Per frame.

void GameObject::RequestDestroy()
{
    // A second request, or a request for an object that is already destroyed, does nothing.
    if (destroyed || destroyRequested)
        return;
    // Marked before the script hears it: a "Destroy" that asks again finds it asked.
    destroyRequested = true;
    // The script's Destroy hook runs before the layer is told.
    if (scripted && script)
        script->CallHook("Destroy");
    // The layer's next update applies the removal and releases the object.
    if (layer)
        layer->Remove(this);
}

// An empty default hook.
void GameObject::ReservedHookA()
{
}

void GameObject::OnStart()
{
    // Forwards the start to the script's OnStart hook, if the object is scripted and has a script.
    if (scripted && script)
        script->CallHook("OnStart");
}

void GameObject::Update(float dt)
{
    Game* game = Game::GetInstance();
    // A client's copy of a networked object: the game is a network game, the object has a network
    // id and this side is not the server.
    if (game && game->IsNetworkGameValue() && HasNetworkId() && !game->IsServerValue())
    {
        // A remote object approaches what the host sent by halves.
        const float dx = networkTargetPosition.x - position.x;
        const float dy = networkTargetPosition.y - position.y;
        // Moves the pose halfway to the target each frame. With a target of 10 from 0, the pose
        // goes 5, 7.5, 8.75 and so on, and never quite arrives.
        if (std::sqrt(dx * dx + dy * dy) > 0.0f)
        {
            position.x += dx * 0.5f;
            position.y += dy * 0.5f;
        }
        if (networkTargetRotation != rotationAngle)
            rotationAngle += (networkTargetRotation - rotationAngle) * 0.5f;
        // The setters push the eased pose to the collision engine, the physics engine and the
        // scene group.
        SetRotationAngleValue(rotationAngle);
        SetPositionPoint(position);
        // Such a copy skips lifetime and the script's Update, but still runs its kind's update.
        UpdateKind(dt);
        return;
    }
    // A lifetime of 0 or less means the object never expires. With lifeTime 2 and dt 0.5, age
    // reaches 2.0 on the fourth frame (not yet over) and 2.5 on the fifth, where the destruction
    // is requested.
    if (lifeTime > 0.0f)
    {
        age += dt;
        if (lifeTime < age)
        {
            // The expiring frame runs neither the script's Update nor the kind's update.
            RequestDestroy();
            return;
        }
    }
    UpdateScript(dt);
    UpdateKind(dt);
}

void GameObject::UpdateScript(float dt)
{
    // Calls the script's Update hook with the frame time.
    if (scripted && script)
        script->CallHook("Update", dt);
}

void GameObject::CreateComponentManager()
{
    // Replaces the pointer with a new manager each call.
    componentManager = new BeckComponentManager();
}

void GameObject::Release()
{
    // The released flag makes a second call, such as the one from the destructor, a no-op.
    if (released)
        return;
    // The object leaves its layer first, so the layer no longer holds a pointer to it.
    SetLayerPtr(nullptr);
    destroyed = true;
    // Mounted objects stay where they are without a support; the list goes, so a support
    // moved later never walks objects that may be gone.
    for (GameObject* mount : mounts)
        mount->mountSupport = nullptr;
    mounts.clear();
    if (mountSupport)
        mountSupport->UnMountObject(this);
    // The collision object and the body are removed from their engines, and both ids become 0.
    RemoveCollisionObject();
    DestroyRigidBody();
    // The host deletes a script that is running once the engine's call into it returns.
    ScriptEngine::DestroyScript(script);
    script = nullptr;
    chunkSource = nullptr;
    // The object owns its managed objects and deletes them here; the name list is emptied with
    // them.
    for (Core::Object* object : managedObjects)
        delete object;
    managedObjects.clear();
    managedObjectNames.clear();
    released = true;
}

// An empty default stage for kinds to override.
void GameObject::UpdateStage2(float)
{
}

// An empty default stage for kinds to override.
void GameObject::UpdateStage3(float)
{
}

// An empty default hook.
void GameObject::ReservedHookB(float)
{
}

// The kind's own per-frame work. The base class does nothing here.
void GameObject::UpdateKind(float)
{
}

// An empty default hook.
void GameObject::ReservedHookC()
{
}

// Name and pose.

void GameObject::SetNameValue(const Core::String& value)
{
    // Setting the same name does nothing. Otherwise the layer gets the old and the new name before
    // the field changes, so it can re-file the object under the new name.
    if (value == name)
        return;
    if (layer)
        layer->RenameGameObject(this, name, value);
    name = value;
}

void GameObject::GetPositionXY(float& x, float& y) const
{
    x = position.x;
    y = position.y;
}

void GameObject::GetCenterXY(float& x, float& y) const
{
    x = center.x;
    y = center.y;
}

void GameObject::GetScaleXY(float& x, float& y) const
{
    x = scaleX;
    y = scaleY;
}

void GameObject::SetPositionPoint(const Math::Vector2D& point)
{
    // The move's delta is taken before the position is assigned. Every mount shifts by the same
    // delta: moving from (1,1) to (4,5) shifts each mount by (3,4).
    const Math::Vector2D delta(point.x - position.x, point.y - position.y);
    position = point;
    if (Collision2D::CollisionEngine* collision = CollisionEngine())
        collision->SetObjectPosition(collisionId, position);
    if (Physics2D::PhysicsEngine* physics = PhysicsEngine())
        physics->SetRigidBodyPosition(BodyId(physicsId), position);
    for (GameObject* mount : mounts)
        mount->MoveWithSupport(delta, position, 0.0f);
    UpdateTransform();
}

// The same as SetPositionPoint, except that the collision engine gets the position as its old
// position; OnRigidBodyPostCollision uses this form.
void GameObject::SetOldPositionPoint(const Math::Vector2D& point)
{
    const Math::Vector2D delta(point.x - position.x, point.y - position.y);
    position = point;
    if (Collision2D::CollisionEngine* collision = CollisionEngine())
        collision->SetObjectOldPosition(collisionId, position);
    if (Physics2D::PhysicsEngine* physics = PhysicsEngine())
        physics->SetRigidBodyPosition(BodyId(physicsId), position);
    for (GameObject* mount : mounts)
        mount->MoveWithSupport(delta, position, 0.0f);
    UpdateTransform();
}

void GameObject::SetRotationAngleValue(float degrees)
{
    // Mounts are turned by the change in angle about this object's position. Going from 30 to 90
    // turns every mount 60 degrees about it.
    const float delta = degrees - rotationAngle;
    rotationAngle = degrees;
    if (Collision2D::CollisionEngine* collision = CollisionEngine())
        collision->SetObjectOrientation(collisionId, rotationAngle);
    if (Physics2D::PhysicsEngine* physics = PhysicsEngine())
        physics->SetRigidBodyOrientationValue(BodyId(physicsId), rotationAngle);
    for (GameObject* mount : mounts)
        mount->MoveWithSupport(Math::Vector2D(0.0f, 0.0f), position, delta);
    UpdateTransform();
}

void GameObject::SetOldRotationAngleValue(float degrees)
{
    // The same as SetRotationAngleValue, except that the collision engine gets the angle as its
    // old orientation.
    const float delta = degrees - rotationAngle;
    rotationAngle = degrees;
    if (Collision2D::CollisionEngine* collision = CollisionEngine())
        collision->SetObjectOldOrientation(collisionId, rotationAngle);
    if (Physics2D::PhysicsEngine* physics = PhysicsEngine())
        physics->SetRigidBodyOrientationValue(BodyId(physicsId), rotationAngle);
    for (GameObject* mount : mounts)
        mount->MoveWithSupport(Math::Vector2D(0.0f, 0.0f), position, delta);
    UpdateTransform();
}

void GameObject::SetCenterPoint(const Math::Vector2D& point)
{
    // The center also becomes the body's centre of mass. Mounts are not moved by it.
    center = point;
    if (Collision2D::CollisionEngine* collision = CollisionEngine())
        collision->SetObjectCenter(collisionId, center);
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    if (physics && physicsId != 0)
    {
        // The body's mass properties are read back so that only the centre of mass changes when
        // they are set again.
        Physics2D::MassProperties properties(0.0f, 0.0f, Math::Vector2D(0.0f, 0.0f));
        physics->GetMassPropertiesValue(BodyId(physicsId), properties);
        properties.SetCenterOfMassValue(center);
        physics->SetMassPropertiesValue(BodyId(physicsId), properties);
    }
    UpdateTransform();
}

void GameObject::MoveWithSupport(const Math::Vector2D& delta, const Math::Vector2D& pivot, float angle)
{
    // Rotation about the pivot comes first, then the translation by delta. The support's own
    // position is the pivot.
    Collision2D::CollisionEngine* collision = CollisionEngine();
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    if (angle != 0.0f)
    {
        Math::Matrix4x4 toPivot, rotation, fromPivot, turn;
        // The turn matrix is translate to pivot, times rotate, times translate back. A half turn
        // about pivot (2,0) carries (3,0) to (1,0).
        toPivot.MakeTranslation(pivot.x, pivot.y, 0.0f);
        rotation.MakeRotationZ(angle);
        fromPivot.MakeTranslation(-pivot.x, -pivot.y, 0.0f);
        toPivot.Multiply(rotation, turn);
        turn.Multiply(fromPivot, turn);
        const Math::Vector3D turned = Math::TransformPoint(turn, Math::Vector3D(position.x, position.y, 0.0f));
        position = Math::Vector2D(turned.x, turned.y);
        // The mount's own angle grows by the same amount, so it keeps its facing relative to the
        // support.
        rotationAngle += angle;
        if (collision)
            collision->SetObjectOrientation(collisionId, rotationAngle);
        if (physics)
            physics->SetRigidBodyOrientationValue(BodyId(physicsId), rotationAngle);
    }
    // The translation is added after the turn, in world units.
    position.x += delta.x;
    position.y += delta.y;
    if (collision)
        collision->SetObjectPosition(collisionId, position);
    if (physics)
        physics->SetRigidBodyPosition(BodyId(physicsId), position);
    // Mounts of mounts receive the same delta, pivot and angle, so a whole chain turns about the
    // first support's position.
    for (GameObject* mount : mounts)
        mount->MoveWithSupport(delta, pivot, angle);
    UpdateTransform();
}

Math::Vector2D GameObject::GetDirectionValue() const
{
    // A unit vector for the angle: 0 degrees gives (1,0) and 90 degrees gives about (0,1).
    const float radians = rotationAngle * kDegreesToRadians;
    return Math::Vector2D(std::cos(radians), std::sin(radians));
}

void GameObject::GetDirectionXY(float& x, float& y) const
{
    const Math::Vector2D direction = GetDirectionValue();
    x = direction.x;
    y = direction.y;
}

void GameObject::SetDirectionXY(float x, float y)
{
    // Only the direction counts, not the length: (0,3) gives 90 degrees, and (0,0) gives atan2's
    // 0.
    SetRotationAngleValue(std::atan2(y, x) * kRadiansToDegrees);
}

void GameObject::SetScaleXY(float x, float y)
{
    // Scale reaches only the scene transform. The collision and physics engines and the mounts are
    // not told.
    scaleX = x;
    scaleY = y;
    UpdateTransform();
}

void GameObject::UpdateTransform()
{
    // While transformChanged is false, the scene group keeps its old matrix.
    if (!transformChanged)
        return;
    Math::Matrix4x4 place, toCenter, rotation, fromCenter, scale, matrix;
    // The matrix is built from factors in this order: placement at position minus center (with
    // zOrder as depth), translate to center, rotate, translate back, scale.
    place.MakeTranslation(position.x - center.x, position.y - center.y, zOrder);
    toCenter.MakeTranslation(center.x, center.y, 0.0f);
    rotation.MakeRotationZ(rotationAngle);
    fromCenter.MakeTranslation(-center.x, -center.y, 0.0f);
    scale.MakeScale(scaleX, scaleY, 1.0f);
    place.Multiply(toCenter, matrix);
    matrix.Multiply(rotation, matrix);
    matrix.Multiply(fromCenter, matrix);
    matrix.Multiply(scale, matrix);
    sceneGroup->SetTransform(matrix);
}

void GameObject::SetVisibleValue(bool visible)
{
    // The scene group holds the only copy of visibility, and GetVisibleValue reads it back.
    sceneGroup->SetVisible(visible, true);
}

bool GameObject::GetVisibleValue() const
{
    return sceneGroup->GetVisible();
}

// Mounting.

bool GameObject::CarriesObject(const GameObject* object) const
{
    // True for this object itself or anywhere in its mount tree, searched depth first.
    if (object == this)
        return true;
    for (const GameObject* mount : mounts)
    {
        if (mount->CarriesObject(object))
            return true;
    }
    return false;
}

// If A carries B, then B->MountObject(A) is refused, because A->CarriesObject(B) is true.
void GameObject::MountObject(GameObject* other)
{
    // Refused: the object itself, any mount that would make a support follow itself, and
    // released objects on either side (nothing would take them out of the list again).
    if (!other || released || other->released || other->CarriesObject(this))
        return;
    // An object follows one support: taken from the one it had (or from this one, so it is
    // not listed twice) before it is mounted here.
    if (other->mountSupport)
        other->mountSupport->UnMountObject(other);
    // Re-mounting an object that is already on this support moves it to the end of the list.
    mounts.push_back(other);
    other->mountSupport = this;
}

void GameObject::UnMountObject(GameObject* other)
{
    // Null and self are ignored. An object that is not in this list keeps its support unchanged.
    if (!other || other == this)
        return;
    const auto found = std::find(mounts.begin(), mounts.end(), other);
    if (found == mounts.end())
        return;
    other->mountSupport = nullptr;
    mounts.erase(found);
}

GameObject* GameObject::GetMountPtr(std::uint32_t index) const
{
    // Null for an index past the end.
    return index < mounts.size() ? mounts[index] : nullptr;
}

// Collision world.

Collision2D::CollisionId GameObject::AddCollisionObject(Collision2D::MainCollisionObject* object,
                                                        std::uint8_t collisionLayer)
{
    // Without an object or an engine, the result is 0 and collisionId is unchanged.
    Collision2D::CollisionEngine* collision = CollisionEngine();
    if (!object || !collision)
        return 0;
    // Making this object the owner lets the engine's results lead back to it.
    object->SetOwner(static_cast<void*>(this));
    // Registered on the given layer at the current position. The returned id is stored and also
    // returned.
    collisionId = collision->AddObject(object, collisionLayer, position);
    return collisionId;
}

Collision2D::CollisionId GameObject::CloneCollisionObject(Collision2D::CollisionId sourceId, GameObject* newOwner) const
{
    // Returns 0 without an engine. Otherwise the copy is placed at this object's position and
    // owned by newOwner.
    Collision2D::CollisionEngine* collision = CollisionEngine();
    if (!collision)
        return 0;
    return collision->CloneObject(sourceId, position, static_cast<void*>(newOwner));
}

void GameObject::RemoveCollisionObject()
{
    Collision2D::CollisionEngine* collision = CollisionEngine();
    if (!collision)
        return;
    // The id is reset to 0 after removal.
    collision->RemoveObject(collisionId);
    collisionId = 0;
}

Collision2D::DynamicObject* GameObject::GetCollisionObjectPtr() const
{
    Collision2D::CollisionEngine* collision = CollisionEngine();
    return collision ? collision->GetDynamicObject(collisionId) : nullptr;
}

Collision2D::TileMap* GameObject::GetTileMapCollisionObjectPtr() const
{
    Collision2D::CollisionEngine* collision = CollisionEngine();
    if (!collision)
        return nullptr;
    int index = 0;
    std::uint8_t layerNumber = 0;
    std::uint8_t z = 0;
    // The id is decoded into index, layer and z. Only indices strictly between the tile-map base
    // and the dynamic-object base are tile maps, and base + 3 names tile map 3 of that layer.
    Collision2D::DecodeCollisionId(collisionId, index, layerNumber, z);
    if (index <= Collision2D::kTileMapBase || index >= Collision2D::kDynamicObjectBase)
        return nullptr;
    const Collision2D::CollisionLayer* layerOfId = collision->GetLayer(layerNumber);
    return layerOfId ? layerOfId->GetTileMap(index - Collision2D::kTileMapBase) : nullptr;
}

CollisionResults GameObject::GetCollisionResults() const
{
    Collision2D::CollisionEngine* collision = CollisionEngine();
    return CollisionResults(collision ? collision->GetResultBuffers(collisionId) : nullptr);
}

bool GameObject::IsInCollision() const
{
    // True when any of the five result kinds has a non-zero count.
    const Collision2D::CollisionResultBuffers* buffers = GetCollisionResults().GetBuffers();
    return buffers && (buffers->cirCount != 0 || buffers->lnsCount != 0 || buffers->tmapCount != 0 ||
                       buffers->boundingRectangleCount != 0 || buffers->dgeoCount != 0);
}

// Physics.

bool GameObject::CreateRigidBody(const Physics2D::MassProperties& massProperties, std::int32_t solverKind)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    // One body per object: an object that already has one is refused.
    if (physicsId != 0 || !physics)
        return false;
    // The body starts at the object's pose and calls back into this object through the two static
    // callbacks.
    Core::ObjectHandle<Physics2D::RigidBody> body(new Physics2D::RigidBody(
        massProperties, solverKind, &OnRigidBodyUpdate, &OnRigidBodyPostCollision, static_cast<void*>(this)));
    body->SetPositionValue(position);
    body->SetOrientationValue(rotationAngle);
    const std::int32_t registered = physics->RegisterRigidBody(body);
    // A registration result of 0 or below leaves the object without a body and returns false.
    physicsId = registered > 0 ? static_cast<std::uint32_t>(registered) : 0;
    return physicsId != 0;
}

bool GameObject::DestroyRigidBody()
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    // False without an engine or a body. Otherwise the id is reset to 0.
    if (!physics || physicsId == 0)
        return false;
    physics->RemoveRigidBodyById(BodyId(physicsId));
    physicsId = 0;
    return true;
}

bool GameObject::SetMassPropertiesValue(const Physics2D::MassProperties& value)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->SetMassPropertiesValue(BodyId(physicsId), value);
}

bool GameObject::GetMassPropertiesValue(Physics2D::MassProperties& value) const
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->GetMassPropertiesValue(BodyId(physicsId), value);
}

bool GameObject::GetCenterOfMassValue(Math::Vector2D& value) const
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->GetRigidBodyCenterOfMassValue(BodyId(physicsId), value);
}

bool GameObject::SetVelocityVector(const Math::Vector2D& value)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->SetRigidBodyVelocityValue(BodyId(physicsId), value);
}

bool GameObject::GetVelocityVector(Math::Vector2D& value) const
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->GetRigidBodyVelocityValue(BodyId(physicsId), value);
}

bool GameObject::SetAngularVelocityValue(float value)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->SetRigidBodyAngularVelocityValue(BodyId(physicsId), value);
}

bool GameObject::GetAngularVelocityValue(float& value) const
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->GetRigidBodyAngularVelocityValue(BodyId(physicsId), value);
}

bool GameObject::SetSpeedValue(float speed)
{
    Math::Vector2D velocity;
    if (!GetVelocityVector(velocity))
        return false;
    // The velocity is normalized, then scaled: (3,4) with speed 10 becomes (6,8). A velocity no
    // longer than kZeroLength is scaled as it is, so a body at rest stays at rest.
    const float length = velocity.Length();
    if (length > kZeroLength)
        velocity = Math::Vector2D(velocity.x / length, velocity.y / length);
    return SetVelocityVector(velocity * speed);
}

bool GameObject::GetSpeedValue(float& speed) const
{
    Math::Vector2D velocity;
    if (!GetVelocityVector(velocity))
        return false;
    speed = velocity.Length();
    return true;
}

bool GameObject::SetVelocityDirectionVector(const Math::Vector2D& direction)
{
    // Keeps the current speed and changes only the direction: speed 5 with direction (0,2) gives
    // (0,5).
    float speed = 0.0f;
    if (!GetSpeedValue(speed))
        return false;
    Math::Vector2D unit = direction;
    const float length = unit.Length();
    if (length > kZeroLength)
        unit = Math::Vector2D(unit.x / length, unit.y / length);
    return SetVelocityVector(unit * speed);
}

bool GameObject::GetVelocityDirectionVector(Math::Vector2D& direction) const
{
    Math::Vector2D velocity;
    if (!GetVelocityVector(velocity))
        return false;
    // Unit length unless the velocity is no longer than kZeroLength, in which case it is returned
    // as it is.
    const float length = velocity.Length();
    if (length > kZeroLength)
        velocity = Math::Vector2D(velocity.x / length, velocity.y / length);
    direction = velocity;
    return true;
}

bool GameObject::AddForceObject(Physics2D::Force* force)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    if (!physics || !force)
        return false;
    // The slot index the engine reports is not returned to the caller.
    std::int32_t index = 0;
    return physics->AttachRigidBodyForce(BodyId(physicsId), Core::ObjectHandle<Physics2D::Force>(force), index);
}

bool GameObject::RemoveForceByIndex(std::int32_t index)
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->DetachRigidBodyForce(BodyId(physicsId), index);
}

bool GameObject::ClearForces()
{
    Physics2D::PhysicsEngine* physics = PhysicsEngine();
    return physics && physics->DetachAllRigidBodyForces(BodyId(physicsId));
}

void GameObject::OnRigidBodyUpdate(Physics2D::RigidBody* body, void* object)
{
    // The user data is the object given when the body was made. The setters carry the body's pose
    // to the collision engine, the mounts and the scene group.
    auto* gameObject = static_cast<GameObject*>(object);
    if (!body || !gameObject)
        return;
    gameObject->SetPositionPoint(body->GetPositionValue());
    gameObject->SetRotationAngleValue(body->GetOrientationValue());
}

void GameObject::OnRigidBodyPostCollision(Physics2D::RigidBody* body, void* object)
{
    auto* gameObject = static_cast<GameObject*>(object);
    if (!body || !gameObject)
        return;
    // The old-pose forms, for the pass after collision.
    gameObject->SetOldPositionPoint(body->GetPositionValue());
    gameObject->SetOldRotationAngleValue(body->GetOrientationValue());
}

void GameObject::RestoreRigidBodyCallbacks(const std::vector<Core::ObjectHandle<Physics2D::RigidBody>>& bodies)
{
    // Attaches the two static callbacks again to each non-null body in the list; null entries are
    // skipped.
    for (const auto& body : bodies)
    {
        if (!body)
            continue;
        body->SetUpdateCallback(&OnRigidBodyUpdate);
        body->SetPostCollisionUpdateCallback(&OnRigidBodyPostCollision);
    }
}

// Network.

bool GameObject::IsRemoteControlled() const
{
    // True for any object with a network id unless this side is the server. With no network layer,
    // such an object also counts as remote.
    INetworkLayer* network = NetworkLayer();
    return HasNetworkId() && !(network && network->IsServer());
}

BeckPlayer* GameObject::GetNetworkOwnerPtr() const
{
    // Null without a network id or a network layer.
    INetworkLayer* network = NetworkLayer();
    if (!networkId || !network)
        return nullptr;
    return network->QueryPlayerById(networkId->GetOwnerID());
}

bool GameObject::ChangeNetworkOwnerValue(BeckPlayer* player)
{
    // Keeps the object id and replaces the owner. A null player means the local player, and with
    // no local player the owner becomes 0.
    if (!networkId)
        return false;
    if (!player)
    {
        INetworkLayer* network = NetworkLayer();
        player = network ? network->GetLocalPlayerPtr() : nullptr;
    }
    const std::uint32_t owner = player ? player->GetIDValue() : 0;
    networkId = new NetObjectID(owner, networkId->GetID());
    return true;
}

Input::Keyboard* GameObject::GetNetworkKeyboardPtr() const
{
    Game* game = Game::GetInstance();
    INetworkLayer* network = NetworkLayer();
    // On the server, an object owned by a known player reads that player's keyboard. Every other
    // case gets the local keyboard, or null without a Game.
    if (network && network->IsServer() && networkId && networkId->GetOwnerID() != 0)
    {
        if (BeckPlayer* owner = network->QueryPlayerById(networkId->GetOwnerID()))
            return owner->GetKeyboard();
    }
    return game ? game->GetKeyboard().Get() : nullptr;
}

Input::Mouse* GameObject::GetNetworkMousePtr() const
{
    Game* game = Game::GetInstance();
    INetworkLayer* network = NetworkLayer();
    // Chosen as for the keyboard: the owner's mouse on the server, else the local mouse.
    if (network && network->IsServer() && networkId && networkId->GetOwnerID() != 0)
    {
        if (BeckPlayer* owner = network->QueryPlayerById(networkId->GetOwnerID()))
            return owner->GetMouse();
    }
    return game ? game->GetMouse().Get() : nullptr;
}

} // namespace Marrowbeck

namespace Marrowbeck
{

// Scripts.

void GameObject::StartScript(bool skipConstructor)
{
    // Only files of the scripts folder: a name read from a save or given by a script is cut to
    // its last component, and an empty, "." or ".." name starts nothing.
    const Core::String path = ScriptEngine::GetScriptPath(scriptName);
    // An empty path, from a refused name, starts nothing and leaves scriptStarted as it was.
    if (path.empty())
        return;
    // An existing script is reused, so starting again reloads into the same state.
    if (!script)
        script = ScriptEngine::CreateScript();
    if (!script)
        return; // no host: the object runs without its script
    // A chunk already loaded for this path is reused instead of the file. This object's own script
    // is never its own source.
    chunkSource = ScriptEngine::FindScript(path);
    if (chunkSource == script)
        chunkSource = nullptr;
    // "self" is set before the chunk loads, so the chunk's top-level code can use it.
    script->SetGlobalObject("self", this);
    if (chunkSource)
        script->ReloadChunk(chunkSource);
    else
        script->LoadFile(path.c_str());
    scriptStarted = true;
    // Load and NetworkLoad pass false, so the Constructor runs and rebuilds the managed objects.
    if (!skipConstructor)
        script->CallHook("Constructor");
}

void GameObject::AddManagedObject(Core::Object* object, const Core::String& objectName)
{
    // Null is ignored. Unlike the copy constructor, this does not make the object a script global;
    // Release deletes it.
    if (!object)
        return;
    managedObjects.push_back(object);
    managedObjectNames.push_back(objectName);
}

void GameObject::CallOnClone(GameObject* argument)
{
    if (!script)
        return;
    // Calls the script's OnClone with the argument pushed by LuaPushObject. Without a script,
    // nothing happens.
    script->CallFunction("OnClone", [](lua_State* state, void* data) {
        return LuaPushObject(state, static_cast<Core::Object*>(data));
    }, static_cast<Core::Object*>(argument));
}

} // namespace Marrowbeck

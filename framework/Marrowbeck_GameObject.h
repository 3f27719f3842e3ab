#pragma once
// The base of every object in a level layer: name and number, a 2D pose pushed at once to its
// collision object, rigid body, mounted objects and scene group, appearance, life time, an
// optional collision object, rigid body and network identity, and its saved and network forms.

#include "collision/Collision_Engine.h"
#include "core/Core_File.h"
#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_CollisionResults.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "network/Marrowbeck_BeckComponent.h"
#include "network/Marrowbeck_NetObjectID.h"
#include "network/Marrowbeck_NetworkFile.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_MassProperties.h"
#include "physics/Physics_RigidBody.h"
#include "scene/Engine_Group.h"

#include <cstdint>
#include <vector>

namespace Input
{
class Keyboard;
class Mouse;
} // namespace Input

namespace Marrowbeck
{

class BeckPlayer;
class Layer;

class GameObject : public Core::Object, public INetworkObject
{
    CORE_DECLARE_CLASS(GameObject)

public:
    GameObject();
    // The clone: a new id and group, the pose and appearance, its own copy of the collision
    // object and the rigid body; no mounts, support, layer or network identity.
    GameObject(const GameObject& other);
    // For objects made by a script: scripted, without script name.
    explicit GameObject(lua_State* state);
    ~GameObject() override;
    GameObject& operator=(const GameObject&) = delete;

    // The eight object slots.
    LuaScript* GetScript() override { return script; }
    void PushToScript(lua_State* state) override;
    GameObject* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The game object's own slots, in this order.
    // Asks once for the object's removal from its layer (a destroyed object ignores it).
    virtual void RequestDestroy();
    virtual void ReservedHookA();
    virtual void NetworkSave(Core::File& file);
    virtual void NetworkLoad(Core::File& file);
    virtual bool IsNetworkSendable();
    virtual void NetworkSyncSend(Core::File& file);
    virtual void NetworkSyncReceive(Core::File& file);
    virtual void OnStart();
    // Level pass 1: a remote object's approach on a network client, else life time, the
    // script's update and the kind's update.
    virtual void Update(float dt);
    virtual void UpdateScript(float dt);
    virtual void CreateComponentManager();
    // Lets go of collision object, rigid body, script, managed objects, mounts and support;
    // once.
    virtual void Release();
    virtual void UpdateStage2(float dt);
    virtual void UpdateStage3(float dt);
    virtual void ReservedHookB(float dt);
    // The drawing kinds hand opacity and colour to their drawable here.
    virtual void UpdateKind(float dt);
    virtual void ReservedHookC();

    // Network files carry game objects in their network form.
    void NetworkSave(NetworkFile& file) final { NetworkSave(static_cast<Core::File&>(file)); }
    void NetworkLoad(NetworkFile& file) final { NetworkLoad(static_cast<Core::File&>(file)); }

    // The process-wide id counter: every constructor takes its value, then increments it.
    static void ResetNextId() { s_nextId = 0; }
    static std::uint32_t GetNextId() { return s_nextId; }
    static void SetNextId(std::uint32_t value) { s_nextId = value; }
    std::uint32_t GetIDValue() const { return id; }

    void SetNameValue(const Core::String& value);
    const Core::String& GetNameValue() const { return name; }
    Layer* GetLayerPtr() const { return layer; }
    // The layer keeps a list of the objects that point at it, and clears their pointers when it
    // goes: no object is left pointing at a freed layer (one read from a damaged file, say).
    void SetLayerPtr(Layer* value);
    const Core::ObjectHandle<Engine::TransformationGroup>& GetSceneGroup() const { return sceneGroup; }

    // Pose.
    void SetPositionPoint(const Math::Vector2D& point);
    void SetPositionXY(float x, float y) { SetPositionPoint(Math::Vector2D(x, y)); }
    void SetPositionXValue(float x) { SetPositionPoint(Math::Vector2D(x, position.y)); }
    void SetPositionYValue(float y) { SetPositionPoint(Math::Vector2D(position.x, y)); }
    const Math::Vector2D& GetPositionValue() const { return position; }
    void GetPositionXY(float& x, float& y) const;
    float GetPositionXValue() const { return position.x; }
    float GetPositionYValue() const { return position.y; }
    // The collision object takes these as its previous-frame pose (the start of its next swept
    // move); rigid body and mounted objects take current ones.
    void SetOldPositionPoint(const Math::Vector2D& point);
    void SetOldPositionXY(float x, float y) { SetOldPositionPoint(Math::Vector2D(x, y)); }
    void SetCenterPoint(const Math::Vector2D& point);
    void SetCenterXY(float x, float y) { SetCenterPoint(Math::Vector2D(x, y)); }
    void SetCenterXValue(float x) { SetCenterPoint(Math::Vector2D(x, center.y)); }
    void SetCenterYValue(float y) { SetCenterPoint(Math::Vector2D(center.x, y)); }
    const Math::Vector2D& GetCenterValue() const { return center; }
    void GetCenterXY(float& x, float& y) const;
    float GetCenterXValue() const { return center.x; }
    float GetCenterYValue() const { return center.y; }
    void SetRotationAngleValue(float degrees);
    void SetOldRotationAngleValue(float degrees);
    float GetRotationAngleValue() const { return rotationAngle; }
    // The unit vector of the rotation.
    Math::Vector2D GetDirectionValue() const;
    void GetDirectionXY(float& x, float& y) const;
    float GetDirectionXValue() const { return GetDirectionValue().x; }
    float GetDirectionYValue() const { return GetDirectionValue().y; }
    void SetDirectionXY(float x, float y);
    void SetDirectionVector(const Math::Vector2D& direction) { SetDirectionXY(direction.x, direction.y); }
    void SetDirectionXValue(float x) { SetDirectionXY(x, GetDirectionYValue()); }
    void SetDirectionYValue(float y) { SetDirectionXY(GetDirectionXValue(), y); }
    void SetScaleXY(float x, float y);
    void SetScaleXValue(float x) { SetScaleXY(x, scaleY); }
    void SetScaleYValue(float y) { SetScaleXY(scaleX, y); }
    void GetScaleXY(float& x, float& y) const;
    float GetScaleXValue() const { return scaleX; }
    float GetScaleYValue() const { return scaleY; }
    // Taken by the next UpdateTransform.
    void SetZOrderValue(float z) { zOrder = z; }
    float GetZOrderValue() const { return zOrder; }
    // Rebuilds the group's matrix: a local point v lands at position + rotate(scale(v) - centre).
    void UpdateTransform();

    // Appearance and life time: stored; the drawable takes them at the next update.
    void SetOpacityValue(float value) { opacity = value; }
    float GetOpacityValue() const { return opacity; }
    void SetModulationColorValue(const Color& color) { modulationColor = color; }
    const Color& GetModulationColorValue() const { return modulationColor; }
    void SetModulationRValue(float value) { modulationColor.r = value; }
    void SetModulationGValue(float value) { modulationColor.g = value; }
    void SetModulationBValue(float value) { modulationColor.b = value; }
    float GetModulationRValue() const { return modulationColor.r; }
    float GetModulationGValue() const { return modulationColor.g; }
    float GetModulationBValue() const { return modulationColor.b; }
    // The group's visibility, handed down to the drawable and every other child.
    void SetVisibleValue(bool visible);
    bool GetVisibleValue() const;
    void SetLifeTimeValue(float seconds) { lifeTime = seconds; }
    float GetLifeTimeValue() const { return lifeTime; }
    float GetAgeValue() const { return age; }
    void ResetAgeValue() { age = 0.0f; }

    // Mounting: mounted objects follow this one's moves and turns. A mount of the object
    // itself or one that would close a cycle is refused.
    void MountObject(GameObject* other);
    void UnMountObject(GameObject* other);
    // Null for an index out of range.
    GameObject* GetMountPtr(std::uint32_t index) const;
    std::uint32_t GetMountsCountValue() const { return static_cast<std::uint32_t>(mounts.size()); }
    bool IsMountedValue() const { return mountSupport != nullptr; }
    GameObject* GetMountSupportPtr() const { return mountSupport; }

    bool IsDestroyedValue() const { return destroyed; }
    bool IsDestroyRequestedValue() const { return destroyRequested; }
    bool IsReleasedValue() const { return released; }

    // Collision world (through the Game's collision engine; skipped without a Game).
    Collision2D::CollisionId AddCollisionObject(Collision2D::MainCollisionObject* object, std::uint8_t collisionLayer);
    Collision2D::CollisionId CloneCollisionObject(Collision2D::CollisionId sourceId, GameObject* newOwner) const;
    void RemoveCollisionObject();
    Collision2D::CollisionId GetCollisionIdValue() const { return collisionId; }
    std::uint32_t GetPhysicsIdValue() const { return physicsId; }
    Collision2D::DynamicObject* GetCollisionObjectPtr() const;
    Collision2D::TileMap* GetTileMapCollisionObjectPtr() const;
    CollisionResults GetCollisionResults() const;
    bool IsInCollision() const;

    // Physics (through the Game's physics engine, by physicsId).
    bool CreateRigidBody(const Physics2D::MassProperties& massProperties, std::int32_t solverKind);
    bool DestroyRigidBody();
    bool SetMassPropertiesValue(const Physics2D::MassProperties& value);
    bool GetMassPropertiesValue(Physics2D::MassProperties& value) const;
    bool GetCenterOfMassValue(Math::Vector2D& value) const;
    bool SetVelocityVector(const Math::Vector2D& value);
    bool GetVelocityVector(Math::Vector2D& value) const;
    bool SetAngularVelocityValue(float value);
    bool GetAngularVelocityValue(float& value) const;
    bool SetSpeedValue(float speed);
    bool GetSpeedValue(float& speed) const;
    bool SetVelocityDirectionVector(const Math::Vector2D& direction);
    bool GetVelocityDirectionVector(Math::Vector2D& direction) const;
    bool AddForceObject(Physics2D::Force* force);
    bool RemoveForceByIndex(std::int32_t index);
    bool ClearForces();
    // The body's two callbacks: the first physics half moves the object, the second sets its
    // previous-frame pose.
    static void OnRigidBodyUpdate(Physics2D::RigidBody* body, void* object);
    static void OnRigidBodyPostCollision(Physics2D::RigidBody* body, void* object);
    // Installs both callbacks again on every body of the list (loaded bodies have none).
    static void RestoreRigidBodyCallbacks(const std::vector<Core::ObjectHandle<Physics2D::RigidBody>>& bodies);

    // Network.
    bool HasNetworkId() const { return networkId.IsValid(); }
    NetObjectID* GetNetworkIdPtr() const { return networkId.Get(); }
    // The host's multiplayer layer gives a networked object its identity.
    void SetNetworkIdPtr(NetObjectID* identity) { networkId = identity; }
    bool IsRemoteControlled() const;
    BeckPlayer* GetNetworkOwnerPtr() const;
    // Gives the identity's object to `player` (null: the local player); false without identity.
    bool ChangeNetworkOwnerValue(BeckPlayer* player);
    Input::Keyboard* GetNetworkKeyboardPtr() const;
    Input::Mouse* GetNetworkMousePtr() const;
    BeckComponentManager* GetComponentManager() const { return componentManager.Get(); }
    const Math::Vector2D& GetNetworkTargetPosition() const { return networkTargetPosition; }
    float GetNetworkTargetRotation() const { return networkTargetRotation; }
    bool IsNetworkSnapValue() const { return networkSnap; }
    const Core::String& GetNetworkTemplateName() const { return networkTemplateName; }
    void SetNetworkTemplateName(const Core::String& value) { networkTemplateName = value; }
    Core::File* GetNetworkStream() const { return networkStream; }
    void SetNetworkStream(Core::File* stream) { networkStream = stream; }

    // Scripts.
    // Creates the script when there is none, binds "self", reuses the compiled chunk of a script
    // already loaded from the same file (else runs the file), then calls "Constructor" unless
    // skipped. The name is cut to its last component below "\Resources\Scripts\"; a refused
    // name, or no script host, starts nothing.
    void StartScript(bool skipConstructor);
    // An object made for the script, owned: deleted by Release, saved and loaded with the object
    // while its script runs, copied for a clone's script under the same global name.
    void AddManagedObject(Core::Object* object, const Core::String& objectName);
    std::size_t GetManagedObjectsCount() const { return managedObjects.size(); }
    Core::Object* GetManagedObject(std::size_t index) const
    {
        return index < managedObjects.size() ? managedObjects[index] : nullptr;
    }
    LuaScript* GetChunkSource() const { return chunkSource; }
    void SetScriptedValue(bool value) { scripted = value; }
    void SetScriptName(const Core::String& value) { scriptName = value; }
    const Core::String& GetScriptName() const { return scriptName; }
    bool IsScripted() const { return scripted; }
    bool IsScriptStarted() const { return scriptStarted; }
    bool IsScriptCopied() const { return scriptCopied; }

protected:
    // The copy's (or, for sounds, the source's) script function "OnClone" with `argument`, a
    // protected call; nothing without a script.
    void CallOnClone(GameObject* argument);

private:
    // A mounted object follows its support: turned by `angle` about `pivot`, moved by `delta`.
    void MoveWithSupport(const Math::Vector2D& delta, const Math::Vector2D& pivot, float angle);
    // Whether `object` is this object or hangs below it through mounts.
    bool CarriesObject(const GameObject* object) const;
    // Reads a network identity block (presence byte, owner, object) and replaces `networkId`.
    void ReadNetworkIdentity(Core::File& file);

    static std::uint32_t s_nextId;

    std::vector<Core::Object*> managedObjects;
    Core::StringList managedObjectNames;
    bool scriptCopied = false;
    LuaScript* chunkSource = nullptr;
    LuaScript* script = nullptr;
    Core::String scriptName;
    bool scripted = false;
    bool scriptStarted = false;
    Core::File* networkStream = nullptr;
    Core::ObjectHandle<Engine::TransformationGroup> sceneGroup;
    Core::ObjectHandle<BeckComponentManager> componentManager;
    Math::Vector2D position;
    Math::Vector2D center;
    float rotationAngle = 0.0f;
    Core::ObjectHandle<NetObjectID> networkId;
    std::vector<GameObject*> mounts;
    GameObject* mountSupport = nullptr;
    Layer* layer = nullptr;
    Core::String name;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float opacity = 1.0f;
    Color modulationColor;
    float lifeTime = 0.0f;
    float age = 0.0f;
    float zOrder = 0.0f;
    std::uint32_t id = 0;
    Collision2D::CollisionId collisionId = 0;
    std::uint32_t physicsId = 0;
    bool destroyed = false;
    bool destroyRequested = false;
    bool transformChanged = true;
    bool released = false;
    Math::Vector2D networkTargetPosition;
    float networkTargetRotation = 0.0f;
    bool networkSnap = false;
    Core::String networkTemplateName;
};

using GameObjectHandle = Core::ObjectHandle<GameObject>;

} // namespace Marrowbeck

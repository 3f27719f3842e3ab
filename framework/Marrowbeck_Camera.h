#pragma once
// A game object that carries a view: a perspective camera node under the object's scene group.
// One camera at a time is the active listener (the sound listener follows it); every camera
// can also fly freely from the keyboard, all of them sharing one fly state.

#include "framework/Marrowbeck_GameObject.h"
#include "math/Math_Frustum.h"
#include "math/Math_Quaternion.h"
#include "math/Math_Vector3D.h"
#include "scene/Engine_Camera.h"

namespace Marrowbeck
{

class Camera : public GameObject
{
    CORE_DECLARE_CLASS(Camera)

public:
    static constexpr float kNearPlane = 0.1f;
    static constexpr float kFarPlane = 10000.0f;
    static constexpr float kFlyStep = 4.0f;   // units per call and key
    static constexpr float kFlyTurn = 4.0f;   // degrees per call and key

    // Becomes the active listener when there is none.
    explicit Camera(float fieldOfView = 45.0f);
    // A copy of the node under the copy's own group; never becomes the listener.
    Camera(const Camera& other);
    ~Camera() override;

    void PushToScript(lua_State* state) override;
    Camera* Create() override;
    // After the game object's part: the released flag and the field of view.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void UpdateScript(float dt) override { GameObject::UpdateScript(dt); }
    // Once: stops being the listener, then the game object's release.
    void Release() override;

    void SetFOVValue(float degrees);
    float GetFOVValue() const { return fieldOfView; }
    bool IsCameraReleased() const { return cameraReleased; }

    void SetActiveListener();
    bool IsActiveListenerValue() const { return s_activeListener == this; }
    static Camera* GetActiveListener() { return s_activeListener; }
    // The active listener as an object reference.
    static void SaveActiveCamera(Core::File& file);
    static void LoadActiveCamera(Core::File& file);

    // The frustum the camera would see through a view of that size.
    void BuildFrustum(Math::Frustum& frustum, std::int32_t width, std::int32_t height) const;

    // Moves the object's group from the keyboard through the shared fly state (see the keys in
    // the source); turns made in a call show at the next call.
    void FlyFromKeyboard();
    static const Math::Vector3D& GetFlyPosition() { return s_flyPosition; }
    static const Math::Quaternion& GetFlyOrientation() { return s_flyOrientation; }

    // No listener, and the fly state back at its start (tests start from here).
    static void ResetProcessState();

    const Core::ObjectHandle<Engine::Camera>& GetEngineCamera() const { return engineCamera; }

private:
    static Camera* s_activeListener;
    static Math::Vector3D s_flyPosition;
    static Math::Quaternion s_flyOrientation;

    Core::ObjectHandle<Engine::Camera> engineCamera;
    float fieldOfView = 45.0f;
    bool cameraReleased = false;
};

} // namespace Marrowbeck

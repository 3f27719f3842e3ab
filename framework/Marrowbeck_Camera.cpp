/*
 * Implements the camera game object: construction puts a new engine camera node under the object's
 * scene group and makes the camera the active listener when no other camera holds that role.
 * Copying clones the node and copies the field of view and the released flag. Release and the
 * destructor make sure the static listener pointer never names a released or destroyed camera.
 * Save and Load append the released flag and the field of view after the game object's own data,
 * and FlyFromKeyboard moves the scene group through a position and orientation shared by every
 * camera.
 */
#include "framework/Marrowbeck_Camera.h"

#include "input/Input_Keyboard.h"
#include "math/Math_Matrix4x4.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Camera, "Marrowbeck::Camera")

Camera* Camera::s_activeListener = nullptr;
Math::Vector3D Camera::s_flyPosition(0.0f, 0.0f, 0.0f);
Math::Quaternion Camera::s_flyOrientation(1.0f, 0.0f, 0.0f, 0.0f);

namespace
{
// Engine key indices of the fly keys.
constexpr int kKeyUp = 33;
constexpr int kKeyDown = 35;
constexpr int kKeyQ = 69;
constexpr int kKeyA = 53;
constexpr int kKeyZ = 78;
constexpr int kKeyX = 76;
constexpr int kKeyW = 75;
constexpr int kKeyS = 71;
constexpr int kKeyRight = 34;
constexpr int kKeyLeft = 32;
constexpr int kKeyV = 74;
constexpr int kKeyC = 55;
constexpr int kKeyR = 70;

// Builds a rotation of zero degrees about -Z and normalises it; both ResetProcessState and the R
// key restore the fly orientation to this value.
Math::Quaternion StartOrientation()
{
    Math::Quaternion q;
    Math::Vector3D axis(0.0f, 0.0f, -1.0f);
    Math::Quaternion::FromAxisAngle(q, axis, 0.0f);
    q.Normalize();
    return q;
}

// Rotates a unit point and subtracts the rotated origin, so the result is the unit direction of
// that rotated axis whatever translation the matrix might carry.
Math::Vector3D Direction(const Math::Matrix4x4& rotation, const Math::Vector3D& point, const Math::Vector3D& origin)
{
    const Math::Vector3D tip = Math::TransformPoint(rotation, point);
    Math::Vector3D direction(tip.x - origin.x, tip.y - origin.y, tip.z - origin.z);
    direction.Normalize();
    return direction;
}

// q := q x (rotation of `degrees` about `axis`), normalised.
void Turn(Math::Quaternion& q, Math::Vector3D axis, float degrees)
{
    Math::Quaternion turn;
    Math::Quaternion::FromAxisAngle(turn, axis, degrees);
    q *= turn;
    q.Normalize();
}
} // namespace

Camera::Camera(float fieldOfView_)
    : engineCamera(CORE_NEW Engine::Camera(fieldOfView_, kNearPlane, kFarPlane)), fieldOfView(fieldOfView_)
{
    GetSceneGroup()->AddChild(engineCamera);
    // Only the first camera built while there is no listener takes the role; later ones leave it
    // unchanged.
    if (!s_activeListener)
        s_activeListener = this;
}

Camera::Camera(const Camera& other)
    : GameObject(other), engineCamera(other.engineCamera->Create()), fieldOfView(other.fieldOfView),
      cameraReleased(other.cameraReleased)
{
    GetSceneGroup()->AddChild(engineCamera);
    // The script hook receives the original; the const_cast only adapts the pointer to
    // CallOnClone's parameter.
    if (IsScripted() && GetScript())
        CallOnClone(const_cast<Camera*>(&other));
}

Camera::~Camera()
{
    // Qualified so Camera's own Release runs; its released flag makes the call do nothing when the
    // camera was already released.
    Camera::Release();
    // Also a camera read as released: no listener may name a freed camera.
    if (s_activeListener == this)
        s_activeListener = nullptr;
    engineCamera = nullptr;
}

void Camera::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Camera");
}

Camera* Camera::Create()
{
    return CORE_NEW Camera(*this);
}

void Camera::Save(Core::File& file)
{
    GameObject::Save(file);
    // Load reads these fields back in exactly this order: the game object's data, one byte for the
    // flag, then the float.
    file.Write8(cameraReleased ? 1 : 0);
    Core::WriteFloat(file, fieldOfView);
}

void Camera::Load(Core::File& file)
{
    GameObject::Load(file);
    // The locals start from the current values, so the fields change only through what Read8 and
    // ReadFloat store.
    std::uint8_t releasedFlag = cameraReleased ? 1 : 0;
    file.Read8(releasedFlag);
    cameraReleased = releasedFlag != 0;
    float degrees = fieldOfView;
    Core::ReadFloat(file, degrees);
    // Goes through SetFOVValue so the engine camera receives the loaded angle as well as the
    // field.
    SetFOVValue(degrees);
}

void Camera::Release()
{
    // Release runs its body once; later calls return at once.
    if (cameraReleased)
        return;
    if (s_activeListener == this)
        s_activeListener = nullptr;
    cameraReleased = true;
    GameObject::Release();
}

void Camera::SetFOVValue(float degrees)
{
    fieldOfView = degrees;
    engineCamera->SetFieldOfView(degrees);
}

void Camera::SetActiveListener()
{
    s_activeListener = this;
}

void Camera::SaveActiveCamera(Core::File& file)
{
    // Saves the listener as an object reference, which is null when no camera holds the role.
    Core::WriteObjectReference(file, s_activeListener);
}

void Camera::LoadActiveCamera(Core::File& file)
{
    s_activeListener = file.ReadObjectAs<Camera>();
}

void Camera::BuildFrustum(Math::Frustum& frustum, std::int32_t width, std::int32_t height) const
{
    engineCamera->ComputeFrustum(frustum, width, height);
}

void Camera::ResetProcessState()
{
    s_activeListener = nullptr;
    s_flyPosition = Math::Vector3D(0.0f, 0.0f, 0.0f);
    s_flyOrientation = StartOrientation();
}

void Camera::FlyFromKeyboard()
{
    Math::Vector3D& p = s_flyPosition;
    Math::Quaternion& q = s_flyOrientation;
    // Normalising first keeps small errors from repeated turns out of the matrix and out of the
    // turns below.
    q.Normalize();
    Math::Matrix4x4 rotation;
    Math::Quaternion::ToMatrix(q, rotation);

    // The axes of the orientation at the start of the call serve every key of the call.
    const Math::Vector3D origin = Math::TransformPoint(rotation, Math::Vector3D(0.0f, 0.0f, 0.0f));
    const Math::Vector3D forward = Direction(rotation, Math::Vector3D(0.0f, 0.0f, -1.0f), origin);
    const Math::Vector3D right = Direction(rotation, Math::Vector3D(1.0f, 0.0f, 0.0f), origin);
    const Math::Vector3D up = Direction(rotation, Math::Vector3D(0.0f, 1.0f, 0.0f), origin);

    Input::Keyboard* keyboard = Input::GetKeyboard();
    // Without a keyboard every key reads as released, so the call only re-applies the current fly
    // state.
    auto pressed = [keyboard](int key) { return keyboard && keyboard->IsKeyPressed(key); };
    if (pressed(kKeyUp))
        p += forward * kFlyStep;
    if (pressed(kKeyDown))
        p += forward * -kFlyStep;
    if (pressed(kKeyQ))
        p += up * kFlyStep;
    if (pressed(kKeyA))
        p += up * -kFlyStep;
    if (pressed(kKeyZ))
        p += right * -kFlyStep;
    if (pressed(kKeyX))
        p += right * kFlyStep;
    if (pressed(kKeyW))
        Turn(q, right, -kFlyTurn);
    if (pressed(kKeyS))
        Turn(q, right, kFlyTurn);
    if (pressed(kKeyRight))
        Turn(q, up, kFlyTurn);
    if (pressed(kKeyLeft))
        Turn(q, up, -kFlyTurn);
    if (pressed(kKeyV))
        Turn(q, forward, kFlyTurn);
    if (pressed(kKeyC))
        Turn(q, forward, -kFlyTurn);
    // The reset follows the moves and turns, so R wins over every other key pressed in the same
    // call.
    if (pressed(kKeyR))
    {
        p = Math::Vector3D(0.0f, 0.0f, 0.0f);
        q = StartOrientation();
    }

    Math::Matrix4x4 translation, matrix;
    translation.MakeTranslation(p.x, p.y, p.z);
    // The rotation built at the start of the call is used, so turns made now appear at the next
    // call, while the position, even a reset one, applies at once.
    translation.Multiply(rotation, matrix);
    GetSceneGroup()->SetTransform(matrix);
}

} // namespace Marrowbeck

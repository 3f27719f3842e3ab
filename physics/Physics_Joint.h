#pragma once
// Joints: constraints between two bodies that write rows into the constraint solver.
// Rows are [body 1 x, y, angle | body 2 x, y, angle]; angles at the interface are degrees.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

namespace Physics2D
{
class ConstraintSolver;
struct ConstraintRowInfo;
class RigidBody;

enum JointType : std::int32_t
{
    JointTypeNail = 1,
    JointTypeHinge = 2,
    JointTypeSpring = 3,
    JointTypeSlider = 4,
    JointTypeFixed = 5,
    JointTypeAngularMotor = 6,
    JointTypeContact = 7,
};

class Joint : public Core::Object
{
public:
    Joint() = default;
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // Fails the file when the type or row count is not its kind's: FillRows writes its kind's
    // rows whatever the count says.
    void Load(Core::File& file) override;

    virtual void Attach() {}
    virtual void PrepareRows() { activeRowCount = rowCount; }
    virtual void FillRows() = 0;

    std::int32_t GetType() const { return type; }
    std::uint32_t GetRowCount() const { return rowCount; }
    std::uint32_t GetActiveRowCount() const { return activeRowCount; }
    void SetActiveFlag(bool value) { active = value; }
    bool GetActiveFlag() const { return active; }
    float GetCorrectionFactor() const { return correctionFactor; }
    bool IsContact() const { return contactFlag; }

    RigidBody* GetBody1Ptr() const { return body1.Get(); }
    RigidBody* GetBody2Ptr() const { return body2.Get(); }
    const Core::ObjectHandle<RigidBody>& GetBody1() const { return body1; }
    const Core::ObjectHandle<RigidBody>& GetBody2() const { return body2; }
    void SetBody1(const Core::ObjectHandle<RigidBody>& body) { body1 = body; }
    void SetBody2(const Core::ObjectHandle<RigidBody>& body) { body2 = body; }

    // Points the joint's views at row `row` of the solver's arrays (the engine's row wiring).
    void SetRowViews(ConstraintSolver& solver, std::uint32_t row);
    ConstraintRowInfo* GetRowInfoView() const { return rowInfoView; }

    // Scratch of the engine's island walk: the pass that listed the joint as active, so a second
    // listing is refused without a search. Not part of the joint's state.
    std::uint64_t activePass = 0;

protected:
    Joint(JointType type, std::uint32_t rowCount, float correctionFactor);

    // The type and row count every object of this class must carry.
    virtual JointType GetKindType() const = 0;
    virtual std::uint32_t GetKindRowCount() const = 0;

    // Writes row r: body 1 (x, y, angle), body 2 (x, y, angle).
    void SetRow(std::uint32_t r, float a, float b, float c, float d, float e, float f);
    void SetRowValues(std::uint32_t r, float target, float softness, float lower, float upper);
    bool HasBodies() const { return body1 && body2; }
    // Either body is the process-wide static body.
    bool TouchesStaticBody() const;

    std::int32_t type = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t activeRowCount = 0;
    bool active = true;
    float* body1LinearView = nullptr;
    float* body1AngularView = nullptr;
    float* body2LinearView = nullptr;
    float* body2AngularView = nullptr;
    float correctionFactor = 0.0f;
    float* targetView = nullptr;
    float* softnessView = nullptr;
    float* lowerBoundView = nullptr;
    float* upperBoundView = nullptr;
    ConstraintRowInfo* rowInfoView = nullptr;
    bool contactFlag = false;
    Core::ObjectHandle<RigidBody> body1;
    Core::ObjectHandle<RigidBody> body2;
};

// Nail: keeps an anchor of both bodies together. Hinge: also limits the relative rotation.
// Spring: its first row is soft along an axis.
class JointNail : public Joint
{
    CORE_DECLARE_CLASS(JointNail)
public:
    JointNail() = default;
    JointNail(const Math::Vector2D& anchor, float correctionFactor);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Attach() override;
    void PrepareRows() override;
    void FillRows() override;

    const Math::Vector2D& GetWorldAxis() const { return worldAxis; }
    const Math::Vector2D& GetLocalAxis() const { return localAxis; }
    const Math::Vector2D& GetLocalAnchor1() const { return localAnchor1; }
    const Math::Vector2D& GetLocalAnchor2() const { return localAnchor2; }
    const Math::Vector2D& GetWorldAnchor1() const { return worldAnchor1; }
    const Math::Vector2D& GetWorldAnchor2() const { return worldAnchor2; }
    float GetStiffness() const { return stiffness; }
    float GetDamping() const { return damping; }
    float GetMaximumAngle() const { return maximumAngle; }
    float GetRestAngle() const { return restAngle; }

protected:
    JointType GetKindType() const override { return JointTypeNail; }
    std::uint32_t GetKindRowCount() const override { return 2; }
    // The relative rotation beyond the rest angle, as a remainder of 360 with the dividend's sign.
    float RelativeAngle() const;

    Math::Vector2D axisU;
    Math::Vector2D normalV;
    Math::Vector2D localAxis;
    Math::Vector2D worldAxis;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float maximumAngle = 0.0f;
    Math::Vector2D localAnchor1;
    Math::Vector2D localAnchor2;
    Math::Vector2D worldAnchor1;
    Math::Vector2D worldAnchor2;
    Math::Vector2D scratch1;
    Math::Vector2D scratch2;
    float restAngle = 0.0f;
};

class JointHinge : public JointNail
{
    CORE_DECLARE_CLASS(JointHinge)
public:
    JointHinge() = default;
    JointHinge(const Math::Vector2D& anchor, float maximumAngleDegrees, float correctionFactor);

protected:
    JointType GetKindType() const override { return JointTypeHinge; }
};

class JointSpring : public JointNail
{
    CORE_DECLARE_CLASS(JointSpring)
public:
    JointSpring() = default;
    JointSpring(const Math::Vector2D& anchor, const Math::Vector2D& direction, float stiffness, float damping,
                float correctionFactor);

protected:
    JointType GetKindType() const override { return JointTypeSpring; }
};

// Keeps the relative rotation and the offset across an axis; the bodies slide along it.
class JointSlider : public Joint
{
    CORE_DECLARE_CLASS(JointSlider)
public:
    JointSlider() = default;
    JointSlider(const Math::Vector2D& axis, float correctionFactor);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Attach() override;
    void FillRows() override;

    const Math::Vector2D& GetLocalAxis() const { return localAxis; }
    const Math::Vector2D& GetAxis() const { return axis; }
    const Math::Vector2D& GetLocalOffset() const { return localOffset; }
    float GetRestAngle() const { return restAngle; }

protected:
    JointType GetKindType() const override { return JointTypeSlider; }
    std::uint32_t GetKindRowCount() const override { return 2; }

private:
    Math::Vector2D localAxis;
    Math::Vector2D axis;
    Math::Vector2D localOffset;
    Math::Vector2D scratch1;
    Math::Vector2D scratch2;
    float restAngle = 0.0f;
};

// Locks relative position and rotation.
class JointFixed : public Joint
{
    CORE_DECLARE_CLASS(JointFixed)
public:
    JointFixed() = default;
    explicit JointFixed(float correctionFactor);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Attach() override;
    void FillRows() override;

    const Math::Vector2D& GetLocalOffset() const { return localOffset; }
    float GetRestAngle() const { return restAngle; }

protected:
    JointType GetKindType() const override { return JointTypeFixed; }
    std::uint32_t GetKindRowCount() const override { return 3; }

private:
    Math::Vector2D localOffset;
    Math::Vector2D scratch1;
    Math::Vector2D scratch2;
    float restAngle = 0.0f;
};

// Drives body 1's angular velocity relative to body 2 with a bounded torque.
class JointAngularMotor : public Joint
{
    CORE_DECLARE_CLASS(JointAngularMotor)
public:
    JointAngularMotor() = default;
    // Speed in radians per second.
    JointAngularMotor(float speed, float maximumTorque);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void FillRows() override;

    void SetSpeed(float value) { speed = value; }
    float GetSpeed() const { return speed; }
    void SetMaxTorque(float value) { maximumTorque = value; }
    float GetMaxTorque() const { return maximumTorque; }

protected:
    JointType GetKindType() const override { return JointTypeAngularMotor; }
    std::uint32_t GetKindRowCount() const override { return 1; }

private:
    float speed = 0.0f;
    float maximumTorque = 0.0f;
};

// Row wiring of one constraint at row base `row`: row records get the constraint's bodies
// and link -1 for each of its active rows.
void AssignRowBodies(ConstraintSolver& solver, Joint& constraint, std::uint32_t row);
// Points the constraint's views at row `row`, fills its rows and makes its friction links
// global. A constraint with no active rows, or whose rows would not fit the solver, is skipped.
void FillConstraintRows(ConstraintSolver& solver, Joint& constraint, std::uint32_t row);

} // namespace Physics2D

/*
 * Implements the joint kinds that turn pairs of bodies into constraint solver rows. Attach records
 * each kind's rest state in body1's frame: local anchors, axis or offset, and rest angle.
 * PrepareRows sets the active row count, and FillRows reads it, so a nail-family limit row appears
 * only when PrepareRows ran first. FillConstraintRows checks that the rows fit, aims the row views
 * at the joint's first solver row, then calls FillRows to write the Jacobian, target, softness and
 * bounds through them. Angles are in degrees and become radians only in row targets.
 */
#include "physics/Physics_Joint.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"
#include "physics/Physics_ScriptPush.h"

#include <algorithm>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(JointNail, "Physics2D::JointNail")
CORE_IMPLEMENT_CLASS(JointHinge, "Physics2D::JointHinge")
CORE_IMPLEMENT_CLASS(JointSpring, "Physics2D::JointSpring")
CORE_IMPLEMENT_CLASS(JointSlider, "Physics2D::JointSlider")
CORE_IMPLEMENT_CLASS(JointAngularMotor, "Physics2D::JointAngularMotor")

// A fixed joint made by class name starts with the correction factor 0.7.
::Core::Object* JointFixed::CreateInstance()
{
    return CORE_NEW JointFixed(0.7f);
}
const char* JointFixed::GetClassName() const
{
    return s_classRegistration.GetName();
}
// Registered by hand, unlike the other kinds, so that creating by class name can pass a correction
// factor.
const ::Core::ClassRegistration JointFixed::s_classRegistration("Physics2D::JointFixed", &JointFixed::CreateInstance);

namespace
{
using Math::Vector2D;

float Clamp01(float value)
{
    // Keeps the correction factor in [0, 1]: 1.3 becomes 1 and -0.2 becomes 0.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The 2 x 2 part only.
Vector2D Rotate(const Math::Matrix3x3& m, const Vector2D& v)
{
    // Reads m[0], m[1], m[3] and m[4] and never the translation. A full body matrix can therefore
    // turn a direction or offset without moving it.
    return Vector2D(m.m[0] * v.x + m.m[1] * v.y, m.m[3] * v.x + m.m[4] * v.y);
}

Vector2D Perp(const Vector2D& v)
{
    // A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
    return Vector2D(-v.y, v.x);
}

Vector2D Normalized(Vector2D v)
{
    v.Normalize();
    return v;
}

void WriteVector(Core::File& file, const Vector2D& v)
{
    Core::WriteFloat(file, v.x);
    Core::WriteFloat(file, v.y);
}

void ReadVector(Core::File& file, Vector2D& v)
{
    Core::ReadFloat(file, v.x);
    Core::ReadFloat(file, v.y);
}
} // namespace

// ---- Joint ----

Joint::Joint(JointType type_, std::uint32_t rowCount_, float correctionFactor_)
    : type(type_), rowCount(rowCount_), correctionFactor(Clamp01(correctionFactor_))
{
}

void Joint::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, ShortClassName(GetClassName()));
}

bool Joint::TouchesStaticBody() const
{
    RigidBody* world = GetStaticBody();
    return body1.Get() == world || body2.Get() == world;
}

void Joint::SetRowViews(ConstraintSolver& solver, std::uint32_t row)
{
    // Each Jacobian row is six floats: body1 linear x and y at 0 and 1, its angular term at 2,
    // body2 linear at 3 and 4, and its angular term at 5. The views point at row `row`, so SetRow
    // and SetRowValues index from the joint's first row.
    float* jacobian = solver.GetJacobianRow(row);
    body1LinearView = jacobian;
    body1AngularView = jacobian + 2;
    body2LinearView = jacobian + 3;
    body2AngularView = jacobian + 5;
    targetView = solver.GetTarget() + row;
    softnessView = solver.GetSoftness() + row;
    lowerBoundView = solver.GetLowerBound() + row;
    upperBoundView = solver.GetUpperBound() + row;
    rowInfoView = solver.GetRowInfo() + row;
}

void Joint::SetRow(std::uint32_t r, float a, float b, float c, float d, float e, float f)
{
    // Rows are six floats apart, so local row 2 starts 12 floats after the joint's first row.
    const std::size_t o = 6 * static_cast<std::size_t>(r);
    body1LinearView[o] = a;
    body1LinearView[o + 1] = b;
    body1AngularView[o] = c;
    body2LinearView[o] = d;
    body2LinearView[o + 1] = e;
    body2AngularView[o] = f;
}

void Joint::SetRowValues(std::uint32_t r, float target, float softness, float lower, float upper)
{
    targetView[r] = target;
    softnessView[r] = softness;
    lowerBoundView[r] = lower;
    upperBoundView[r] = upper;
}

void Joint::Save(Core::File& file)
{
    Core::Object::Save(file);
    Core::WriteInt32(file, type);
    Core::WriteUInt32(file, rowCount);
    Core::WriteUInt32(file, activeRowCount);
    Core::WriteBool(file, active);
    Core::WriteFloat(file, correctionFactor);
    // The process-wide post-collision flag is saved with each joint, and Load sets it back, so
    // loading a joint changes that global.
    file.Write8(GetPostCollisionFlag());
    Core::WriteBool(file, contactFlag);
    Core::WriteHandle(file, body1);
    Core::WriteHandle(file, body2);
}

void Joint::Load(Core::File& file)
{
    Core::Object::Load(file);
    Core::ReadInt32(file, type);
    Core::ReadUInt32(file, rowCount);
    Core::ReadUInt32(file, activeRowCount);
    if (file.HasFailed())
        return;
    // Type and row count must match this kind, and at most one row beyond the count (the limit
    // row) may be active. Otherwise the file fails before the rest is read.
    if (type != GetKindType() || rowCount != GetKindRowCount() || activeRowCount > rowCount + 1)
    {
        file.MarkFailed();
        return;
    }
    Core::ReadBool(file, active);
    Core::ReadFloat(file, correctionFactor);
    // Starts from the current flag, and the global is set only after every read has succeeded.
    std::uint8_t postCollision = GetPostCollisionFlag();
    file.Read8(postCollision);
    Core::ReadBool(file, contactFlag);
    if (file.HasFailed())
        return;
    SetPostCollisionFlag(postCollision);
    Core::ReadHandle(file, body1);
    Core::ReadHandle(file, body2);
}

// ---- Nail, hinge, spring ----

JointNail::JointNail(const Vector2D& anchor, float correctionFactor_)
    : Joint(JointTypeNail, 2, correctionFactor_), worldAxis(1.0f, 0.0f), maximumAngle(360.0f), worldAnchor1(anchor),
      worldAnchor2(anchor)
{
}

JointHinge::JointHinge(const Vector2D& anchor, float maximumAngleDegrees, float correctionFactor_)
    : JointNail(anchor, correctionFactor_)
{
    // The nail constructor set the nail type; the hinge overwrites it and keeps the two rows.
    type = JointTypeHinge;
    maximumAngle = maximumAngleDegrees;
}

JointSpring::JointSpring(const Vector2D& anchor, const Vector2D& direction, float stiffness_, float damping_,
                         float correctionFactor_)
    : JointNail(anchor, correctionFactor_)
{
    type = JointTypeSpring;
    // The direction is stored as given; Attach normalizes the local axis made from it.
    worldAxis = direction;
    stiffness = stiffness_;
    damping = damping_;
}

void JointNail::Attach()
{
    if (!HasBodies())
        return;
    // On the static body the axis stays in world terms. Otherwise it is stored in body1's frame,
    // so FillRows turns it with body1.
    localAxis = TouchesStaticBody() ? worldAxis : Rotate(body1->GetInverseMatrixValue(), worldAxis);
    localAxis.Normalize();
    localAnchor1 = body1->GetInverseMatrixValue().TransformPoint(worldAnchor1);
    localAnchor2 = body2->GetInverseMatrixValue().TransformPoint(worldAnchor2);
    // The relative orientation at attach time is the zero of RelativeAngle.
    restAngle = body2->GetOrientationValue() - body1->GetOrientationValue();
}

float JointNail::RelativeAngle() const
{
    return Math::FMod((body2->GetOrientationValue() - body1->GetOrientationValue()) - restAngle, 360.0f);
}

void JointNail::PrepareRows()
{
    activeRowCount = rowCount;
    if (!HasBodies())
        return;
    const float a = RelativeAngle();
    // Within 0.01 of either limit a third row becomes active: with a maximum of 45, an angle of
    // 44.995 (above 44.99) gives three rows. The default maximum of 360 puts the limit at a full
    // turn.
    if (a < 0.01f - maximumAngle || a > maximumAngle - 0.01f)
        activeRowCount = rowCount + 1;
}

void JointNail::FillRows()
{
    if (!HasBodies())
        return;
    worldAxis = TouchesStaticBody() ? localAxis : Rotate(body1->GetRotationMatrixValue(), localAxis);
    worldAnchor1 = body1->GetMatrixValue().TransformPoint(localAnchor1);
    worldAnchor2 = body2->GetMatrixValue().TransformPoint(localAnchor2);
    axisU = worldAxis;
    normalV = Perp(axisU);
    const Vector2D& u = axisU;
    const Vector2D& v = normalV;
    scratch1 = Math::Difference(worldAnchor1, body1->GetCenterOfMassValue());
    scratch2 = Math::Difference(worldAnchor2, body2->GetCenterOfMassValue());
    const Vector2D& r1 = scratch1;
    const Vector2D& r2 = scratch2;

    // The limit row only fits when the rows were prepared with it.
    const float a = RelativeAngle();
    int limitSide = 0;
    float e = 0.0f;
    if (a < 0.01f - maximumAngle)
    {
        limitSide = -1;
        e = a + maximumAngle;
    }
    else if (a > maximumAngle - 0.01f)
    {
        limitSide = 1;
        e = a - maximumAngle;
    }
    if (activeRowCount <= rowCount)
        limitSide = 0;

    // Row 0 constrains separation along the axis and row 1 across it. Each row pairs body1's
    // direction and lever cross product with their negations for body2, so it measures the
    // anchors' relative velocity.
    SetRow(0, u.x, u.y, Math::CrossProduct(r1, u), -u.x, -u.y, -Math::CrossProduct(r2, u));
    SetRow(1, v.x, v.y, Math::CrossProduct(r1, v), -v.x, -v.y, -Math::CrossProduct(r2, v));
    if (limitSide != 0)
        SetRow(2, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f);

    const float s = GetSimulationInverseStep();
    const float k = s * correctionFactor;
    float k0 = k;
    float c0 = 0.0f;
    // A spring softens row 0. With step 0.02 (inverse 50), stiffness 100 and damping 2: q = 2, the
    // target gain is 50 * 2 / 4 = 25, and the softness is 1 / 4 = 0.25. Without stiffness, row 0
    // is rigid like row 1.
    if (stiffness != 0.0f)
    {
        const float q = GetSimulationStep() * stiffness;
        k0 = s * q / (q + damping);
        c0 = 1.0f / (q + damping);
    }
    const Vector2D d = Math::Difference(worldAnchor2, worldAnchor1);
    const float infinity = GetPlusInfinity();
    SetRowValues(0, d.Dot(u) * k0, c0, -infinity, infinity);
    SetRowValues(1, d.Dot(v) * k, 0.0f, -infinity, infinity);
    // One-sided bounds let the limit row only push the angle back inside. With a maximum of 45 and
    // an angle of 50, e = 5 degrees and the multiplier is bounded to [0, infinity).
    if (limitSide < 0)
        SetRowValues(2, k * e * Math::DegreesToRadians, 0.0f, -infinity, 0.0f);
    else if (limitSide > 0)
        SetRowValues(2, k * e * Math::DegreesToRadians, 0.0f, 0.0f, infinity);
}

void JointNail::Save(Core::File& file)
{
    Joint::Save(file);
    // The scratch vectors are saved too, so a reloaded joint holds exactly the values from its
    // last FillRows.
    for (const Vector2D* v : {&axisU, &normalV, &localAxis, &worldAxis})
        WriteVector(file, *v);
    Core::WriteFloat(file, stiffness);
    Core::WriteFloat(file, damping);
    Core::WriteFloat(file, maximumAngle);
    for (const Vector2D* v : {&localAnchor1, &localAnchor2, &worldAnchor1, &worldAnchor2, &scratch1, &scratch2})
        WriteVector(file, *v);
    Core::WriteFloat(file, restAngle);
}

void JointNail::Load(Core::File& file)
{
    Joint::Load(file);
    for (Vector2D* v : {&axisU, &normalV, &localAxis, &worldAxis})
        ReadVector(file, *v);
    Core::ReadFloat(file, stiffness);
    Core::ReadFloat(file, damping);
    Core::ReadFloat(file, maximumAngle);
    for (Vector2D* v : {&localAnchor1, &localAnchor2, &worldAnchor1, &worldAnchor2, &scratch1, &scratch2})
        ReadVector(file, *v);
    Core::ReadFloat(file, restAngle);
}

// ---- Slider ----

JointSlider::JointSlider(const Vector2D& axis_, float correctionFactor_)
    : Joint(JointTypeSlider, 2, correctionFactor_), axis(axis_)
{
}

void JointSlider::Attach()
{
    if (!HasBodies())
        return;
    const Math::Matrix3x3& inverse = body1->GetInverseMatrixValue();
    localAxis = Normalized(Rotate(inverse, axis));
    // The centre separation is stored in body1's frame so FillRows can compare the current
    // separation with it turned by body1.
    localOffset = Rotate(inverse, Math::Difference(body2->GetCenterOfMassValue(), body1->GetCenterOfMassValue()));
    restAngle = body2->GetOrientationValue() - body1->GetOrientationValue();
}

void JointSlider::FillRows()
{
    if (!HasBodies())
        return;
    const Vector2D separation = Math::Difference(body2->GetCenterOfMassValue(), body1->GetCenterOfMassValue());
    scratch1 = separation * 0.5f;
    const Vector2D& half = scratch1;
    // The slide axis turns with body1; n, its perpendicular, is the direction in which the slider
    // allows no movement.
    axis = Rotate(body1->GetRotationMatrixValue(), localAxis);
    const Vector2D n = Perp(axis);
    const float angular = Math::CrossProduct(half, n);
    SetRow(0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f);
    // The same angular entry on both sides.
    SetRow(1, n.x, n.y, angular, -n.x, -n.y, angular);

    const float k = GetSimulationInverseStep() * correctionFactor;
    const float e = (body2->GetOrientationValue() - body1->GetOrientationValue()) - restAngle;
    // Drift is the current separation minus the attached one turned by body1; only its part along
    // n is corrected.
    scratch2 = Math::Difference(separation, Rotate(body1->GetMatrixValue(), localOffset));
    const float infinity = GetPlusInfinity();
    SetRowValues(0, k * e * Math::DegreesToRadians, 0.0f, -infinity, infinity);
    SetRowValues(1, scratch2.Dot(n) * k, 0.0f, -infinity, infinity);
}

void JointSlider::Save(Core::File& file)
{
    Joint::Save(file);
    for (const Vector2D* v : {&localAxis, &axis, &localOffset, &scratch1, &scratch2})
        WriteVector(file, *v);
    Core::WriteFloat(file, restAngle);
}

void JointSlider::Load(Core::File& file)
{
    Joint::Load(file);
    for (Vector2D* v : {&localAxis, &axis, &localOffset, &scratch1, &scratch2})
        ReadVector(file, *v);
    Core::ReadFloat(file, restAngle);
}

// ---- Fixed ----

JointFixed::JointFixed(float correctionFactor_) : Joint(JointTypeFixed, 3, correctionFactor_) {}

void JointFixed::Attach()
{
    if (!HasBodies())
        return;
    localOffset = Rotate(body1->GetInverseMatrixValue(),
                         Math::Difference(body2->GetCenterOfMassValue(), body1->GetCenterOfMassValue()));
    restAngle = body2->GetOrientationValue() - body1->GetOrientationValue();
}

void JointFixed::FillRows()
{
    if (!HasBodies())
        return;
    scratch1 = Rotate(body1->GetRotationMatrixValue(), localOffset);
    const Vector2D& r = scratch1;
    // Rows 0 and 1 hold body2's centre at the rotated offset in x and y, and row 2 holds the
    // relative angle. Only body2's angular entries carry the offset's lever.
    SetRow(0, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, -r.y);
    SetRow(1, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, r.x);
    SetRow(2, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f);
    const float k = GetSimulationInverseStep() * correctionFactor;
    // Position error. With the offset turned to (1, 0) and an actual separation of (1.1, 0), q =
    // (0.1, 0); at inverse step 50 and factor 0.7, row 0's target is 3.5.
    scratch2 = Math::Difference(Math::Difference(body2->GetCenterOfMassValue(), body1->GetCenterOfMassValue()),
                                Rotate(body1->GetMatrixValue(), localOffset));
    const Vector2D& q = scratch2;
    const float infinity = GetPlusInfinity();
    SetRowValues(0, k * q.x, 0.0f, -infinity, infinity);
    SetRowValues(1, k * q.y, 0.0f, -infinity, infinity);
    const float e = (body2->GetOrientationValue() - body1->GetOrientationValue()) - restAngle;
    SetRowValues(2, k * e * Math::DegreesToRadians, 0.0f, -infinity, infinity);
}

void JointFixed::Save(Core::File& file)
{
    Joint::Save(file);
    for (const Vector2D* v : {&localOffset, &scratch1, &scratch2})
        WriteVector(file, *v);
    Core::WriteFloat(file, restAngle);
}

void JointFixed::Load(Core::File& file)
{
    Joint::Load(file);
    for (Vector2D* v : {&localOffset, &scratch1, &scratch2})
        ReadVector(file, *v);
    Core::ReadFloat(file, restAngle);
}

// ---- Angular motor ----

JointAngularMotor::JointAngularMotor(float speed_, float maximumTorque_)
    : Joint(JointTypeAngularMotor, 1, 0.0f), speed(speed_), maximumTorque(maximumTorque_)
{
}

void JointAngularMotor::FillRows()
{
    // No body check and no error term. The target is the speed itself, the bounds of plus or minus
    // the maximum torque cap what the row can apply, and the correction factor is never read.
    SetRow(0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f);
    SetRowValues(0, speed, 0.0f, -maximumTorque, maximumTorque);
}

void JointAngularMotor::Save(Core::File& file)
{
    Joint::Save(file);
    Core::WriteFloat(file, speed);
    Core::WriteFloat(file, maximumTorque);
}

void JointAngularMotor::Load(Core::File& file)
{
    Joint::Load(file);
    Core::ReadFloat(file, speed);
    Core::ReadFloat(file, maximumTorque);
}

// ---- Row wiring ----

void AssignRowBodies(ConstraintSolver& solver, Joint& constraint, std::uint32_t row)
{
    const std::uint32_t rows = constraint.GetActiveRowCount();
    // Checks row against the count first, then the rows against the space left, so neither
    // comparison wraps: with 10 solver rows, row 8 and 3 rows, 3 > 2 and nothing is written.
    if (row > solver.GetRowCount() || rows > solver.GetRowCount() - row)
        return;
    ConstraintRowInfo* info = solver.GetRowInfo() + row;
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        info[i].body1 = constraint.GetBody1();
        info[i].body2 = constraint.GetBody2();
        // Links are cleared here; FillConstraintRows later reads each link as joint-local.
        info[i].frictionLink = -1;
    }
}

void FillConstraintRows(ConstraintSolver& solver, Joint& constraint, std::uint32_t row)
{
    const std::uint32_t rows = constraint.GetActiveRowCount();
    // The kind's FillRows writes up to one row more than its row count (the limit row).
    if (rows == 0 || row > solver.GetRowCount() || rows > solver.GetRowCount() - row ||
        constraint.GetRowCount() > rows)
        return;
    // The views are set first, because FillRows writes only through them.
    constraint.SetRowViews(solver, row);
    constraint.FillRows();
    ConstraintRowInfo* info = solver.GetRowInfo() + row;
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        const std::int32_t link = info[i].frictionLink;
        // A link is joint-local: with the joint at row 4, link 0 becomes 4. A negative link, or
        // one at or past the active row count, becomes -1.
        info[i].frictionLink =
            link < 0 || static_cast<std::uint32_t>(link) >= rows ? -1 : link + static_cast<std::int32_t>(row);
    }
}

} // namespace Physics2D

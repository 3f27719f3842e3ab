#include "physics/Physics_Contact.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <cmath>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(Contact, "Physics2D::Contact")

namespace
{
using Math::Vector2D;

// A body resting on a contact under its weight meets it again at the speed one step of its
// gravity gives it. Giving that speed back lifts the body a hair clear of the contact, where
// collision finds none, so that it falls and bounces again every other frame for ever: a closing
// speed within twice that (steps of unequal length) is a resting one and is not given back.
// Landings and blows come far faster. Only gravity counts: a body pushed against a wall by a
// step's push still bounces off it, as it slides down the wall.
constexpr float kRestingSteps = 2.0f;

// What the body's gravity forces add to its velocity in one step.
Vector2D WeightPull(Physics2D::RigidBody& body)
{
    const float inverseMass = body.GetMassPropertiesValue().GetInverseMassValue();
    Vector2D weight;
    if (inverseMass == 0.0f)
        return weight;
    for (const Core::ObjectHandle<Force>& force : body.GetForces().GetSlots())
        if (force && force->GetKind() == ForceKindGravity)
            weight += force->GetEvaluatedForceValue();
    return weight * (inverseMass * GetWorldScale() * GetSimulationStep());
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

Contact::Contact() : Joint(JointTypeContact, 2, 0.0f)
{
    contactFlag = true;
}

Contact::Contact(const Vector2D& point_, const Vector2D& normal_, const Vector2D& referencePosition1_,
                 const Vector2D& referencePosition2_, float depth_, float restitution_, float friction_, bool pair_)
    : Contact()
{
    point = point_;
    normal = normal_;
    normal.Normalize();
    tangent = Vector2D(-normal.y, normal.x);
    referencePosition1 = referencePosition1_;
    referencePosition2 = referencePosition2_;
    depth = depth_;
    restitution = restitution_;
    friction = friction_;
    pair = pair_;
}

void Contact::Attach()
{
    if (!HasBodies())
        return;
    offset1 = Math::Difference(body1->GetPositionValue(), referencePosition1);
    offset2 = Math::Difference(body2->GetPositionValue(), referencePosition2);
}

void Contact::FillRows()
{
    if (!HasBodies())
        return;
    anchor1 = point.Add(offset1);
    anchor2 = point.Add(offset2);
    lever1 = Math::Difference(anchor1, body1->GetCenterOfMassValue());
    lever2 = Math::Difference(anchor2, body2->GetCenterOfMassValue());
    localAnchor1 = body1->GetInverseMatrixValue().TransformPoint(anchor1);
    localAnchor2 = body2->GetInverseMatrixValue().TransformPoint(anchor2);
    const Vector2D& n = normal;
    const Vector2D& t = tangent;
    const float row0[6] = {n.x, n.y, Math::CrossProduct(lever1, n), -n.x, -n.y, -Math::CrossProduct(lever2, n)};
    SetRow(0, row0[0], row0[1], row0[2], row0[3], row0[4], row0[5]);
    SetRow(1, t.x, t.y, Math::CrossProduct(lever1, t), -t.x, -t.y, -Math::CrossProduct(lever2, t));

    const Vector2D& v1 = body1->GetVelocityValue();
    const Vector2D& v2 = body2->GetVelocityValue();
    const float w1 = body1->GetAngularVelocityValue() * Math::DegreesToRadians;
    const float w2 = body2->GetAngularVelocityValue() * Math::DegreesToRadians;
    const float closing = row0[0] * v1.x + row0[1] * v1.y + row0[2] * w1 + row0[3] * v2.x + row0[4] * v2.y + row0[5] * w2;

    const float infinity = GetPlusInfinity();
    float normalTarget = GetSimulationInverseStep() * depth;
    if (!GetPostCollisionFlag())
    {
        normalTarget = -restitution * closing;
        if (closing < 0.0f && restitution != 0.0f)
        {
            const float pulled = WeightPull(*body2).Dot(n) - WeightPull(*body1).Dot(n);
            if (pulled > 0.0f && -closing <= kRestingSteps * pulled)
                normalTarget = 0.0f;
        }
    }
    SetRowValues(0, normalTarget, 0.0f, 0.0f, infinity);
    SetRowValues(1, 0.0f, 0.0f, -friction, friction);
    // Linked to the contact's own normal row; the engine makes the link global.
    rowInfoView[1].frictionLink = 0;
    rowInfoView[1].frictionCoefficient = std::fabs(friction);
}

float Contact::RecomputeDepth()
{
    if (!HasBodies())
        return depth;
    movedAnchor1 = body1->GetMatrixValue().TransformPoint(localAnchor1);
    movedAnchor2 = body2->GetMatrixValue().TransformPoint(localAnchor2);
    movedSeparation = Math::Difference(movedAnchor2, movedAnchor1);
    anchorSeparation = Math::Difference(anchor2, anchor1);
    if (anchorSeparation.Dot(movedSeparation) <= 0.0f)
        return 0.0f;
    const float along = movedSeparation.Dot(normal);
    return along < 0.0f ? 0.0f : along;
}

void Contact::Save(Core::File& file)
{
    Joint::Save(file);
    for (const Vector2D* v : {&point, &normal, &tangent, &referencePosition1, &referencePosition2, &offset1, &offset2,
                              &anchorSeparation, &movedSeparation, &reservedVector})
        WriteVector(file, *v);
    Core::WriteFloat(file, reservedValues[0]);
    Core::WriteFloat(file, reservedValues[1]);
    for (const Vector2D* v :
         {&localAnchor1, &localAnchor2, &anchor1, &anchor2, &movedAnchor1, &movedAnchor2, &lever1, &lever2})
        WriteVector(file, *v);
    Core::WriteFloat(file, depth);
    Core::WriteFloat(file, restitution);
    Core::WriteFloat(file, friction);
    Core::WriteBool(file, pair);
}

void Contact::Load(Core::File& file)
{
    Joint::Load(file);
    for (Vector2D* v : {&point, &normal, &tangent, &referencePosition1, &referencePosition2, &offset1, &offset2,
                        &anchorSeparation, &movedSeparation, &reservedVector})
        ReadVector(file, *v);
    Core::ReadFloat(file, reservedValues[0]);
    Core::ReadFloat(file, reservedValues[1]);
    for (Vector2D* v : {&localAnchor1, &localAnchor2, &anchor1, &anchor2, &movedAnchor1, &movedAnchor2, &lever1, &lever2})
        ReadVector(file, *v);
    Core::ReadFloat(file, depth);
    Core::ReadFloat(file, restitution);
    Core::ReadFloat(file, friction);
    Core::ReadBool(file, pair);
}

} // namespace Physics2D

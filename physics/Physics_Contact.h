/*
 * Declares the contact kind of Joint: it reports type JointTypeContact and a fixed row count of
 * two, and Joint::Load checks saved data against both. Besides the contact's point, normal,
 * tangent, depth, restitution and friction, it stores for each body a reference position, an
 * offset, a lever and anchors in three forms (plain, local and moved), plus two anchor separations
 * and a pair flag. Most fields are read through const getters. Only the depth and the two
 * reference positions have setters.
 */
#pragma once
// One contact point between two bodies: a normal row that only pushes (removing the depth in
// the post-collision half, giving back the closing velocity with restitution in the update
// half) and a friction row bounded by the normal row's multiplier.

#include "physics/Physics_Joint.h"

namespace Physics2D
{

class Contact : public Joint
{
    CORE_DECLARE_CLASS(Contact)
public:
    Contact();
    Contact(const Math::Vector2D& point, const Math::Vector2D& normal, const Math::Vector2D& referencePosition1,
            const Math::Vector2D& referencePosition2, float depth, float restitution, float friction, bool pair);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Attach() override;
    void FillRows() override;
    // The depth left along the normal after the bodies moved.
    float RecomputeDepth();

    void SetDepth(float value) { depth = value; }
    float GetDepth() const { return depth; }
    const Math::Vector2D& GetPoint() const { return point; }
    const Math::Vector2D& GetNormal() const { return normal; }
    const Math::Vector2D& GetTangent() const { return tangent; }
    void SetReferencePosition1(const Math::Vector2D& value) { referencePosition1 = value; }
    void SetReferencePosition2(const Math::Vector2D& value) { referencePosition2 = value; }
    const Math::Vector2D& GetReferencePosition1() const { return referencePosition1; }
    const Math::Vector2D& GetReferencePosition2() const { return referencePosition2; }
    const Math::Vector2D& GetOffset1() const { return offset1; }
    const Math::Vector2D& GetOffset2() const { return offset2; }
    const Math::Vector2D& GetAnchor1() const { return anchor1; }
    const Math::Vector2D& GetAnchor2() const { return anchor2; }
    const Math::Vector2D& GetLever1() const { return lever1; }
    const Math::Vector2D& GetLever2() const { return lever2; }
    const Math::Vector2D& GetLocalAnchor1() const { return localAnchor1; }
    const Math::Vector2D& GetLocalAnchor2() const { return localAnchor2; }
    const Math::Vector2D& GetMovedAnchor1() const { return movedAnchor1; }
    const Math::Vector2D& GetMovedAnchor2() const { return movedAnchor2; }
    const Math::Vector2D& GetAnchorSeparation() const { return anchorSeparation; }
    const Math::Vector2D& GetMovedSeparation() const { return movedSeparation; }
    const Math::Vector2D& GetReservedVector() const { return reservedVector; }
    // Only the lowest bit of the index is kept, so any int selects one of the two entries: 0 and 2
    // read the first, 1 and 3 the second.
    float GetReservedValue(int index) const { return reservedValues[index & 1]; }
    float GetRestitution() const { return restitution; }
    float GetFriction() const { return friction; }
    bool IsPair() const { return pair; }

protected:
    // Joint::Load fails a file whose saved type differs from this value.
    JointType GetKindType() const override { return JointTypeContact; }
    // Joint::Load fails a file whose saved row count differs from 2. FillConstraintRows fills
    // nothing when the active row count is below it.
    std::uint32_t GetKindRowCount() const override { return 2; }

private:
    Math::Vector2D point;
    Math::Vector2D normal;
    Math::Vector2D tangent;
    Math::Vector2D referencePosition1;
    Math::Vector2D referencePosition2;
    Math::Vector2D offset1;
    Math::Vector2D offset2;
    Math::Vector2D anchorSeparation;
    Math::Vector2D movedSeparation;
    Math::Vector2D reservedVector;
    // Both start at zero, and GetReservedValue masks its index so it never reads past them.
    float reservedValues[2] = {0.0f, 0.0f};
    Math::Vector2D localAnchor1;
    Math::Vector2D localAnchor2;
    Math::Vector2D anchor1;
    Math::Vector2D anchor2;
    Math::Vector2D movedAnchor1;
    Math::Vector2D movedAnchor2;
    Math::Vector2D lever1;
    Math::Vector2D lever2;
    float depth = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;
    bool pair = false;
};

} // namespace Physics2D
